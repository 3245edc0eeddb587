#include "connectionState/tRelayNamesAndID.h"

#include "lib/utils/cloneByCopy.h"
#include "lib/utils/streamLimits.h"
#include "status/raisers.h"

namespace nQVKOR100 {

using nQVULM100::iCloneable;
using nQVULM100::iObjectReader;
using nQVULM100::iObjectWriter;
using nQVULM100::setBrokerCode;

tStaticObject<tRelayInformation> gDefaultRelayInformation;

const tRelayInformation& defaultRelayInformation() noexcept { return gDefaultRelayInformation.get(); }

tAnalogBusLines::tAnalogBusLines(const tAnalogBusLines& other) noexcept = default;
tAnalogBusLines& tAnalogBusLines::operator=(const tAnalogBusLines& other) noexcept = default;

iCloneable* tAnalogBusLines::clone(i32& status) const noexcept { return cloneByCopy(*this, status); }

void tAnalogBusLines::writeExternal(iObjectWriter& writer, i32& status) const noexcept
{
    if (status < 0) return;
    writer.writeU64(lines_.size(), status);
    for (u64 i = 0; i < lines_.size() && status >= 0; ++i) writer.writeU32(lines_[i], status);
}

void tAnalogBusLines::readExternal(iObjectReader& reader, i32& status) noexcept
{
    if (status < 0) return;
    u64 count = reader.readU64(status);
    if (status < 0) return;
    lines_.clear();
    if (!lines_.reserve(backedCount(count, reader, sizeof(u32)))) {
        lines_.clearFailed();
        setBrokerCode(status, kStatusOutOfMemory);
        return;
    }
    for (u64 i = 0; i < count; ++i) {
        u32 line = reader.readU32(status);
        if (status < 0) return;
        if (!lines_.pushBack(line)) {
            setBrokerCode(status, kStatusOutOfMemory);
            return;
        }
    }
}

tRelayInformation::tRelayInformation(const tRelayInformation& other) noexcept = default;
tRelayInformation& tRelayInformation::operator=(const tRelayInformation& other) noexcept = default;

iCloneable* tRelayInformation::clone(i32& status) const noexcept { return cloneByCopy(*this, status); }

void tRelayInformation::writeExternal(iObjectWriter& writer, i32& status) const noexcept
{
    if (status < 0) return;
    writer.writeU32(relayNumber, status);
    lines.writeExternal(writer, status);
    writer.writeI32(value, status);
}

void tRelayInformation::readExternal(iObjectReader& reader, i32& status) noexcept
{
    if (status < 0) return;
    relayNumber = reader.readU32(status);
    lines.readExternal(reader, status);
    value = reader.readI32(status);
}

const tRelayInformation& tRelayNamesAndID::getRelayInformation(tNameView relay, tStatus2& status) const noexcept
{
    if (status.isFatal()) return defaultRelayInformation();
    if (const tRelayInformation* found = map_.map().find(relay)) return *found;
    raiseStatus200202(kNullGUID, relay, status);
    return defaultRelayInformation();
}

u32 tRelayNamesAndID::getRelayNumber(tNameView relay, tStatus2& status) const noexcept
{
    return getRelayInformation(relay, status).relayNumber;
}

}  // namespace nQVKOR100
