// The marshal's control requests. Each reads its inputs in order, finds its target only after the
// last input, makes one call on it and writes its outputs; once the status holds an error nothing
// more is read, done or written.
//
//   request              input                                           output
//   kInterfaceVersion    -                                               U32 4
//   kFlushByName         name, U32 force                                 -
//   kWriteRegister       map, U32 address, U32 value, U32 flags          -
//   kReadRegister        map, U32 address, U32 flags                     U32 value
//   kWriteMemory         memory, U32 offset, U32 count, count U8, flags  -
//   kReadMemory          memory, U32 offset, U32 count, U32 flags        count U8
//   k*ListLength         -                                               U32 characters
//   k*List               -                                               names joined by TAB
//   kMemorySize          memory                                          U32 bytes
//   kFlushRegister       map, U32 address, U32 flags                     -
//   kRefreshRegister     map, U32 address, U32 flags                     -
//   kFlushRegMap         map or "*", U32 force                           -
//   kFlushMemory         memory or "*", U32 offset, U32 length, U32 force -
//   kFlushBlockObject    object or "*", U32 force                        -
//   kBlockQueryOne/Two   object, U32 argument                            U32
//   kWriteBlock          object, U32 start, U32 count, U32 size, count × size U8, U32 flags
//   kReadBlock           object, U32 start, U32 count, U32 size, U32 flags    count × size U8
//   kWriteRegister64     map, U32 address, U64 argument, U64 value, U32 flags
//   kReadRegister64      map, U32 address, U64 argument, U32 flags       U64 value
//   kFlushRegister64     map, U32 address, U64 argument, U32 flags       -
//   kRefreshRegister64   map, U32 address, U64 argument, U32 flags       -
//   kDecodeAddress64     map, U32 address code                           U32 n, n U8, n U64
#include "lib/registers/tPloxMarshal.h"

namespace nQVKOR100 {

using namespace nMarshalFlag;
using nQVVEK100::tNString;

// One request on its blocks. Reads and writes through the broker's reader and writer, whose codes
// reach the status bare.
class tMarshalRequest {
public:
    tMarshalRequest(
        tPloxMarshal& marshal, iControlParameterBlock* input, iControlParameterBlock* output, tStatus2& status) noexcept
        : marshal_(marshal), input_(input), output_(output), status_(status)
    {
    }

    void interfaceVersion() noexcept { putU32(nMarshalRequest::kInterfaceVersionValue); }
    void flushByName() noexcept;
    void writeRegister() noexcept;
    void readRegister() noexcept;
    void writeMemory() noexcept;
    void readMemory() noexcept;
    void regMapListLength() noexcept { putListLength(marshal_.regMaps_); }
    void memMapListLength() noexcept { putListLength(marshal_.memMaps_); }
    void blockListLength() noexcept { putListLength(marshal_.blockObjects_); }
    void regMapList() noexcept { putList(marshal_.regMaps_); }
    void memMapList() noexcept { putList(marshal_.memMaps_); }
    void blockList() noexcept { putList(marshal_.blockObjects_); }
    void memorySize() noexcept;
    void flushRegister() noexcept;
    void refreshRegister() noexcept;
    void flushRegMap() noexcept;
    void flushMemory() noexcept;
    void flushBlockObject() noexcept;
    void blockQueryOne() noexcept { blockQuery(&iBlockObject::queryOne); }
    void blockQueryTwo() noexcept { blockQuery(&iBlockObject::queryTwo); }
    void writeBlock() noexcept;
    void readBlock() noexcept;
    void writeRegister64() noexcept;
    void readRegister64() noexcept;
    void flushRegister64() noexcept;
    void refreshRegister64() noexcept;
    void decodeAddress64() noexcept;

private:
    // The largest count of entries that a map may give to kDecodeAddress64.
    static constexpr u32 kDecodeCapacity = 16;

    template <class F> void takeBrokerStatus(F&& item) noexcept
    {
        if (status_.isFatal()) return;
        i32 code = 0;
        item(code);
        if (code < 0) status_.setBareCode(code);
    }
    nQVULM100::iObjectReader& reader() noexcept { return input_->getReader(); }
    nQVULM100::iObjectWriter& writer() noexcept { return output_->getWriter(); }

