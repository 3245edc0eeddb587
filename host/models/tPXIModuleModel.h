// A PXI module as its bus sees it: the module's registers in region 3 of its space (32-bit
// registers at their number times 4, or 16-bit registers at byte offsets), a serial EEPROM behind a
// register of region 0, and, on CA3 modules, a parallel flash chip whose 4-KB page shows in region
// 3 while the flash-access controls of region 2 are set (0xF4 written 1). The controls at 0xB0,
// 0xC0, 0xC4, 0xD4 (the page) and 0xF4 read back what was written; their values at power-up are
// given by the test. Offset 0x460 of region 2 holds the module's identification value.
#pragma once

#include "host/models/iRegisterSide.h"
#include "host/models/tParallelFlashModel.h"
#include "host/models/tSerialEEPROMModel.h"
#include "platform/vek/bus.h"

#include <map>

namespace nQVHost {

class tPXIModuleModel final : public nQVVEK100::iHardwareModel {
public:
    static constexpr u32 kSerialRegion = 0;
    static constexpr u32 kFlashControlRegion = 2;
    static constexpr u32 kRegisterRegion = 3;
    static constexpr u32 kFlashPageControl = 0xD4;
    static constexpr u32 kFlashAccessControl = 0xF4;
    static constexpr u32 kSignatureOffset = 0x460;
    static constexpr u32 kCA3Signature = 0x40133133;

    // The registers must outlive the model; `registerBits` is 32 or 16.
    tPXIModuleModel(iRegisterSide& registers, u32 registerBits) : registers_(registers), bits_(registerBits) { }

    void attachSerialEEPROM(u32 serialRegister, tSerialEEPROMModel& eeprom)
    {
        serialRegister_ = serialRegister;
        eeprom_ = &eeprom;
    }
    void attachFlash(tParallelFlashModel& flash) { flash_ = &flash; }
    std::map<u32, u32>& flashControls() { return controls_; }
    // The writes to the flash-access controls, in order: offset and value.
    const std::vector<std::pair<u32, u32>>& controlWrites() const { return controlWrites_; }
    // What offset 0x460 of region 2 reads; a CA2 module's is any other value.
    u32 signature = 0;
    // The platform's answer to the query of the control setting.
    u32 controlSetting = 0;
    // Every access of the module reads all ones; -50004 from the bus after each access, when set.
    bool readsAllOnes = false;
    i32 busError = 0;

    u8 read8(u32 address) noexcept override;
    u16 read16(u32 address) noexcept override;
    u32 read32(u32 address) noexcept override;
    void write8(u32 address, u8 value) noexcept override;
    void write16(u32 address, u16 value) noexcept override;
    void write32(u32 address, u32 value) noexcept override;
    i32 accessStatus() noexcept override { return busError; }
    u32 queryValue(u32, u32, u32) noexcept override { return controlSetting; }

private:
    bool flashMode() const;
    u32 flashAddress(u32 offset);
    u32 readRegister(u32 region, u32 offset, u32 bits);
    void writeRegister(u32 region, u32 offset, u32 value, u32 bits);

    iRegisterSide& registers_;
    u32 bits_;
    u32 serialRegister_ = 0;
    tSerialEEPROMModel* eeprom_ = nullptr;
    tParallelFlashModel* flash_ = nullptr;
    std::map<u32, u32> controls_;
    std::vector<std::pair<u32, u32>> controlWrites_;
};

}  // namespace nQVHost
