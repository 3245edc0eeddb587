// The broker's object reader and writer. Items are little-endian and carry no tags; a string is a
// u32 count followed by its units. A reader or writer does nothing once the status holds an error.
//
// Codes: kStatusEndOfData when a read runs past the data, kStatusBlockFull when a write does not fit
// the block, kStatusClassNotFound (tObject.h) when readObject meets an unknown class.
#pragma once

#include "platform/qvTypes.h"
#include "platform/ulm/tObject.h"
#include "platform/vek/tString.h"

#include <cstring>

namespace nQVULM100 {

// Codes of the stream's own, apart from the codes the maker's libraries share with the driver
// (-50400 there means a device that timed out).
constexpr i32 kStatusEndOfData = -50410;
constexpr i32 kStatusBlockFull = -50411;

class iObjectReader {
public:
    virtual ~iObjectReader() = default;

    // Copies the next n bytes, or sets kStatusEndOfData and copies nothing when fewer remain.
    virtual void readBytes(void* out, u64 n, i32& status) noexcept = 0;
    // Bytes not yet read: what backs a count before anything is reserved for it.
    virtual u64 remaining() const noexcept = 0;

    void readNString(nQVVEK100::tNString& out, i32& status) noexcept { readText(out, status); }
    void readWString(nQVVEK100::tWString& out, i32& status) noexcept { readText(out, status); }
    u8 readU8(i32& status) noexcept { return read<u8>(status); }
    u16 readU16(i32& status) noexcept { return read<u16>(status); }
    i32 readI32(i32& status) noexcept { return read<i32>(status); }
    u32 readU32(i32& status) noexcept { return read<u32>(status); }
    u64 readU64(i32& status) noexcept { return read<u64>(status); }

    // A whole object: its class name, then its own items. Null on any failure.
    tObject* readObject(i32& status) noexcept;

private:
    template <class T> T read(i32& status) noexcept
    {
        T value{};
        if (status >= 0) readBytes(&value, sizeof value, status);
        return status >= 0 ? value : T{};
    }
    template <class C> void readText(nQVVEK100::tBasicString<C>& out, i32& status) noexcept
    {
        u32 count = readU32(status);
        if (status < 0) return;
        if (u64{count} * sizeof(C) > remaining()) {
            setBrokerCode(status, kStatusEndOfData);
            return;
        }
        if (!out.resize(count)) {
            setBrokerCode(status, kStatusOutOfMemory);
            return;
        }
        if (count != 0) readBytes(out.data(), u64{count} * sizeof(C), status);
    }
};

class iObjectWriter {
public:
    virtual ~iObjectWriter() = default;

    // Appends n bytes, or sets kStatusBlockFull and appends nothing when they do not fit.
    virtual void writeBytes(const void* data, u64 n, i32& status) noexcept = 0;

    void writeNString(std::string_view text, i32& status) noexcept { writeText(text, status); }
    void writeWString(std::u16string_view text, i32& status) noexcept { writeText(text, status); }
    void writeU8(u8 v, i32& status) noexcept { write(v, status); }
    void writeU16(u16 v, i32& status) noexcept { write(v, status); }
    void writeI32(i32 v, i32& status) noexcept { write(v, status); }
    void writeU32(u32 v, i32& status) noexcept { write(v, status); }
    void writeU64(u64 v, i32& status) noexcept { write(v, status); }

    // A whole object: its class name, then its own items.
    void writeObject(const tObject& object, i32& status) noexcept;

private:
    template <class T> void write(T value, i32& status) noexcept
    {
        if (status >= 0) writeBytes(&value, sizeof value, status);
    }
    template <class C> void writeText(std::basic_string_view<C> text, i32& status) noexcept
    {
        if (status < 0) return;
        if (text.size() > 0xFFFFFFFFu) {
            setBrokerCode(status, kStatusBlockFull);
            return;
        }
        writeU32(static_cast<u32>(text.size()), status);
        if (!text.empty()) write(text, status);
    }
    template <class C> void write(std::basic_string_view<C> text, i32& status) noexcept
    {
        if (status >= 0) writeBytes(text.data(), text.size() * sizeof(C), status);
    }
};

}  // namespace nQVULM100
