// A module EEPROM: identity data and, on CA2 and CA3 modules, the relay counters that survive power
// cycles. A PXI module reaches its serial EEPROM through one register of its bus window, a chassis
// module through the chassis library; the storage factories make the objects, and whoever asked for
// one owns it. Offsets and counts are bytes. Every operation does nothing when the status already
// holds an error.
#pragma once

#include "platform/tolm/hwStorage.h"
#include "platform/vek/memory.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

class iEEPROM : public nQVVEK100::tKernelObject {
public:
    enum tType : u32 {
        kMicrowire = 0,  // PXI 2048 bytes; every chassis EEPROM
        kSPI = 1,  // PXI 8192 bytes
    };

    // -223100 for a null buffer or a range beyond the EEPROM.
    virtual void blockRead(u32 offset, u32 count, u8* buffer, tStatus2& status) noexcept = 0;
    // Writes and reads the range back; -223100 when it reads back otherwise.
    virtual void blockWrite(u32 offset, u32 count, const u8* data, tStatus2& status) noexcept = 0;
    // Bracket a group of accesses that no other user of the line may split.
    virtual void startSerialOp(tStatus2& status) noexcept = 0;
    // Gives back what startSerialOp took, whatever the status holds.
    virtual void endSerialOp(tStatus2& status) noexcept = 0;
    virtual tType getType(tStatus2& status) noexcept = 0;
    // The storage of a chassis EEPROM; null for a PXI one.
    virtual nQVTOLM100::iHWStorage* getHWStoragePtr(tStatus2& status) noexcept = 0;
    virtual ~iEEPROM() = default;
};

// True when [offset, offset + count) lies within `size` bytes; -223100 otherwise.
inline bool withinEEPROM(u64 offset, u64 count, u64 size, tStatus2& status, const char* file = __builtin_FILE(),
    u32 line = __builtin_LINE()) noexcept
{
    if (offset + count <= size) return true;
    setError(status, kStatusInvalidArgument, file, line);
    return false;
}

// The end of a blockWrite: reads the range back, -223100 when a byte differs from `data`.
inline void verifyWritten(iEEPROM& eeprom, u32 offset, u32 count, const u8* data, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    auto* back = static_cast<u8*>(nQVVEK100::_memNewUsingKernel(count));
    if (back == nullptr) return setOutOfMemory(status);
    eeprom.blockRead(offset, count, back, status);
    for (u32 i = 0; i < count && status.isNotFatal(); ++i)
        if (back[i] != data[i]) setError(status, kStatusInvalidArgument);
    nQVVEK100::_memDelete(back);
}

}  // namespace nQVKOR100
