// How a register map kind is described: the registers of one block behind a bus window, each with
// its byte offset, access, fields, strobe bits and default value, and the names of the kind's
// instances. A kind is one constant tMapLayout; one core (tRegisterMap.h) reads it for every kind.
//
// Names inside the system: a field id is (field number << 27) | register index, with two flag bits
// 25 and 26 that no map defines a field for. Field 0 is the whole register. Clients name a register
// or a field by an address code (decodeAddress in tRegisterMap.h).
#pragma once

#include "platform/qvTypes.h"

#include <initializer_list>

namespace nQVKOR100 {

enum class tAccess : u8 { kReadOnly, kWriteOnly, kReadWrite };

struct tField {
    u8 number;  // 1 to 31, in the map's own numbering, which has gaps
    u8 low;  // lowest bit
    u8 width;  // in bits
    constexpr u32 mask() const noexcept { return width >= 32 ? ~u32{0} : (u32{1} << width) - 1; }
};

class tFieldList {
public:
    static constexpr u32 kMaxFields = 16;

    constexpr tFieldList() noexcept = default;
    constexpr tFieldList(std::initializer_list<tField> fields) noexcept
    {
        for (const tField& field : fields) items_[count_++] = field;
    }

    constexpr const tField* begin() const noexcept { return items_; }
    constexpr const tField* end() const noexcept { return items_ + count_; }
    constexpr u32 size() const noexcept { return count_; }

private:
    tField items_[kMaxFields] = {};
    u32 count_ = 0;
};

// What the registers of one class share.
struct tRegisterKind {
    tAccess access;
    tFieldList fields;
    u32 strobes = 0;  // cleared from the shadow right after each hardware write
    u32 defaultValue = 0;

    constexpr bool writable() const noexcept { return access != tAccess::kReadOnly; }
    constexpr bool readable() const noexcept { return access != tAccess::kWriteOnly; }
    // The field of a field code, or null. Codes with the flag values 0x20 or 0x40 match none.
    constexpr const tField* field(u32 code) const noexcept
    {
        for (const tField& f : fields)
            if (f.number == code) return &f;
        return nullptr;
    }
    constexpr const tField* fieldAt(u32 low) const noexcept
    {
        for (const tField& f : fields)
            if (f.low == low) return &f;
        return nullptr;
    }
};

inline constexpr u32 kNoRegister = 0xFFFFFFFF;

struct tMapLayout {
    const char* name;  // the kind's name, recorded as the site of the codes its maps set
    u32 count;  // registers
    u32 widthBits;  // 32, or 8 for a map of byte registers
    const tRegisterKind& (*kindOf)(u32 index) noexcept;
    u32 (*offsetOf)(u32 index) noexcept;
    u32 (*indexAt)(u32 offset) noexcept;  // kNoRegister when no register lies at the offset
    const char* const* instanceNames;  // instance i is entry i; a null entry ends the list
};

// A register of a listed map: its byte offset and its class.
struct tRegisterRow {
    u32 offset;
    tRegisterKind kind;
};

// The layout of a map whose registers are rows of a constant table, in register-index order.
template <const auto& kRows, u32 kCount = sizeof kRows / sizeof kRows[0]>
constexpr tMapLayout listedLayout(const char* name, const char* const* instanceNames, u32 widthBits = 32) noexcept
{
    return {name, kCount, widthBits, [](u32 index) noexcept -> const tRegisterKind& { return kRows[index].kind; },
        [](u32 index) noexcept { return kRows[index].offset; },
        [](u32 offset) noexcept {
            for (u32 index = 0; index < kCount; ++index)
                if (kRows[index].offset == offset) return index;
            return kNoRegister;
        },
        instanceNames};
}

namespace nFieldId {
inline constexpr u32 kIndexMask = 0x1FFFFFF;
inline constexpr u32 kFlag25 = u32{1} << 25;
inline constexpr u32 kFlag26 = u32{1} << 26;
inline constexpr u32 kNumberShift = 27;
}  // namespace nFieldId

constexpr u32 fieldId(u32 number, u32 index) noexcept { return number << nFieldId::kNumberShift | index; }
constexpr u32 registerIndexOf(u32 id) noexcept { return id & nFieldId::kIndexMask; }
// What a map passes to a register: the field number, plus 0x20 for flag bit 26 and 0x40 for bit 25.
constexpr u32 fieldCodeOf(u32 id) noexcept
{
    return (id >> nFieldId::kNumberShift) + ((id & nFieldId::kFlag26) != 0 ? 0x20 : 0) +
        ((id & nFieldId::kFlag25) != 0 ? 0x40 : 0);
}

}  // namespace nQVKOR100
