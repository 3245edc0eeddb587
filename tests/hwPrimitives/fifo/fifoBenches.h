// Modules with their FIFO primitives, as their drivers build them: a modelled CA2 or CA3 module and
// a PXIA1 module on the PXI bus, and a CA1 and a VOLXA2 module in a VOLX chassis, each with the register
// storages of its FIFO primitive made through the driver's storage factory, a timing primitive, the
// module status and the FIFO primitive itself. A module made simulated has no device and simulated
// storages, seeded as the drivers seed them. Declare a module after the leak check.
#pragma once

#include "host/models/tChassisModules.h"
#include "host/models/tPXIA1Registers.h"
#include "hwPrimitives/fifo/tCA1And2FIFOPrimitive.h"
#include "hwPrimitives/fifo/tPXIA1FIFOPrimitive.h"
#include "hwPrimitives/fifo/tVOLXA2FIFOPrimitive.h"
#include "hwPrimitives/moduleStatus/tChassisModuleStatus.h"
#include "hwPrimitives/moduleStatus/tCommonCA2AndCA3ModuleStatus.h"
#include "hwPrimitives/moduleStatus/tPXIA1ModuleStatus.h"
#include "hwPrimitives/timing/tTimingPrimitives.h"
#include "tests/support/hardwareBench.h"

#include <memory>
#include <optional>
#include <vector>

namespace nQVTest {

using nQVKOR100::tStatus2;
using nQVKOR100::tTimingInfo;

inline tTimingInfo closeSettling(u32 close)
{
    tTimingInfo timing;
    tStatus2 status;
    timing.setOpenSettlingTime(close, status);
    timing.setCloseSettlingTime(close, status);
    return timing;
}

// The command words of a scan as a FIFO primitive takes them.
inline nQVKOR100::tCommandList listOf(const std::vector<u32>& words)
{
    nQVKOR100::tCommandList list;
    for (u32 word : words) list.pushBack(word);
    return list;
}

template <class T> using tOwned = std::unique_ptr<T, nQVVEK100::tKernelDelete>;

enum class tMode { kReal, kSimulated };

// A CA2 or CA3 module on the PXI bus. The FIFO primitive is the module's until `take` hands it on.
class tCAScanModule {
public:
    tCAScanModule(nQVHost::tCAArchitecture architecture, tMode mode = tMode::kReal)
        : registers(architecture, false), bench_(registers, 32), ca3_(architecture == nQVHost::tCAArchitecture::kCA3)
    {
        using R = nQVHost::tCARegisters;
        tStatus2 status;
        simulated_ = mode == tMode::kSimulated;
        factory.initialize(simulated_ ? 1 : 0, simulated_ ? nullptr : bench_.device(), status);
        control = makeStorage(factory, R::kControl, iHWStorage::kWriteOnly);
        statusRegister = makeStorage(factory, R::kStatus, iHWStorage::kReadOnly);
        fifoData = makeStorage(factory, R::kFIFOData, iHWStorage::kWriteOnly);
        strobe = makeStorage(factory, ca3_ ? R::kCA3Strobe : R::kStrobe, iHWStorage::kWriteOnly);
        sequencerStatus = makeStorage(factory, R::kSequencerStatus, iHWStorage::kReadOnly);
        queue = makeStorage(factory, R::kQueueCount, iHWStorage::kReadOnly);
        fifoReset = makeStorage(factory, R::kFIFOReset, iHWStorage::kWriteOnly);
        arm = makeStorage(factory, R::kArm, iHWStorage::kWriteOnly);
        maskRegister = makeStorage(factory, kMaskRegister, iHWStorage::kWriteOnly);
        refresh = makeStorage(factory, R::kRefresh, iHWStorage::kReadOnly);
        if (simulated_) {
            // As the drivers seed them: the end word, and an idle, live module.
            sequencerStatus->set32(0, 32, 0x2C000000, status);
            statusRegister->set32(0, 32, ca3_ ? 0x040022B0 : 0x22B0, status);
        }
        mask.emplace(maskRegister.get(), status);
        if (ca3_)
            moduleStatus.reset(new nQVKOR100::tCA3ModuleStatus(*statusRegister, *refresh, timing, 1, 1, *queue));
        else
            moduleStatus.reset(new nQVKOR100::tCA2ModuleStatusPXI(*statusRegister, *refresh, timing, 1, 0));
        EXPECT_EQ(status.getCode(), 0) << "making the module";
    }
    // A primitive over the module's storages, with an endpoint when the module has one.
    nQVKOR100::tCA1And2FIFOPrimitive* makePrimitive(
        tStatus2& status, nQVSARP100::tInterconnectBusEndpoint* endpoint = nullptr)
    {
        if (ca3_)
            return new nQVKOR100::tCA3FIFOPrimitive(*moduleStatus, fifoData.get(), control.get(), fifoReset.get(),
                arm.get(), sequencerStatus.get(), strobe.get(), &*mask, endpoint, status);
        return new nQVKOR100::tCA1And2FIFOPrimitive(*moduleStatus, fifoData.get(), control.get(), fifoReset.get(),
            arm.get(), sequencerStatus.get(), strobe.get(), &*mask, endpoint, status);
    }
    nQVVEK100::iDevice* device() { return bench_.device(); }
    nQVHost::tCASequencer& sequencer() { return registers.sequencer(); }

