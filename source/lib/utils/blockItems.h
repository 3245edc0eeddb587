// The items of a control request's blocks, read and written with the request's status: each reads
// or writes nothing once the status holds an error, and takes the block's plain code back into it.
#pragma once

#include "lib/utils/tCaseInsensitiveBasicString.h"
#include "platform/fenra/iControlParameterBlock.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

using nQVFENRA100::iControlParameterBlock;

// A block that the request needs: a missing one is -223100.
inline bool requireBlock(iControlParameterBlock* block, tStatus2& status, const char* file = __builtin_FILE(),
    u32 line = __builtin_LINE()) noexcept
{
    if (status.isFatal()) return false;
    if (block != nullptr) return true;
    setError(status, kStatusInvalidArgument, file, line);
    return false;
}

inline u32 readU32(iControlParameterBlock& block, tStatus2& status) noexcept
{
    u32 value = 0;
    withBrokerCode(status, [&](i32& code) { value = block.getReader().readU32(code); });
    return value;
}

inline i32 readI32(iControlParameterBlock& block, tStatus2& status) noexcept
{
    i32 value = 0;
    withBrokerCode(status, [&](i32& code) { value = block.getReader().readI32(code); });
    return value;
}

inline void readName(iControlParameterBlock& block, tName& name, tStatus2& status) noexcept
{
    withBrokerCode(status, [&](i32& code) { block.getReader().readWString(name, code); });
}

inline void readClassName(iControlParameterBlock& block, nQVVEK100::tNString& name, tStatus2& status) noexcept
{
    withBrokerCode(status, [&](i32& code) { block.getReader().readNString(name, code); });
}

// `count` single bytes.
inline void readBytes(iControlParameterBlock& block, u8* bytes, u32 count, tStatus2& status) noexcept
{
    withBrokerCode(status, [&](i32& code) { block.getReader().readBytes(bytes, count, code); });
}

inline void writeBytes(iControlParameterBlock& block, const u8* bytes, u32 count, tStatus2& status) noexcept
{
    withBrokerCode(status, [&](i32& code) { block.getWriter().writeBytes(bytes, count, code); });
}

inline void writeU32(iControlParameterBlock& block, u32 value, tStatus2& status) noexcept
{
    withBrokerCode(status, [&](i32& code) { block.getWriter().writeU32(value, code); });
}

inline void writeI32(iControlParameterBlock& block, i32 value, tStatus2& status) noexcept
{
    withBrokerCode(status, [&](i32& code) { block.getWriter().writeI32(value, code); });
}

inline void writeName(iControlParameterBlock& block, tNameView name, tStatus2& status) noexcept
{
    withBrokerCode(status, [&](i32& code) { block.getWriter().writeWString(name, code); });
}

}  // namespace nQVKOR100