    void takeName(tNString& name) noexcept
    {
        takeBrokerStatus([&](i32& code) { reader().readNString(name, code); });
    }
    u32 takeU32() noexcept
    {
        u32 value = 0;
        takeBrokerStatus([&](i32& code) { value = reader().readU32(code); });
        return value;
    }
    u64 takeU64() noexcept
    {
        u64 value = 0;
        takeBrokerStatus([&](i32& code) { value = reader().readU64(code); });
        return value;
    }
    // Bytes announced by an untrusted count: nothing is reserved beyond what the block still holds.
    void takeBytes(u64 count, tByteVector& bytes) noexcept
    {
        if (status_.isFatal()) return;
        if (count > reader().remaining()) return status_.setBareCode(nQVULM100::kStatusEndOfData);
        if (!bytes.resize(count)) return setOutOfMemory(status_);
        takeBrokerStatus([&](i32& code) { reader().readBytes(bytes.data(), count, code); });
    }
    void putU32(u32 value) noexcept
    {
        takeBrokerStatus([&](i32& code) { writer().writeU32(value, code); });
    }
    void putU64(u64 value) noexcept
    {
        takeBrokerStatus([&](i32& code) { writer().writeU64(value, code); });
    }
    void putBytes(const u8* bytes, u64 count) noexcept
    {
        for (u64 i = 0; i < count && status_.isNotFatal(); ++i)
            takeBrokerStatus([&](i32& code) { writer().writeU8(bytes[i], code); });
    }

    // A register request's target and field, or null.
    iRegMap* registerTarget(const tNString& name, u32 address, u32& field) noexcept
    {
        iRegMap* map = marshal_.findRegMap(name.str(), true, status_);
        if (map != nullptr) field = map->decodeAddress(address, status_);
        return status_.isFatal() ? nullptr : map;
    }
    iMemMap* memoryTarget(const tNString& name) noexcept { return marshal_.findMemMap(name.str(), true, status_); }
    iBlockObject* blockTarget(const tNString& name) noexcept
    {
        return marshal_.findBlockObject(name.str(), true, status_);
    }
    // A refresh that reads the hardware where the client may have meant the buffer.
    void warnUnbuffered(u32 flags) noexcept
    {
        if ((flags & kBufferedRead) == 0 && status_.getCode() == 0) setWarning(status_, kStatusRefreshUnbuffered);
    }

    // Each map and memory flushes on a copy of the caller's status, merged back; a block object on a
    // record. Once one has failed the copies start failed, so a flush of "*" stops at its first error.
    void flushTarget(iRegMap& map, u32 force) noexcept
    {
        tStatus2 own;
        own.assign(status_);
        map.flushAll(force, own);
        mergeStatus(own, status_);
    }
    void flushTarget(iMemMap& memory, u32 force) noexcept
    {
        tStatus2 own;
        own.assign(status_);
        memory.flushAll(force, own);
        mergeStatus(own, status_);
    }
    void flushTarget(iBlockObject& object, u32) noexcept
    {
        withStatusRecord(status_, [&](tStatusRecord& record) { object.flush(true, record); });
    }
    template <class Entry> void flushEvery(tNamedTable<Entry>& table, u32 force) noexcept
    {
        for (Entry& entry : table) flushTarget(*target(entry), force);
    }
    static iRegMap* target(tPloxMarshal::tRegMapEntry& entry) noexcept { return entry.map; }
    static iMemMap* target(tPloxMarshal::tMemMapEntry& entry) noexcept { return entry.map; }
    static iBlockObject* target(tPloxMarshal::tBlockEntry& entry) noexcept { return entry.object; }

    template <class Entry> void buildList(tNamedTable<Entry>& table, tNString& list) noexcept
    {
        if (status_.isFatal()) return;
        bool failed = table.failed();
        for (Entry& entry : table) {
            failed = failed || entry.name.failed();
            if (&entry != table.begin()) failed = failed || !list.append('\t');
            failed = failed || !list.append(entry.name.str());
        }
        if (failed || list.failed()) setOutOfMemory(status_);
    }
    template <class Entry> void putListLength(tNamedTable<Entry>& table) noexcept
    {
        tNString list;
        buildList(table, list);
        if (status_.isNotFatal()) putU32(static_cast<u32>(list.size()));
    }
    template <class Entry> void putList(tNamedTable<Entry>& table) noexcept
    {
        tNString list;
        buildList(table, list);
        takeBrokerStatus([&](i32& code) { writer().writeNString(list.str(), code); });
    }

