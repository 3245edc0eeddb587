// The 512-KB parallel flash chip of CA3 modules, which holds the module's firmware image and its
// insertion-loss data. It is reached through two windows of the module's bus: one of the control
// registers of the flash access (among them the page register), and one that shows a 4-KB page of
// the flash. The chip's own status is never read: programming and erasing end by fixed waits.
//
// Every read, program and erase saves the five control registers first and restores them
// afterwards, also after a failed operation; a range that is refused touches nothing. Nothing below
// the lowest programmable address can be programmed or erased.
#pragma once

#include "platform/vek/deviceTree.h"
#include "status/tStatus.h"
#include "utility/tAdaptivePollInterval.h"

namespace nQVKOR100 {

class iFlashEEPROM : public nQVVEK100::tKernelObject {
public:
    virtual ~iFlashEEPROM() = default;
    virtual void initialize(nQVVEK100::iDevice* device, u32 lowestProgrammable, tStatus2& status) noexcept = 0;
    virtual void eraseSector(u32 address, tStatus2& status) noexcept = 0;
    virtual void read(u32 address, u32 count, u8* buffer, tStatus2& status) noexcept = 0;
    virtual void program(u32 address, u32 count, const u8* data, tStatus2& status) noexcept = 0;
    virtual u8 readByte(u32 address) noexcept = 0;
    virtual void writeByte(u32 address, u8 value) noexcept = 0;
    virtual void programByte(u32 address, u8 value, tStatus2& status) noexcept = 0;
};

class tSST39xx040FlashEEPROM final : public iFlashEEPROM {
public:
    static constexpr u32 kSize = 0x80000;
    static constexpr u32 kSectorSize = 4096;

    tSST39xx040FlashEEPROM() noexcept = default;
    ~tSST39xx040FlashEEPROM() override;
    tSST39xx040FlashEEPROM(const tSST39xx040FlashEEPROM&) = delete;
    tSST39xx040FlashEEPROM& operator=(const tSST39xx040FlashEEPROM&) = delete;

    // -223149 for a null device or a second call.
    void initialize(nQVVEK100::iDevice* device, u32 lowestProgrammable, tStatus2& status) noexcept override;
    void eraseSector(u32 address, tStatus2& status) noexcept override;
    void read(u32 address, u32 count, u8* buffer, tStatus2& status) noexcept override;
    void program(u32 address, u32 count, const u8* data, tStatus2& status) noexcept override;
    u8 readByte(u32 address) noexcept override;
    void writeByte(u32 address, u8 value) noexcept override;
    void programByte(u32 address, u8 value, tStatus2& status) noexcept override;

private:
    // The control registers in the order they are saved and restored.
    static constexpr u32 kControls[5] = {0xC0, 0xF4, 0xC4, 0xB0, 0xD4};

    // -223152 for a range beyond the chip or wrapping, -223154 for a null buffer; -223100 without a bus.
    bool accessible(u32 address, u64 count, const void* buffer, bool writing, tStatus2& status) const noexcept;
    template <class F> void withFlashAccess(tStatus2& status, F&& work) noexcept;
    void selectPage(u32 address) noexcept;

    nQVVEK100::iDevice* device_ = nullptr;
    nQVVEK100::iBus* bus_ = nullptr;
    tAdaptivePollInterval wait_;  // spins the fixed waits, which must hold in any context
    u32 controlWindow_ = 0;
    u32 flashWindow_ = 0;
    u32 saved_[5] = {};
    u32 controlSetting_ = 0;
    u32 lowestProgrammable_ = 0;
};

}  // namespace nQVKOR100
