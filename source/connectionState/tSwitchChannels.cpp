/*
 * Guards changes to a channel's record and spreads or clears source names across the channel map.
 * A record checks its own changes against the connection matrix, because neither usage nor bus
 * sharing may change while the channel is directly connected, and a channel reserved for routing
 * cannot share the bus. The map side finds records by name, follows direct connections to pass a
 * source on, and sweeps sources away again. Spreading stops at channels that already carry a
 * source, so an old source has to be cleared before another can take its place.
 */
#include "connectionState/tSwitchChannels.h"

#include "connectionState/tConnectionStateMatrix.h"
#include "connectionState/tRelayNamesAndID.h"
#include "lib/utils/cloneByCopy.h"
#include "status/raisers.h"

#include <utility>

namespace nQVKOR100 {

using nQVMARL100::kReservedForRouting;
using nQVMARL100::kSourceChannel;
using nQVMARL100::kUnassigned;
using nQVULM100::iCloneable;
using nQVULM100::iObjectReader;
using nQVULM100::iObjectWriter;

tStaticObject<tSwitchChannelData> gDefaultSwitchChannelData;

const tSwitchChannelData& defaultSwitchChannelData() noexcept { return gDefaultSwitchChannelData.get(); }

tSwitchChannelData::tSwitchChannelData(const tSwitchChannelData& other) noexcept = default;
tSwitchChannelData& tSwitchChannelData::operator=(const tSwitchChannelData& other) noexcept = default;

// The copy operations have no status to report through, so a name or list that ran out of memory
// shows up here afterwards.
bool tSwitchChannelData::failed() const noexcept
{
    return source.failed() || routedFrom.failed() || relayNames.elements().failed();
}

i32 tSwitchChannelData::getUsage(tStatus2& status) const noexcept
{
    return status.isFatal() ? static_cast<i32>(kUnassigned) : usage;
}

// Setting the present usage again succeeds even on a connected channel, because that comparison
// comes before the checks. The checks and the one allocation precede the first write, so a refused
// change leaves the record as it was.
void tSwitchChannelData::setUsage(
    tNameView name, const tConnectionStateMatrix& matrix, i32 newUsage, tStatus2& status) noexcept
{
    if (status.isFatal() || newUsage == usage) return;
    if (matrix.isDirectlyConnected(name) != 0) {
        raiseStatus200200(kNullGUID, name, status);
        return;
    }
    if (newUsage == kReservedForRouting && analogBusSharing != 0) {
        raiseStatus201298(kNullGUID, name, kPropertyChannelUsage, kPropertyAnalogBusSharing, status);
        return;
    }
    // A source channel carries its own name; a channel that stops being one carries nothing.
    if (newUsage == kSourceChannel) {
        // The name is copied into a local first: if assigning it straight to the member ran out of
        // memory, the record would keep its old usage with a failed source.
        tName own(name);
        if (own.failed()) {
            setOutOfMemory(status);
            return;
        }
        source = std::move(own);
    } else if (usage == kSourceChannel) {
        source.clear();
    }
    usage = newUsage;
}

// Counterpart of setUsage: whichever of the two properties is set second meets the conflict. With
// usage kReservedForRouting a value of 1 is refused here; with sharing already at 1, setUsage
// refuses kReservedForRouting.
void tSwitchChannelData::setAnalogBusSharing(
    tNameView name, const tConnectionStateMatrix& matrix, u32 value, tStatus2& status) noexcept
{
    if (status.isFatal() || value == analogBusSharing) return;
    if (sharingCapable == 0) {
        raiseStatus200355(kNullGUID, name, status);
        return;
    }
    if (matrix.isDirectlyConnected(name) != 0) {
        raiseStatus200200(kNullGUID, name, status);
        return;
    }
    if (usage == kReservedForRouting && value != 0) {
        raiseStatus201298(kNullGUID, name, kPropertyAnalogBusSharing, kPropertyChannelUsage, status);
        return;
    }
    analogBusSharing = value;
}

void tSwitchChannelData::getAnalogBusLines(
    const tRelayNamesAndID& relays, nQVVEK100::tVector<u32>& lines, tStatus2& status) const noexcept
{
    lines.clear();
    // Two lines a relay is a starting size, not a limit: 3 relays reserve 6 places, and the
    // pushBack below still checks for failure.
    if (!lines.reserve(2 * relayNames.elements().size())) {
        lines.clearFailed();
        setOutOfMemory(status);
        return;
    }
    for (const tName& relay : relayNames.elements()) {
        const tRelayInformation& information = relays.getRelayInformation(relay, status);
        // Lines of the relays before the failing one stay in the vector, so the caller must look
        // at the status before using them.
        if (status.isFatal()) return;
        for (u32 line : information.lines.lines()) {
            if (!lines.pushBack(line)) {
                lines.clearFailed();
                setOutOfMemory(status);
                return;
            }
        }
    }
}

iCloneable* tSwitchChannelData::clone(i32& status) const noexcept { return cloneByCopy(*this, status); }

void tSwitchChannelData::writeExternal(iObjectWriter& writer, i32& status) const noexcept
{
    if (status < 0) return;
    writer.writeI32(usage, status);
    writer.writeWString(source.str(), status);
    writer.writeWString(routedFrom.str(), status);
    writer.writeU32(sharingCapable, status);
    writer.writeU32(analogBusSharing, status);
    relayNames.writeExternal(writer, status);
    writer.writeU32(furtherValue, status);
}

// The reads must keep the order of writeExternal. They go straight into the members, so a failure
// midway can leave old and new values mixed.
void tSwitchChannelData::readExternal(iObjectReader& reader, i32& status) noexcept
{
    if (status < 0) return;
    usage = reader.readI32(status);
    reader.readWString(source, status);
    reader.readWString(routedFrom, status);
    sharingCapable = reader.readU32(status);
    analogBusSharing = reader.readU32(status);
    relayNames.readExternal(reader, status);
    furtherValue = reader.readU32(status);
}

tSwitchChannelData& tSwitchChannels::getSwitchChannelDataRef(tNameView name, tStatus2& status) noexcept
{
    // The cast to const selects the other overload; without it this method would call itself.
    return const_cast<tSwitchChannelData&>(
        static_cast<const tSwitchChannels&>(*this).getSwitchChannelDataRef(name, status));
}

// Writes through the shared default record are skipped while the status holds the error that
// returned it, so it never changes.
const tSwitchChannelData& tSwitchChannels::getSwitchChannelDataRef(tNameView name, tStatus2& status) const noexcept
{
    if (status.isFatal()) return defaultSwitchChannelData();
    if (const tSwitchChannelData* found = map_.map().find(name)) return *found;
    raiseStatus200181(kNullGUID, name, status);
    return defaultSwitchChannelData();
}

void tSwitchChannels::serialize(nQVFENRA100::iControlParameterBlock& block, tStatus2& status) const noexcept
{
    withBrokerCode(status, [&](i32& code) { map_.writeExternal(block.getWriter(), code); });
}

void tSwitchChannels::deserialize(nQVFENRA100::iControlParameterBlock& block, tStatus2& status) noexcept
{
    withBrokerCode(status, [&](i32& code) { map_.readExternal(block.getReader(), code); });
}

// The spreading follows chains of hops as deep as the topology makes them, so it keeps its own list
// of channels still to be spread from instead of recursing. Each channel's index is looked up once.
void tSwitchChannels::propagateSource(
    tNameView channel, tNameView source, const tConnectionStateMatrix& matrix, tStatus2& status) noexcept
{
    if (status.isFatal() || source.empty()) return;
    struct tTarget {
        tSwitchChannelData* data;
        i64 index;  // -1: not in the matrix, so connected to nothing
    };
    nQVVEK100::tVector<tTarget> targets;
    nQVVEK100::tVector<i64> pending;  // each channel enters once, when it receives the source
    // Both lists get their full size here, which is why later pushBack results are not looked at.
    // With 4 channels, pending has room for 5: the start, plus one entry for each channel that
    // receives the source, which can include the start if it had none.
    if (!targets.reserve(map_.map().size()) || !pending.reserve(map_.map().size() + 1)) {
        setOutOfMemory(status);
        return;
    }
    // The record pointers stay valid because the map gains and loses no entry during the spread.
    for (auto& entry : map_.map()) targets.pushBack({&entry.value(), matrix.indexOf(entry.name())});
    const tConnectionStateMatrix::tPairBytes& pairs = matrix.getPairBytes();

    i64 start = matrix.indexOf(channel);
    if (start >= 0) pending.pushBack(start);
    // Example: A carries the source and is connected to B, and B to C. A's row fills and queues B,
    // B's row fills and queues C, C's row finds nothing empty, and the list runs out.
    while (!pending.empty()) {
        const nQVVEK100::tVector<u8>& row = pairs[pending.back()];
        pending.popBack();
        for (const tTarget& target : targets) {
            // The index test must come first, since -1 cannot index the row.
            if (target.index < 0 || (row[target.index] & nPairBit::kDirectlyConnected) == 0) continue;
            // This test also ends loops: a channel that has received the source is not queued
            // again.
            if (!target.data->source.empty()) continue;
            if (!target.data->source.assign(source)) {
                // Channels filled earlier keep the source; this one goes back to an empty name.
                target.data->source.clearFailed();
                setOutOfMemory(status);
                return;
            }
            pending.pushBack(target.index);
        }
    }
}

void tSwitchChannels::clearSource(tNameView source, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // The name may be a channel's own source, which this sweep empties.
    tName wanted(source);
    if (wanted.failed()) {
        setOutOfMemory(status);
        return;
    }
    for (auto& entry : map_.map()) {
        tSwitchChannelData& data = entry.value();
        // A source channel keeps the name setUsage gave it, even when that very source is cleared.
        if (data.usage != kSourceChannel && sameName(data.source, wanted)) data.source.clear();
    }
}

void tSwitchChannels::clearSourcesOfNonSourceChannels(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    for (auto& entry : map_.map())
        if (entry.value().usage != kSourceChannel) entry.value().source.clear();
}

void tSwitchChannels::clearRoutedFrom(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    for (auto& entry : map_.map()) entry.value().routedFrom.clear();
}

}  // namespace nQVKOR100