    void blockQuery(u32 (iBlockObject::*query)(u32, tStatusRecord&)) noexcept;
    // Element count × element size, refused beyond 32 bits.
    u32 blockBytes(u32 count, u32 size) noexcept
    {
        u64 bytes = u64{count} * size;
        return countTooLarge(bytes, status_) ? 0 : static_cast<u32>(bytes);
    }

    tPloxMarshal& marshal_;
    iControlParameterBlock* input_;
    iControlParameterBlock* output_;
    tStatus2& status_;
};

void tMarshalRequest::flushByName() noexcept
{
    tNString name;
    takeName(name);
    u32 force = takeU32();
    if (status_.isFatal()) return;
    if (name.str() == kEveryTarget) {
        flushEvery(marshal_.regMaps_, force);
        flushEvery(marshal_.memMaps_, force);
        flushEvery(marshal_.blockObjects_, force);
        return;
    }
    bool found = false;
    if (iRegMap* map = marshal_.findRegMap(name.str(), false, status_)) {
        flushTarget(*map, force);
        found = true;
    }
    if (iMemMap* memory = marshal_.findMemMap(name.str(), false, status_)) {
        flushTarget(*memory, force);
        found = true;
    }
    if (iBlockObject* object = marshal_.findBlockObject(name.str(), false, status_)) {
        flushTarget(*object, force);
        found = true;
    }
    if (!found) setError(status_, kStatusNothingToFlush);
}

void tMarshalRequest::writeRegister() noexcept
{
    tNString name;
    takeName(name);
    u32 address = takeU32();
    u32 value = takeU32();
    u32 flags = takeU32();
    u32 field = 0;
    iRegMap* map = status_.isFatal() ? nullptr : registerTarget(name, address, field);
    if (map == nullptr) return;
    if ((flags & kBufferedWrite) != 0)
        map->set(field, value, status_);
    else
        map->write(field, value, status_, flags & kForce);
}

void tMarshalRequest::readRegister() noexcept
{
    tNString name;
    takeName(name);
    u32 address = takeU32();
    u32 flags = takeU32();
    u32 field = 0;
    iRegMap* map = status_.isFatal() ? nullptr : registerTarget(name, address, field);
    if (map == nullptr) return;
    u32 value = (flags & kBufferedRead) != 0 ? map->get(field, status_) : map->read(field, status_);
    if (status_.isNotFatal()) putU32(value);
}

void tMarshalRequest::flushRegister() noexcept
{
    tNString name;
    takeName(name);
    u32 address = takeU32();
    u32 flags = takeU32();
    u32 field = 0;
    iRegMap* map = status_.isFatal() ? nullptr : registerTarget(name, address, field);
    if (map != nullptr) map->flush(field, status_, flags & kForce);
}

void tMarshalRequest::refreshRegister() noexcept
{
    tNString name;
    takeName(name);
    u32 address = takeU32();
    u32 flags = takeU32();
    u32 field = 0;
    iRegMap* map = status_.isFatal() ? nullptr : registerTarget(name, address, field);
    if (map == nullptr) return;
    warnUnbuffered(flags);
    map->refresh(field, status_);
}

void tMarshalRequest::flushRegMap() noexcept
{
    tNString name;
    takeName(name);
    u32 force = takeU32();
    if (status_.isFatal()) return;
    if (name.str() == kEveryTarget) return flushEvery(marshal_.regMaps_, force);
    if (iRegMap* map = marshal_.findRegMap(name.str(), true, status_)) flushTarget(*map, force);
}

void tMarshalRequest::writeMemory() noexcept
{
    tNString name;
    takeName(name);
    u32 offset = takeU32();
    u32 count = takeU32();
    tByteVector bytes;
    takeBytes(count, bytes);
    u32 flags = takeU32();
    iMemMap* memory = status_.isFatal() ? nullptr : memoryTarget(name);
    if (memory == nullptr) return;
    if ((flags & kBufferedWrite) != 0)
        memory->set(offset, bytes, status_);
    else
        memory->write(offset, bytes, flags & kForce, status_);
}

void tMarshalRequest::readMemory() noexcept
{
    tNString name;
    takeName(name);
    u32 offset = takeU32();
    u32 count = takeU32();
    u32 flags = takeU32();
    iMemMap* memory = status_.isFatal() ? nullptr : memoryTarget(name);
    if (memory == nullptr) return;
    // The memory sizes the vector itself; a count from user mode reserves nothing here.
    tByteVector bytes;
    if ((flags & kBufferedRead) != 0)
        memory->get(offset, count, bytes, status_);
    else
        memory->read(offset, count, bytes, status_);
    if (status_.isFatal()) return;
    if (bytes.size() != count) return setError(status_, kStatusWrongLength);
    putBytes(bytes.data(), bytes.size());
}

void tMarshalRequest::memorySize() noexcept
{
    tNString name;
    takeName(name);
    iMemMap* memory = status_.isFatal() ? nullptr : memoryTarget(name);
    if (memory == nullptr) return;
    u32 size = memory->size(status_);
    if (status_.isNotFatal()) putU32(size);
}

void tMarshalRequest::flushMemory() noexcept
{
    tNString name;
    takeName(name);
    u32 offset = takeU32();
    u32 length = takeU32();
    u32 force = takeU32();
    if (status_.isFatal()) return;
    if (name.str() == kEveryTarget) return flushEvery(marshal_.memMaps_, force);
    if (iMemMap* memory = memoryTarget(name)) memory->flush(offset, length, force, status_);
}

void tMarshalRequest::flushBlockObject() noexcept
{
    tNString name;
    takeName(name);
    u32 force = takeU32();
    if (status_.isFatal()) return;
    if (name.str() == kEveryTarget) return flushEvery(marshal_.blockObjects_, force);
    if (iBlockObject* object = blockTarget(name)) flushTarget(*object, force);
}

void tMarshalRequest::blockQuery(u32 (iBlockObject::*query)(u32, tStatusRecord&)) noexcept
{
    tNString name;
    takeName(name);
    u32 argument = takeU32();
    iBlockObject* object = status_.isFatal() ? nullptr : blockTarget(name);
    if (object == nullptr) return;
    u32 value = 0;
    withStatusRecord(status_, [&](tStatusRecord& record) { value = (object->*query)(argument, record); });
    if (status_.isNotFatal()) putU32(value);
}

void tMarshalRequest::writeBlock() noexcept
{
    tNString name;
    takeName(name);
    u32 start = takeU32();
    u32 count = takeU32();
    u32 size = takeU32();
    u32 bytes = status_.isFatal() ? 0 : blockBytes(count, size);
    tByteVector buffer;
    takeBytes(bytes, buffer);
    u32 flags = takeU32();
    if (status_.isFatal()) return;
    if ((flags & kBufferedWrite) == 0) return setError(status_, kStatusBlockFlags);
    iBlockObject* object = blockTarget(name);
    if (object == nullptr) return;
    withStatusRecord(
        status_, [&](tStatusRecord& record) { object->writeBlock(start, 0, count, buffer.data(), size, record); });
}

void tMarshalRequest::readBlock() noexcept
{
    tNString name;
    takeName(name);
    u32 start = takeU32();
    u32 count = takeU32();
    u32 size = takeU32();
    u32 bytes = status_.isFatal() ? 0 : blockBytes(count, size);
    u32 flags = takeU32();
    if (status_.isFatal()) return;
    if ((flags & kBufferedRead) == 0) return setError(status_, kStatusBlockFlags);
    iBlockObject* object = blockTarget(name);
    if (object == nullptr) return;
    // Sized only once there is an object to fill it.
    tByteVector buffer;
    if (!buffer.resize(bytes)) return setOutOfMemory(status_);
    withStatusRecord(
        status_, [&](tStatusRecord& record) { object->readBlock(start, 0, count, buffer.data(), size, record); });
    if (status_.isNotFatal()) putBytes(buffer.data(), buffer.size());
}

void tMarshalRequest::writeRegister64() noexcept
{
    tNString name;
    takeName(name);
    u32 address = takeU32();
    u64 argument = takeU64();
    u64 value = takeU64();
    u32 flags = takeU32();
    u32 field = 0;
    iRegMap* map = status_.isFatal() ? nullptr : registerTarget(name, address, field);
    if (map == nullptr) return;
    if ((flags & kBufferedWrite) != 0)
        map->set64(field, argument, value, status_);
    else
        map->write64(field, argument, value, status_, flags & kForce);
}

void tMarshalRequest::readRegister64() noexcept
{
    tNString name;
    takeName(name);
    u32 address = takeU32();
    u64 argument = takeU64();
    u32 flags = takeU32();
    u32 field = 0;
    iRegMap* map = status_.isFatal() ? nullptr : registerTarget(name, address, field);
    if (map == nullptr) return;
    u64 value =
        (flags & kBufferedRead) != 0 ? map->get64(field, argument, status_) : map->read64(field, argument, status_);
    if (status_.isNotFatal()) putU64(value);
}

void tMarshalRequest::flushRegister64() noexcept
{
    tNString name;
    takeName(name);
    u32 address = takeU32();
    u64 argument = takeU64();
    u32 flags = takeU32();
    u32 field = 0;
    iRegMap* map = status_.isFatal() ? nullptr : registerTarget(name, address, field);
    if (map != nullptr) map->flush64(field, argument, status_, flags & kForce);
}

void tMarshalRequest::refreshRegister64() noexcept
{
    tNString name;
    takeName(name);
    u32 address = takeU32();
    u64 argument = takeU64();
    u32 flags = takeU32();
    u32 field = 0;
    iRegMap* map = status_.isFatal() ? nullptr : registerTarget(name, address, field);
    if (map == nullptr) return;
    warnUnbuffered(flags);
    map->refresh64(field, argument, status_);
}

void tMarshalRequest::decodeAddress64() noexcept
{
    tNString name;
    takeName(name);
    u32 address = takeU32();
    iRegMap* map = status_.isFatal() ? nullptr : marshal_.findRegMap(name.str(), true, status_);
    if (map == nullptr) return;
    u8 bytes[kDecodeCapacity] = {};
    u64 values[kDecodeCapacity] = {};
    u32 count = map->decodeAddress64(address, bytes, values, kDecodeCapacity, status_);
    if (status_.isFatal()) return;
    if (count > kDecodeCapacity) return setError(status_, kStatusWrongLength);
    putU32(count);
    putBytes(bytes, count);
    for (u32 i = 0; i < count; ++i) putU64(values[i]);
}

namespace {

struct tRequestRow {
    bool input;
    bool output;
    void (tMarshalRequest::*serve)() noexcept;
};

// By code, from kFirst.
constexpr tRequestRow kRequests[] = {
    {false, true, &tMarshalRequest::interfaceVersion},
    {true, false, &tMarshalRequest::flushByName},
    {true, false, &tMarshalRequest::writeRegister},
    {true, true, &tMarshalRequest::readRegister},
    {true, false, &tMarshalRequest::writeMemory},
    {true, true, &tMarshalRequest::readMemory},
    {false, true, &tMarshalRequest::regMapListLength},
    {false, true, &tMarshalRequest::memMapListLength},
    {false, true, &tMarshalRequest::regMapList},
    {false, true, &tMarshalRequest::memMapList},
    {true, true, &tMarshalRequest::memorySize},
    {true, false, &tMarshalRequest::flushRegister},
    {true, false, &tMarshalRequest::refreshRegister},
    {true, false, &tMarshalRequest::flushRegMap},
    {true, false, &tMarshalRequest::flushMemory},
    {true, false, &tMarshalRequest::flushBlockObject},
    {false, true, &tMarshalRequest::blockListLength},
    {false, true, &tMarshalRequest::blockList},
    {true, true, &tMarshalRequest::blockQueryOne},
    {true, false, &tMarshalRequest::writeBlock},
    {true, true, &tMarshalRequest::readBlock},
    {true, true, &tMarshalRequest::blockQueryTwo},
    {true, false, &tMarshalRequest::writeRegister64},
    {true, true, &tMarshalRequest::readRegister64},
    {true, false, &tMarshalRequest::flushRegister64},
    {true, false, &tMarshalRequest::refreshRegister64},
    {true, true, &tMarshalRequest::decodeAddress64},
};
static_assert(sizeof kRequests / sizeof kRequests[0] == nMarshalRequest::kLast - nMarshalRequest::kFirst + 1);

}  // namespace

void tPloxMarshal::handleControl(
    u32 code, u32& handled, iControlParameterBlock* input, iControlParameterBlock* output, tStatus2& status) noexcept
{
    handled = code >= nMarshalRequest::kFirst && code <= nMarshalRequest::kLast ? 1 : 0;
    if (handled == 0 || status.isFatal()) return;
    const tRequestRow& row = kRequests[code - nMarshalRequest::kFirst];
    if ((row.input && input == nullptr) || (row.output && output == nullptr)) setError(status, kStatusMissingBlock);
    if (status.isNotFatal()) {
        tMarshalRequest request(*this, input, output, status);
        (request.*row.serve)();
    }
    // Codes of the reader and writer arrive without a description; user mode expects one.
    if (status.isFatal() && status.getDescription() == nullptr)
        status.setDescription(nQVTESK100::tStatus2Description());
}

}  // namespace nQVKOR100
