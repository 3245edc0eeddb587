// Small helpers for tests that write and read broker streams by hand.
#pragma once

#include "platform/fenra/iControlParameterBlock.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace nQVTest {

// Bytes as a reader of the stream format would see them: little-endian items without tags.
class tBytes {
public:
    tBytes& u8(u8 v) { return raw(&v, 1); }
    tBytes& u16(u16 v) { return raw(&v, 2); }
    tBytes& u32(u32 v) { return raw(&v, 4); }
    tBytes& i32(i32 v) { return raw(&v, 4); }
    tBytes& u64(u64 v) { return raw(&v, 8); }
    tBytes& wstr(std::u16string_view s)
    {
        u32(static_cast<::u32>(s.size()));
        return raw(s.data(), s.size() * 2);
    }
    tBytes& str(std::string_view s)
    {
        u32(static_cast<::u32>(s.size()));
        return raw(s.data(), s.size());
    }
    const std::vector<::u8>& bytes() const { return bytes_; }

private:
    tBytes& raw(const void* p, size_t n)
    {
        auto* b = static_cast<const ::u8*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
        return *this;
    }
    std::vector<::u8> bytes_;
};

inline std::vector<u8> contents(const nQVFENRA100::tParameterBlock& block)
{
    return std::vector<u8>(block.data(), block.data() + block.getSize());
}

inline void load(nQVFENRA100::tParameterBlock& block, const std::vector<u8>& bytes)
{
    block.load(bytes.data(), bytes.size());
}

}  // namespace nQVTest
