// A block-transfer object that the register marshal serves by versioned name. It carries its
// errors in a plain status record. The carrier has none, so the marshal's block table stays empty;
// the interface fixes what the marshal would call.
#pragma once

#include "lib/registers/tStatusRecord.h"
#include "platform/vek/memory.h"

namespace nQVKOR100 {

class iBlockObject : public nQVVEK100::tKernelObject {
public:
    virtual ~iBlockObject() = default;
    virtual void flush(bool force, tStatusRecord& record) noexcept = 0;
    virtual u32 queryOne(u32 argument, tStatusRecord& record) noexcept = 0;
    virtual u32 queryTwo(u32 argument, tStatusRecord& record) noexcept = 0;
    // The buffer holds count × size bytes.
    virtual void writeBlock(
        u32 start, u32 reserved, u32 count, const u8* buffer, u32 elementSize, tStatusRecord& record) noexcept = 0;
    virtual void readBlock(
        u32 start, u32 reserved, u32 count, u8* buffer, u32 elementSize, tStatusRecord& record) noexcept = 0;
};

}  // namespace nQVKOR100
