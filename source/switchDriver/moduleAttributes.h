// Where a chassis module's identity goes: the driver reads the serial number and revision code from
// the module's identity EEPROM (address 3) and publishes them as u32 attributes of its device.
#pragma once

#include "platform/vek/deviceTree.h"
#include "registers/iHWStorageFactory.h"

namespace nQVKOR100 {

inline constexpr u32 kSerialNumberAttribute = 3;
inline constexpr u32 kRevisionCodeAttribute = 8;
inline constexpr u32 kIdentityEEPROMAddress = 3;

// The identity EEPROM of a chassis module, owned for the scope. Without the EEPROM or its storage
// the status is -223100.
class tIdentityEEPROM {
public:
    tIdentityEEPROM(iHWStorageFactory& factory, u32 type, tStatus2& status) noexcept;
    ~tIdentityEEPROM() { delete eeprom_; }
    tIdentityEEPROM(const tIdentityEEPROM&) = delete;
    tIdentityEEPROM& operator=(const tIdentityEEPROM&) = delete;

    // Null unless both were made.
    iHWStorage* storage() const noexcept { return storage_; }

private:
    iEEPROM* eeprom_ = nullptr;
    iHWStorage* storage_ = nullptr;
};

// Sets both attributes when the status holds no error and there is a device.
void publishIdentity(nQVVEK100::iDevice* device, u32 serialNumber, u32 revisionCode, tStatus2& status) noexcept;

}  // namespace nQVKOR100