    static constexpr u32 kMaskRegister = 61;

    nQVHost::tCARegisters registers;

private:
    tPXIBench bench_;
    bool ca3_;
    bool simulated_ = false;

public:
    nQVKOR100::tPXIHWStorageFactory factory;
    tStoragePtr control, statusRegister, fifoData, strobe, sequencerStatus, queue, fifoReset, arm, maskRegister,
        refresh;
    nQVKOR100::tPassiveTimingPrimitive timing{closeSettling(200)};
    std::optional<nQVKOR100::tTriggerLineMaskField> mask;
    tOwned<nQVKOR100::tModuleStatus> moduleStatus;
};

// A PXIA1 module on the PXI bus, with 16-bit registers at byte offsets.
class tPXIA1ScanModule {
public:
    explicit tPXIA1ScanModule(tMode mode = tMode::kReal) : bench_(registers, 16)
    {
        using R = nQVHost::tPXIA1Registers;
        tStatus2 status;
        bool simulated = mode == tMode::kSimulated;
        factory.initialize(simulated ? 1 : 0, simulated ? nullptr : bench_.device(), status);
        fifoData = makeStorage(factory, R::kFIFOData, iHWStorage::kWriteOnly, 16);
        control = makeStorage(factory, R::kControl, iHWStorage::kReadWrite, 16);
        statusRegister = makeStorage(factory, R::kStatus, iHWStorage::kReadOnly, 16);
        trigger = makeStorage(factory, R::kTrigger, iHWStorage::kWriteOnly, 16);
        if (simulated) statusRegister->set32(0, 16, R::kIdle, status);
        moduleStatus.reset(new nQVKOR100::tPXIA1ModuleStatus(*statusRegister, timing));
        EXPECT_EQ(status.getCode(), 0) << "making the module";
    }
    // The bus in front of the module, with its fault switches.
    nQVHost::tPXIModuleModel& bus() { return bench_.model; }
    nQVKOR100::tPXIA1FIFOPrimitive* makePrimitive(
        tStatus2& status, const nQVKOR100::iTriggerWaitSkip* routing = nullptr)
    {
        return new nQVKOR100::tPXIA1FIFOPrimitive(
            *moduleStatus, routing, fifoData.get(), control.get(), statusRegister.get(), trigger.get(), status);
    }

