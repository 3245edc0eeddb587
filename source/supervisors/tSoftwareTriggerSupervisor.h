// Fans one software trigger out to several running scans. Its settings name groups of FIFO
// supervisors by their runtime primitive ids; linking resolves the ids through the framework's map,
// and each fire request triggers every supervisor of the current group, then moves on to the next
// group, cycling through them. It owns a clone of its settings; the FIFO supervisors are the
// framework's.
#pragma once

#include "platform/fenra/iPrimitiveSupervisor.h"
#include "platform/vek/tMap.h"
#include "supervisors/tSoftwareTriggerSettings.h"

namespace nQVKOR100 {

class tFIFOSupervisor;

class tSoftwareTriggerSupervisor final
    : public nQVULM100::tBrokerClass<tSoftwareTriggerSupervisor, nQVFENRA100::iPrimitiveSupervisor> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tSoftwareTriggerSupervisor";

    enum tControl : u32 {
        kFire = 0x100,
    };

    tSoftwareTriggerSupervisor() noexcept = default;
    ~tSoftwareTriggerSupervisor() override;
    tSoftwareTriggerSupervisor(const tSoftwareTriggerSupervisor&) = delete;
    tSoftwareTriggerSupervisor& operator=(const tSoftwareTriggerSupervisor&) = delete;

    void initialize(const nQVFENRA100::iPrimitiveSettings* settings, nQVFENRA100::iRuntimeFacade* facade,
        tStatus2& status) noexcept override;
    void deploy(const nQVFENRA100::iPrimitiveSettings* settings, tStatus2& status) noexcept override;
    // Resolves every id of every group; a refused id leaves no supervisor linked.
    void link(nQVFENRA100::iPrimitiveSupervisorMap& map, tStatus2& status) noexcept override;
    void reserveResource(tStatus2&) noexcept override { }
    void linkResource(tStatus2&) noexcept override { }
    void unlinkResource(tStatus2&) noexcept override { }
    void releaseResource(tStatus2&) noexcept override { }
    void unlink(tStatus2& status) noexcept override;
    void control(u32 code, nQVFENRA100::iControlParameterBlock* input, nQVFENRA100::iControlParameterBlock* output,
        tStatus2& status) noexcept override;
    void requestCancel(tStatus2& status) noexcept override;
    void commitCancel(tStatus2&) noexcept override { }

    u64 linkedCount() const noexcept { return linked_.size(); }

private:
    void takeSettings(const nQVFENRA100::iPrimitiveSettings* settings, tStatus2& status) noexcept;
    void dropSettings(tStatus2& status) noexcept;
    void fire(tStatus2& status) noexcept;

    tSoftwareTriggerSettings* settings_ = nullptr;
    nQVVEK100::tMap<u32, tFIFOSupervisor*> linked_;
    nQVFENRA100::iRuntimeFacade* facade_ = nullptr;
    u64 group_ = 0;
};

}  // namespace nQVKOR100
