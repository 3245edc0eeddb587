// The EEPROM of a chassis module, reached through the chassis library's EEPROM and its byte
// storage. The storage caches the contents; every read takes them afresh from the module.
#pragma once

#include "platform/tolm/register.h"
#include "registers/iEEPROM.h"

namespace nQVKOR100 {

class tVOLXEEPROM final : public iEEPROM {
public:
    tVOLXEEPROM(tType type, u32 chassisType, u32 options, const nQVTOLM100::tAddress& address,
        nQVTOLM100::iCommunicator& communicator, tStatus2& status) noexcept
        : eeprom_(chassisType, options, address, communicator, status), type_(type)
    {
    }

    void blockRead(u32 offset, u32 count, u8* buffer, tStatus2& status) noexcept override;
    void blockWrite(u32 offset, u32 count, const u8* data, tStatus2& status) noexcept override;
    void startSerialOp(tStatus2&) noexcept override { }
    void endSerialOp(tStatus2&) noexcept override { }
    tType getType(tStatus2&) noexcept override { return type_; }
    nQVTOLM100::iHWStorage* getHWStoragePtr(tStatus2&) noexcept override { return eeprom_.getStorage(); }

private:
    nQVTOLM100::tEEPROM eeprom_;
    tType type_;
};

}  // namespace nQVKOR100
