// The register library's view of a register map: what the register marshal serves by name without
// knowing any generated map class. Field ids and address codes are those of registerLayout.h; a
// non-zero force writes even what is clean.
//
// The operations with a 64-bit argument are not provided by any map of the system: the interface
// answers them with -240009.
#pragma once

#include "platform/vek/memory.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

class iRegMap : public nQVVEK100::tKernelObject {
public:
    virtual ~iRegMap() = default;

    virtual void flush(u32 fieldId, tStatus2& status, u32 force) noexcept = 0;
    virtual void flushAll(u32 force, tStatus2& status) noexcept = 0;
    virtual void markWritableDirty(tStatus2& status) noexcept = 0;
    virtual void set(u32 fieldId, u32 value, tStatus2& status) noexcept = 0;
    virtual void set64(u32, u64, u64, tStatus2& status) noexcept { unsupported(status); }
    virtual void write(u32 fieldId, u32 value, tStatus2& status, u32 force) noexcept = 0;
    virtual void write64(u32, u64, u64, tStatus2& status, u32) noexcept { unsupported(status); }
    virtual u32 get(u32 fieldId, tStatus2& status) noexcept = 0;
    virtual u64 get64(u32, u64, tStatus2& status) noexcept { return unsupported(status); }
    virtual u32 read(u32 fieldId, tStatus2& status) noexcept = 0;
    virtual u64 read64(u32, u64, tStatus2& status) noexcept { return unsupported(status); }
    virtual void flush64(u32, u64, tStatus2& status, u32) noexcept { unsupported(status); }
    virtual void refresh(u32 fieldId, tStatus2& status) noexcept = 0;
    virtual void refresh64(u32, u64, tStatus2& status) noexcept { unsupported(status); }
    // Fills at most `capacity` entries of each array and gives their count.
    virtual u32 decodeAddress64(u32, u8*, u64*, u32 /*capacity*/, tStatus2& status) noexcept
    {
        return static_cast<u32>(unsupported(status));
    }
    virtual u32 isWritable(u32 fieldId, tStatus2& status) noexcept = 0;
    virtual u32 isReadable(u32 fieldId, tStatus2& status) noexcept = 0;
    virtual u32 decodeAddress(u32 addressCode, tStatus2& status) noexcept = 0;
    virtual const char* getVersion() const noexcept = 0;
    virtual const char* getOldestCompatibleVersion() const noexcept = 0;
    // The names of the instances of this kind of map; a null entry ends the list.
    virtual const char* const* getName() const noexcept = 0;

private:
    static u64 unsupported(tStatus2& status, const char* file = __builtin_FILE(), u32 line = __builtin_LINE()) noexcept
    {
        setError(status, kStatusRegUnsupported, file, line);
        return 0;
    }
};

}  // namespace nQVKOR100