    nQVHost::tPXIA1Registers registers;

private:
    tPXIBench bench_;

public:
    nQVKOR100::tPXIHWStorageFactory factory;
    tStoragePtr fifoData, control, statusRegister, trigger;
    nQVKOR100::tPassiveTimingPrimitive timing{closeSettling(200)};
    tOwned<nQVKOR100::tModuleStatus> moduleStatus;
};

// A CA1 module in slot 4 of a modelled VOLX chassis, with the storages of the CA1 driver: the FIFO
// primitive over registers 5, 1, 56, 57, 51 and 47, a trigger-line mask field without a register,
// and register 47 shared with the routing register of its routable resource (auxiliary register
// 52). The FIFO primitive is the module's until `makePrimitive` hands it on.
class tCA1ScanModule {
public:
    explicit tCA1ScanModule(const nQVULM100::tGUID& guid)
        : registers(nQVHost::tCAArchitecture::kCA1, false), bench_(registers), guid_(guid)
    {
        using R = nQVHost::tCARegisters;
        tStatus2 status;
        factory.initialize(0, bench_.device(), status);
        control = makeStorage(factory, R::kControl, iHWStorage::kWriteOnly);
        control->set32(3, 5, 18, status);  // as the CA1 driver seeds it; it reaches the module with the start
        statusRegister = makeStorage(factory, R::kStatus, iHWStorage::kReadOnly);
        fifoData = makeStorage(factory, R::kFIFOData, iHWStorage::kWriteOnly);
        strobe = makeStorage(factory, R::kStrobe, iHWStorage::kWriteOnly);
        sequencerStatus = makeStorage(factory, R::kSequencerStatus, iHWStorage::kReadOnly);
        auxiliary = makeStorage(factory, kAuxiliaryRegister, iHWStorage::kWriteOnly);
        fifoReset = makeStorage(factory, R::kFIFOReset, iHWStorage::kWriteOnly);
        arm = makeStorage(factory, R::kArm, iHWStorage::kWriteOnly);
        mask.emplace(nullptr, status);
        moduleStatus.reset(
            new nQVKOR100::tCA1ModuleStatus(statusRegister.get(), timing, tVOLXBench::kModuleID, &factory, &guid_));
        EXPECT_EQ(status.getCode(), 0) << "making the module";
    }
    nQVKOR100::tCA1And2FIFOPrimitive* makePrimitive(
        tStatus2& status, nQVSARP100::tInterconnectBusEndpoint* endpoint = nullptr)
    {
        return new nQVKOR100::tCA1And2FIFOPrimitive(*moduleStatus, fifoData.get(), control.get(), fifoReset.get(),
            arm.get(), sequencerStatus.get(), strobe.get(), &*mask, endpoint, status);
    }
    nQVVEK100::iDevice* device() { return bench_.device(); }
    nQVHost::tVOLXChassisModel& chassis() { return bench_.chassis; }
    nQVHost::tCASequencer& sequencer() { return registers.sequencer(); }

    static constexpr u32 kAuxiliaryRegister = 52;

    nQVHost::tCARegisters registers;

private:
    tVOLXBench bench_;
    nQVULM100::tGUID guid_;

public:
    nQVKOR100::tVOLXHWStorageFactory factory;
    tStoragePtr control, statusRegister, fifoData, strobe, sequencerStatus, auxiliary, fifoReset, arm;
    nQVKOR100::tPassiveTimingPrimitive timing{closeSettling(200)};
    std::optional<nQVKOR100::tTriggerLineMaskField> mask;
    tOwned<nQVKOR100::tModuleStatus> moduleStatus;
};

// A VOLXA2 module in slot 4 of a modelled VOLX chassis.
class tVOLXA2ScanModule {
public:
    explicit tVOLXA2ScanModule(const nQVULM100::tGUID& guid, tTimingInfo settling = closeSettling(200))
        : bench_(registers), guid_(guid), timing(settling)
    {
        using R = nQVHost::tVOLXA2Registers;
        tStatus2 status;
        factory.initialize(0, bench_.device(), status);
        r1 = makeStorage(factory, R::kBank4, iHWStorage::kWriteOnly);
        statusRegister = makeStorage(factory, R::kStatus, iHWStorage::kReadOnly);
        r2 = makeStorage(factory, R::kSelectData, iHWStorage::kWriteOnly);
        r4 = makeStorage(factory, R::kBanks5And6, iHWStorage::kWriteOnly);
        r3 = makeStorage(factory, R::kBank7, iHWStorage::kWriteOnly);
        moduleStatus.reset(
            new nQVKOR100::tVOLXA2ModuleStatus(statusRegister.get(), timing, tVOLXBench::kModuleID, &factory, &guid_));
        EXPECT_EQ(status.getCode(), 0) << "making the module";
    }
    nQVKOR100::tVOLXA2FIFOPrimitive* makePrimitive(nQVKOR100::iCommand* command, tStatus2& status)
    {
        return new nQVKOR100::tVOLXA2FIFOPrimitive(
            *moduleStatus, r1.get(), r2.get(), r3.get(), r4.get(), guid_, command, status);
    }

    nQVHost::tVOLXA2Registers registers;

private:
    tVOLXBench bench_;
    nQVULM100::tGUID guid_;

public:
    nQVKOR100::tVOLXHWStorageFactory factory;
    tStoragePtr r1, statusRegister, r2, r3, r4;
    nQVKOR100::tPassiveTimingPrimitive timing;
    tOwned<nQVKOR100::tModuleStatus> moduleStatus;
};

}  // namespace nQVTest
