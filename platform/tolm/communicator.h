// The way to the modules of a chassis: a communicator carries register, module-id and EEPROM
// accesses, each addressed by a six-field address record, to the chassis behind it. The proxy is
// what a module's driver holds; it finds its chassis by the communicator identifier that the
// module's parent device carries.
//
// The helpers read where a module sits from its device: the chassis address and slot are u32
// attributes of the module's device, the communicator identifier a u32 attribute of its parent.
// Test controls, and the chassis as the hardware sees it, are in chassisControl.h.
#pragma once

#include "platform/tesk/tStatus2.h"
#include "platform/vek/deviceTree.h"
#include "platform/vek/memory.h"
#include "platform/vek/sync.h"

namespace nQVTOLM100 {

using nQVTESK100::tStatus2;

struct tAddress {
    enum tKind : u32 {
        kModuleID = 1,
        kRegister = 2,  // registers and EEPROMs
    };

    u32 chassis = 0;
    u32 slot = 0;
    u32 address = 0;  // register number or EEPROM address; 0 for the module id
    u32 kind = kRegister;
    u32 qualifier = 0;
    u32 reserved = 0;
};

struct tCommunicatorIdentifier {
    u32 value = 0;
};

// Device attributes (u32) that tell where a module sits.
inline constexpr u32 kChassisAddressAttribute = 0x20;
inline constexpr u32 kSlotAttribute = 0x21;
inline constexpr u32 kCommunicatorAttribute = 0x22;  // of the module's parent

class iCommunicator {
public:
    // The communicator's lock, taken around work that must not be split; recursive.
    virtual void lock(tStatus2& status) noexcept = 0;
    virtual void unlock(tStatus2& status) noexcept = 0;
    virtual u32 readRegister(const tAddress& address, tStatus2& status) noexcept = 0;
    virtual void writeRegister(const tAddress& address, u32 value, tStatus2& status) noexcept = 0;
    virtual u32 readModuleID(const tAddress& address, tStatus2& status) noexcept = 0;
    virtual void readEEPROM(const tAddress& address, u32 offset, u32 count, u8* bytes, tStatus2& status) noexcept = 0;
    virtual void writeEEPROM(
        const tAddress& address, u32 offset, u32 count, const u8* bytes, tStatus2& status) noexcept = 0;
    virtual void flushBus(tStatus2& status) noexcept = 0;

protected:
    ~iCommunicator() = default;
};

// A communicator that forwards to the chassis of its identifier. Until it is initialised, and
// while its chassis is gone, every access fails with -50004.
class tSafeCommunicatorProxy final : public iCommunicator {
public:
    explicit tSafeCommunicatorProxy(u32 /*safe*/) noexcept { }
    virtual ~tSafeCommunicatorProxy() = default;

    void initialize(const tCommunicatorIdentifier& identifier, tStatus2& status) noexcept;
    bool isInitialized() const noexcept { return initialized_; }
    iCommunicator& communicator() noexcept { return *this; }

    void lock(tStatus2& status) noexcept override;
    void unlock(tStatus2& status) noexcept override;
    u32 readRegister(const tAddress& address, tStatus2& status) noexcept override;
    void writeRegister(const tAddress& address, u32 value, tStatus2& status) noexcept override;
    u32 readModuleID(const tAddress& address, tStatus2& status) noexcept override;
    void readEEPROM(const tAddress& address, u32 offset, u32 count, u8* bytes, tStatus2& status) noexcept override;
    void writeEEPROM(
        const tAddress& address, u32 offset, u32 count, const u8* bytes, tStatus2& status) noexcept override;
    void flushBus(tStatus2& status) noexcept override;

private:
    tCommunicatorIdentifier identifier_;
    bool initialized_ = false;
};

class tHWDriver {
public:
    // The communicator of the chassis that holds the module of `device`.
    static tCommunicatorIdentifier getCommunicatorIdentifierFromParent(
        nQVVEK100::iDevice* device, tStatus2& status) noexcept;
};

// Codes of the interconnect registration.
inline constexpr i32 kStatusAlreadyRegistered = -50110;  // the module is registered already
inline constexpr i32 kStatusNotRegistered = -50111;  // the module was never registered

class tModuleDriver {
public:
    static u32 getChassisAddress(nQVVEK100::iDevice* device, tStatus2& status) noexcept;
    static u32 getSlot(nQVVEK100::iDevice* device, tStatus2& status) noexcept;
    // Puts the module of `device` on the interconnect bus of its chassis, and takes it off again;
    // -50004 when the communicator has no chassis.
    static void registerWithInterconnectBus(
        const tCommunicatorIdentifier& identifier, nQVVEK100::iDevice* device, tStatus2& status) noexcept;
    static void unregisterWithInterconnectBus(
        const tCommunicatorIdentifier& identifier, nQVVEK100::iDevice* device, tStatus2& status) noexcept;
};

}  // namespace nQVTOLM100
