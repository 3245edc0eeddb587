// Puts a register map of any kind behind iRegMap for the register marshal. The adaptor does not own
// its map: deleting it leaves the map usable, and the map's creator deletes the map.
#pragma once

#include "lib/registers/iRegMap.h"
#include "lib/registers/tRegisterMap.h"

namespace nQVKOR100 {

// The version of the generated maps, in the register library's compact form; every kind serves it
// as its current and its oldest compatible version.
inline constexpr const char* kGeneratedMapVersion = "110f11062413";

class tRegisterMapAdaptor final : public iRegMap {
public:
    explicit tRegisterMapAdaptor(tRegisterMapCore& map) noexcept : map_(map) { }

    void flush(u32 fieldId, tStatus2& status, u32 force) noexcept override
    {
        map_.flushRegister(fieldId, status, force);
    }
    void flushAll(u32 force, tStatus2& status) noexcept override { map_.flushAll(status, force); }
    void markWritableDirty(tStatus2& status) noexcept override { map_.markWritableDirty(status); }
    void set(u32 fieldId, u32 value, tStatus2& status) noexcept override { map_.set(fieldId, value, status); }
    void write(u32 fieldId, u32 value, tStatus2& status, u32 force) noexcept override
    {
        map_.write(fieldId, value, status, force);
    }
    u32 get(u32 fieldId, tStatus2& status) noexcept override { return map_.get(fieldId, status); }
    u32 read(u32 fieldId, tStatus2& status) noexcept override { return map_.read(fieldId, status); }
    // Reads the whole register, whatever field the id names.
    void refresh(u32 fieldId, tStatus2& status) noexcept override;
    u32 isWritable(u32 fieldId, tStatus2& status) noexcept override;
    u32 isReadable(u32 fieldId, tStatus2& status) noexcept override;
    u32 decodeAddress(u32 addressCode, tStatus2& status) noexcept override
    {
        return map_.decodeAddress(addressCode, status);
    }
    const char* getVersion() const noexcept override { return kGeneratedMapVersion; }
    const char* getOldestCompatibleVersion() const noexcept override { return kGeneratedMapVersion; }
    const char* const* getName() const noexcept override { return map_.layout().instanceNames; }

private:
    bool find(u32 fieldId, tRegister& out, tStatus2& status) noexcept;

    tRegisterMapCore& map_;
};

}  // namespace nQVKOR100
