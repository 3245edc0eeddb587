/*
 * Opens the identity storage of a module and copies identity values into device attributes, doing
 * nothing when the status already holds an error.
 */
#include "switchDriver/moduleAttributes.h"

namespace nQVKOR100 {

tIdentityEEPROM::tIdentityEEPROM(iHWStorageFactory& factory, u32 type, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    eeprom_ = factory.createEEPROM(type, kIdentityEEPROMAddress, status);
    if (eeprom_ != nullptr) storage_ = eeprom_->getHWStoragePtr(status);
    // Only a null pointer that came without an error gets this code; an earlier error is kept.
    if (storage_ == nullptr && status.isNotFatal()) setError(status, kStatusInvalidArgument);
}

void publishIdentity(nQVVEK100::iDevice* device, u32 serialNumber, u32 revisionCode, tStatus2& status) noexcept
{
    if (status.isFatal() || device == nullptr) return;
    device->setU32Attribute(kSerialNumberAttribute, serialNumber, status);
    device->setU32Attribute(kRevisionCodeAttribute, revisionCode, status);
}

}  // namespace nQVKOR100
