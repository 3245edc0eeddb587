#include "supervisors/tFIFOSettings.h"

#include "lib/utils/cloneByCopy.h"

namespace nQVKOR100 {

using nQVULM100::iObjectReader;
using nQVULM100::iObjectWriter;
using nQVULM100::setBrokerCode;

namespace {

// A member takes only a value actually read.
void readInto(u32& member, iObjectReader& reader, i32& status) noexcept
{
    u32 value = reader.readU32(status);
    if (status >= 0) member = value;
}

}  // namespace

tFIFOSettings::tFIFOSettings(const tFIFOSettings& other) noexcept : tFIFOSettings() { *this = other; }

tFIFOSettings& tFIFOSettings::operator=(const tFIFOSettings& other) noexcept
{
    if (this == &other) return *this;
    actions_ = other.actions_;
    copyAllButActions(other);
    return *this;
}

tFIFOSettings& tFIFOSettings::shallowCopy(const tFIFOSettings& other) noexcept
{
    if (this == &other) return *this;
    actions_.clear();
    actions_.clearFailed();
    copyAllButActions(other);
    actionsHeld_ = 0;
    return *this;
}

void tFIFOSettings::copyAllButActions(const tFIFOSettings& other) noexcept
{
    tPrimitiveSettings::operator=(other);
    actionsHeld_ = 1;
    accessoryTerminals_ = other.accessoryTerminals_;
    topologyName_ = other.topologyName_;
    commandClass_ = other.commandClass_;
    maxEntryExecuteTime_ = other.maxEntryExecuteTime_;
    continuous_ = other.continuous_;
    startWaitsForTrigger_ = other.startWaitsForTrigger_;
    reserveHVAB_ = other.reserveHVAB_;
    deviceGUID_ = other.deviceGUID_;
    breakMode_ = other.breakMode_;
}

bool tFIFOSettings::failed() const noexcept
{
    return actions_.failed() || accessoryTerminals_.failed() || topologyName_.failed() || commandClass_.failed();
}

void tFIFOSettings::setTerminalPathActions(const tTerminalActions& actions, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    actions_ = actions;
    actionsHeld_ = 1;
    failedToGrow(actions_, status);
}

void tFIFOSettings::setAccessoryAdditionalEmptyTerminals(const tNameVector& names, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    accessoryTerminals_ = names;
    failedToGrow(accessoryTerminals_, status);
}

void tFIFOSettings::setTopologyName(tNameView name, tStatus2& status) noexcept
{
    if (status.isNotFatal() && !topologyName_.assign(name)) setOutOfMemory(status);
}

void tFIFOSettings::setCommandClass(std::string_view name, tStatus2& status) noexcept
{
    if (status.isNotFatal() && !commandClass_.assign(name)) setOutOfMemory(status);
}

void tFIFOSettings::setDeviceGUID(const nQVULM100::tGUID& guid, tStatus2& status) noexcept
{
    if (status.isNotFatal()) deviceGUID_ = guid;
}

nQVULM100::iCloneable* tFIFOSettings::clone(i32& status) const noexcept { return cloneByCopy(*this, status); }

void tFIFOSettings::writeExternal(iObjectWriter& writer, i32& status) const noexcept
{
    if (status < 0) return;
    tPrimitiveSettings::writeExternal(writer, status);
    tTerminalActions::serialize(actions_, writer, status);
    writer.writeU32(actionsHeld_, status);
    if (accessoryTerminals_.size() > 0xFFFFFFFFu) setBrokerCode(status, kStatusCountTooLarge);
    writer.writeU32(static_cast<u32>(accessoryTerminals_.size()), status);
    for (u64 i = 0; i < accessoryTerminals_.size() && status >= 0; ++i)
        writer.writeWString(accessoryTerminals_[i].str(), status);
    writer.writeWString(topologyName_.str(), status);
    writer.writeNString(commandClass_.str(), status);
    writer.writeU32(maxEntryExecuteTime_, status);
    writer.writeU32(continuous_, status);
    writer.writeU32(startWaitsForTrigger_, status);
    writer.writeU32(reserveHVAB_, status);
    deviceGUID_.writeExternal(writer, status);
    writer.writeU32(breakMode_, status);
}

void tFIFOSettings::readExternal(iObjectReader& reader, i32& status) noexcept
{
    if (status < 0) return;
    tPrimitiveSettings::readExternal(reader, status);
    tTerminalActions::deserialize(actions_, reader, status);
    readInto(actionsHeld_, reader, status);
    u32 count = reader.readU32(status);
    if (status < 0) return;
    accessoryTerminals_.clear();
    accessoryTerminals_.clearFailed();
    // Each name is read before it is stored, so a count that the stream does not back ends at the
    // end of the data.
    for (u32 i = 0; i < count && status >= 0; ++i) {
        tName name;
        reader.readWString(name, status);
        if (status < 0) return;
        if (!accessoryTerminals_.pushBack(std::move(name)) || accessoryTerminals_.failed())
            setBrokerCode(status, kStatusOutOfMemory);
    }
    reader.readWString(topologyName_, status);
    reader.readNString(commandClass_, status);
    readInto(maxEntryExecuteTime_, reader, status);
    readInto(continuous_, reader, status);
    readInto(startWaitsForTrigger_, reader, status);
    readInto(reserveHVAB_, reader, status);
    deviceGUID_.readExternal(reader, status);
    readInto(breakMode_, reader, status);
}

}  // namespace nQVKOR100
