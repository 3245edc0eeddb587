#include "parser/tAction.h"

#include "status/tStatus.h"

namespace nQVKOR100 {

using nQVULM100::iObjectReader;
using nQVULM100::iObjectWriter;
using nQVULM100::setBrokerCode;

namespace {

// A count written as u32: one that does not fit stops the stream with -50175.
void writeCount(u64 count, iObjectWriter& writer, i32& status) noexcept
{
    if (status < 0) return;
    if (count > 0xFFFFFFFFu) {
        setBrokerCode(status, kStatusCountTooLarge);
        return;
    }
    writer.writeU32(static_cast<u32>(count), status);
}

void writeTiming(const tAction& action, iObjectWriter& writer, i32& status) noexcept
{
    writer.writeU32(action.type, status);
    writer.writeU32(action.trigger, status);
    writer.writeU32(action.time, status);
}

void readTiming(tAction& action, iObjectReader& reader, i32& status) noexcept
{
    action.type = reader.readU32(status);
    action.trigger = reader.readU32(status);
    action.time = reader.readU32(status);
}

// The three list readers share one shape: the count, an emptied list, then one fresh record per
// item, appended until the first error. Every item takes bytes, so a count that the stream does not
// back ends at the end of the data; nothing is reserved for it.
template <class List, class ReadItem>
void readList(List& list, iObjectReader& reader, i32& status, ReadItem&& readItem) noexcept
{
    if (status < 0) return;
    u32 count = reader.readU32(status);
    if (status < 0) return;
    list.clear();
    list.clearFailed();  // an emptied list carries no earlier failure
    for (u32 i = 0; i < count && status >= 0; ++i) {
        typename List::value_type item{};
        readItem(item, reader, status);
        if (status < 0) return;
        list.pushBack(std::move(item));
        if (list.failed()) setBrokerCode(status, kStatusOutOfMemory);
    }
}

}  // namespace

void tTerminalAction::reset(i32& status) noexcept
{
    if (status < 0) return;
    type = kNoAction;
    trigger = kResetTrigger;
    time = 0;
    first.clear();
    second.clear();
    path.clear();
}

bool tTerminalAction::failed() const noexcept { return first.failed() || second.failed() || path.failed(); }

void tTerminalAction::writeExternal(iObjectWriter& writer, i32& status) const noexcept
{
    if (status < 0) return;
    writeTiming(*this, writer, status);
    writer.writeWString(first.str(), status);
    writer.writeWString(second.str(), status);
    writeCount(path.size(), writer, status);
    for (u64 i = 0; i < path.size() && status >= 0; ++i) writer.writeWString(path[i].str(), status);
}

void tTerminalAction::readExternal(iObjectReader& reader, i32& status) noexcept
{
    if (status < 0) return;
    readTiming(*this, reader, status);
    reader.readWString(first, status);
    reader.readWString(second, status);
    u32 length = reader.readU32(status);
    if (status < 0) return;
    path.clear();
    path.clearFailed();
    for (u32 i = 0; i < length && status >= 0; ++i) {
        tName name;
        reader.readWString(name, status);
        if (status < 0) return;
        path.pushBack(std::move(name));
        if (path.failed()) setBrokerCode(status, kStatusOutOfMemory);
    }
}

void tRelayStateAction::readExternal(iObjectReader& reader, i32& status) noexcept
{
    if (status < 0) return;
    reader.readWString(relay, status);
    position = reader.readU32(status);
    count = reader.readU32(status);
}

void tTerminalActions::serialize(const tTerminalActions& list, iObjectWriter& writer, i32& status) noexcept
{
    writeCount(list.size(), writer, status);
    for (u64 i = 0; i < list.size() && status >= 0; ++i) list[i].writeExternal(writer, status);
}

void tTerminalActions::deserialize(tTerminalActions& list, iObjectReader& reader, i32& status) noexcept
{
    readList(
        list, reader, status, [](tTerminalAction& item, iObjectReader& in, i32& code) { item.readExternal(in, code); });
}

void tRelayActions::writeItem(const tRelayAction& action, iObjectWriter& writer, i32& status) noexcept
{
    if (status < 0) return;
    writeTiming(action, writer, status);
    writer.writeWString(action.relay.str(), status);
}

void tRelayActions::readItem(tRelayAction& action, iObjectReader& reader, i32& status) noexcept
{
    if (status < 0) return;
    readTiming(action, reader, status);
    reader.readWString(action.relay, status);
}

void tRelayActions::deserialize(tRelayActions& list, iObjectReader& reader, i32& status) noexcept
{
    readList(list, reader, status, readItem);
}

void tRelayStateActions::serialize(const tRelayStateActions& list, iObjectWriter& writer, i32& status) noexcept
{
    writeCount(list.size(), writer, status);
    for (u64 i = 0; i < list.size() && status >= 0; ++i) {
        writer.writeWString(list[i].relay.str(), status);
        writer.writeU32(list[i].position, status);
        writer.writeU32(list[i].count, status);
    }
}

void tRelayStateActions::deserialize(tRelayStateActions& list, iObjectReader& reader, i32& status) noexcept
{
    readList(list, reader, status,
        [](tRelayStateAction& item, iObjectReader& in, i32& code) { item.readExternal(in, code); });
}

void serializeU32VectorList(
    const tU32VectorList& lists, nQVFENRA100::iControlParameterBlock& block, tStatus2& status) noexcept
{
    withBrokerCode(status, [&](i32& code) {
        iObjectWriter& writer = block.getWriter();
        writeCount(lists.size(), writer, code);
        for (u64 i = 0; i < lists.size() && code >= 0; ++i) {
            writeCount(lists[i].size(), writer, code);
            for (u64 j = 0; j < lists[i].size() && code >= 0; ++j) writer.writeU32(lists[i][j], code);
        }
    });
}

}  // namespace nQVKOR100
