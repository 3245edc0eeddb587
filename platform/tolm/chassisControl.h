// Test controls of the chassis library: a chassis as the hardware sees the communicator's accesses.
// Never included by the driver.
#pragma once

#include "platform/tolm/communicator.h"

namespace nQVTOLM100::nTest {

// The hardware behind a communicator. A method gives 0 when the access went through, or the code
// of the fault the chassis signals.
class iChassisModel {
public:
    virtual ~iChassisModel() = default;
    virtual i32 readRegister(const tAddress& address, u32& value) = 0;
    virtual i32 writeRegister(const tAddress& address, u32 value) = 0;
    virtual i32 readModuleID(const tAddress& address, u32& id) = 0;
    virtual i32 readEEPROM(const tAddress& address, u32 offset, u8& byte) = 0;
    virtual i32 writeEEPROM(const tAddress& address, u32 offset, u8 byte) = 0;
    virtual void flushBus() { }
};

// Puts a chassis behind the identifier; null takes it away. The model must outlive its place.
void attachChassis(u32 identifier, iChassisModel* model) noexcept;
// Times the communicator's lock of the identifier was taken and is still held.
u32 communicatorLockDepth(u32 identifier) noexcept;
// Modules registered with the interconnect bus behind the identifier.
u32 interconnectRegistrations(u32 identifier) noexcept;
// The next registration with an interconnect bus fails with the code (0 takes it back).
void failNextRegistration(i32 code) noexcept;

}  // namespace nQVTOLM100::nTest
