#include "connectionState/tRelayBankState.h"

#include "lib/utils/cloneByCopy.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

using nQVULM100::iCloneable;
using nQVULM100::iObjectReader;
using nQVULM100::iObjectWriter;

namespace {

// Bit i for each relay index i below 32 that `test` selects.
template <class Test> u32 relayMask(const tRelayStateDataMap& relays, Test&& test) noexcept
{
    u32 mask = 0;
    for (const auto& entry : relays.map())
        if (entry.key < 32 && test(entry.value)) mask |= u32{1} << entry.key;
    return mask;
}

// The relay at `index`; the shared default, with -223100 set at the caller's site, when the bank
// lacks it.
const tRelayStateData& findRelayData(const tRelayStateDataMap& relays, u32 index, tStatus2& status,
    const char* file = __builtin_FILE(), u32 line = __builtin_LINE()) noexcept
{
    if (status.isFatal()) return defaultRelayStateData();
    if (const tRelayStateData* data = relays.map().find(index)) return *data;
    setError(status, kStatusInvalidArgument, file, line);
    return defaultRelayStateData();
}

}  // namespace

tStaticObject<tRelayStateData> gDefaultRelayStateData;
tRelayStateData& defaultRelayStateData() noexcept { return gDefaultRelayStateData.get(); }

// --- tRelayStateData ---

tRelayStateData::tRelayStateData(const tRelayStateData&) noexcept = default;
tRelayStateData& tRelayStateData::operator=(const tRelayStateData&) noexcept = default;

void tRelayStateData::close(u32 countUsage, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (countUsage != 0) {
        // A relay outside counting and a mode the system does not know are refused at sites of
        // their own.
        if (mode == 0) return setError(status, kStatusInvalidArgument);
        if (mode != kCountedMode) return setError(status, kStatusInvalidArgument);
        ++usageCount;
    }
    closed = 1;
}

void tRelayStateData::open(u32 countUsage, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (countUsage == 0) {
        closed = 0;
        return;
    }
    if (mode == 0) return setError(status, kStatusInvalidArgument);
    if (mode != kCountedMode) return setError(status, kStatusInvalidArgument);
    // Only the open that takes back the last counted close opens the relay; with no counted close
    // left, a relay closed without counting stays closed.
    if (usageCount > 1) {
        --usageCount;
    } else if (usageCount == 1) {
        usageCount = 0;
        closed = 0;
    }
}

iCloneable* tRelayStateData::clone(i32& status) const noexcept { return cloneByCopy(*this, status); }

void tRelayStateData::writeExternal(iObjectWriter& writer, i32& status) const noexcept
{
    writer.writeU32(usageCount, status);
    writer.writeU32(driven, status);
    writer.writeU32(closed, status);
    writer.writeI32(mode, status);
}

void tRelayStateData::readExternal(iObjectReader& reader, i32& status) noexcept
{
    if (status < 0) return;
    usageCount = reader.readU32(status);
    driven = reader.readU32(status);
    closed = reader.readU32(status);
    mode = reader.readI32(status);
}

// --- tRelayBankState ---

tRelayBankState::tRelayBankState(const tRelayBankState&) noexcept = default;
tRelayBankState& tRelayBankState::operator=(const tRelayBankState&) noexcept = default;
tRelayBankState::tRelayBankState(tRelayBankState&&) noexcept = default;
tRelayBankState& tRelayBankState::operator=(tRelayBankState&&) noexcept = default;

// The masks take bit 0 of a flag, so a closed flag of 2 read from a stream leaves its bit clear.
u32 tRelayBankState::getClosedRelays(tStatus2& status) const noexcept
{
    if (status.isFatal()) return 0;
    return relayMask(relays, [](const tRelayStateData& data) { return (data.closed & 1) != 0; });
}

u32 tRelayBankState::getDrivenRelays(tStatus2& status) const noexcept
{
    if (status.isFatal()) return 0;
    return relayMask(relays, [](const tRelayStateData& data) { return (data.driven & 1) != 0; });
}

u32 tRelayBankState::getPresentRelays(tStatus2& status) const noexcept
{
    if (status.isFatal()) return 0;
    return relayMask(relays, [](const tRelayStateData&) { return true; });
}

tRelayStateData& tRelayBankState::getRelayStateData(u32 index, tStatus2& status) noexcept
{
    return const_cast<tRelayStateData&>(findRelayData(relays, index, status));
}

const tRelayStateData& tRelayBankState::getRelayStateData(u32 index, tStatus2& status) const noexcept
{
    return findRelayData(relays, index, status);
}

iCloneable* tRelayBankState::clone(i32& status) const noexcept { return cloneByCopy(*this, status); }

void tRelayBankState::writeExternal(iObjectWriter& writer, i32& status) const noexcept
{
    if (status < 0) return;
    writer.writeU32(bankValue, status);
    relays.writeExternal(writer, status);
}

void tRelayBankState::readExternal(iObjectReader& reader, i32& status) noexcept
{
    if (status < 0) return;
    bankValue = reader.readU32(status);
    relays.readExternal(reader, status);
}

}  // namespace nQVKOR100
