// The driver of a PXI switch module of the third CA generation. It is a close sibling of the PXI CA2
// driver: the same storage factory, module status core, FIFO primitive, digital ports and routing
// topographies. What the CA3 adds: its own register set and simulated image, a choice between its
// own timing primitive and the CA1/CA2 one (status bits 14 and 15), a preparation of the module at
// bring-up (reset, pulse, start-up command), a 10-bit measured value (control 1044), and a parallel
// flash chip with the firmware image (controls 1033 and 1034) and the insertion-loss table (1045).
//
// The driver owns its register storages, the two register-61 fields, the flash chip (made only for
// a real device) and the insertion-loss data, which is read on the first control 1045 and kept
// until the driver is destroyed. The flash controls take the driver's flash lock, so that two of
// them never interleave on the chip.
#pragma once

#include "hwPrimitives/eeprom/tSST39xx040FlashEEPROM.h"
#include "registers/tPXIHWStorageFactory.h"
#include "registers/tTimingModeBitField.h"
#include "registers/tTriggerLineMaskField.h"
#include "switchDriver/ca3/tInsertionLossData.h"
#include "switchDriver/tDigitalResources.h"
#include "switchDriver/tModuleRegisters.h"
#include "switchDriver/tRegisterBasedSwitchDriver.h"
#include "switchDriver/tRoutingPresence.h"

namespace nQVKOR100 {

// The registers of a CA3 module, in the order they are made.
inline constexpr std::array<tModuleRegisterRow, 23> kCA3Registers = {writeOnly(1), readOnly(2), writeOnly(5),
    writeOnly(42), writeOnly(43), writeOnly(47), writeOnly(32), readOnly(51), writeOnly(25), writeOnly(55),
    readOnly(54), writeOnly(56), writeOnly(57), writeOnly(58), readOnly(59), writeOnly(62),
    tModuleRegisterRow{63, iHWStorage::kReadWrite, iHWStorage::kVolatile}, writeOnly(61), readOnly(64), readOnly(66),
    tModuleRegisterRow{68, iHWStorage::kReadWrite, iHWStorage::kVolatile}, readOnly(11), writeOnly(10)};

class tCA3Driver : public nQVULM100::tBrokerClass<tCA3Driver, tRegisterBasedSwitchDriver> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tCA3Driver";

    tCA3Driver() noexcept = default;
    ~tCA3Driver() override;

    void initialize(const tGUID& guid, u32 deviceID, tStatus2& status) noexcept override;

    void initializeHardware(u32 simulatedFlag, tStatus2& status) noexcept override;
    void releaseHardware(tStatus2& status) noexcept override;
    void createPrimitives(u32 simulatedFlag, tPrimitiveSet& set, u32 creationValue, const tTimingInfo& timing,
        tStatus2& status) noexcept override;
    void destroyPrimitives(tStatus2& status) noexcept override;
    u32 isSimulated(tStatus2& status) noexcept override;
    void setSimulated(u32 simulatedFlag, tStatus2& status) noexcept override;
    void reserveRouting(tStatus2& status) noexcept override;
    u32 getPwrDownLatchRelaysAfterSettling(tStatus2& status) noexcept override;
    void setPwrDownLatchRelaysAfterSettling(u32 value, tStatus2& status) noexcept override;
    void readMeasuredValue(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept override;
    void getInsertionLoss(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept override;
    void writeFlashImage(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept override;
    void dumpFlash(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept override;
    void getArchitectureGeneration(
        iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept override;
    void setArchitectureFlag(u32 value, tStatus2& status) noexcept override;
    u32 getArchitectureFlag(tStatus2& status) noexcept override;

    // Appended: the reset at bring-up and the start-up command, as the sixth and seventh
    // configuration values ask.
    virtual void prepareModule(tStatus2& status) noexcept;
    virtual void resetModule(tStatus2& status) noexcept;

private:
    tHWStorageWithSimulation* reg(u32 number) const noexcept { return registers_[number]; }
    bool requireInitialized(tStatus2& status) const noexcept;
    void releaseFieldsAndFlash() noexcept;
    void seedSimulatedImage(tStatus2& status) noexcept;
    void resetAndWaitReady(tStatus2& status) noexcept;
    void pulseAndWaitIdle(tStatus2& status) noexcept;
    void sendStartupCommand(tStatus2& status) noexcept;
    bool usesCA3Timing(tStatus2& status) noexcept;

    // Flash requests (flashRequests.cpp).
    void programImage(const u8* image, u32 size, u8* readBack, u8* sector, tStatus2& status) noexcept;
    void setImageMark(u8* sector, u32 mark, u32 length, tStatus2& status) noexcept;
    bool acceptsFlashRequest(bool blocksGiven, tStatus2& status) noexcept;

    // The measurement (measurement.cpp).
    bool isMeasuringProduct() const noexcept;
    void waitMeasurementIdle(tStatus2& status) noexcept;
    void waitMeasurementDone(tStatus2& status) noexcept;
    void writeMeasureStart(u32 value, tStatus2& status) noexcept;
    u32 readMeasureDone(tStatus2& status) noexcept;

    tRoutingPresence routing_;
    tDigitalResources digital_;
    tModuleRegisters<kCA3Registers.size()> registers_{kCA3Registers};
    tTriggerLineMaskField* triggerLineMask_ = nullptr;
    tTimingModeBitField* timingMode_ = nullptr;
    iFlashEEPROM* flash_ = nullptr;
    tPXIHWStorageFactory storageFactory_;
    u32 initialized_ = 0;
    tInsertionLossData* insertionLoss_ = nullptr;
    // Held by controls 1033, 1034 and 1045 for their whole run.
    nQVVEK100::iSync* flashLock_ = nullptr;
};

}  // namespace nQVKOR100
