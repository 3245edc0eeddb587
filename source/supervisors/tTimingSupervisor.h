// Lets the resource framework change a device's timing for the length of a task and put it back
// afterwards. The supervisor borrows the device's timing primitive from its registry, remembers the
// timing the primitive had, applies the settings' timing on request and restores the remembered one
// on request or on cancel. It owns its copy of the settings; the primitive is its registry entry's.
//
// The framework's task thread sends the controls; the registry's removal notice comes on the thread
// that deletes the device and cancels and releases the supervisor. One mutex keeps them apart, so
// that the notice returns only after a running control has left the primitive.
#pragma once

#include "platform/fenra/iPrimitiveSupervisor.h"
#include "platform/vek/sync.h"
#include "supervisors/tTimingSettings.h"

namespace nQVKOR100 {

class iTimingPrimitive;

class tTimingSupervisor final : public nQVULM100::tBrokerClass<tTimingSupervisor, nQVFENRA100::iPrimitiveSupervisor> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tTimingSupervisor";

    enum tControl : u32 {
        kApply = 1,
        kRestore = 4,
    };

    tTimingSupervisor() noexcept;
    tTimingSupervisor(const tTimingSupervisor& other) noexcept;
    // A primitive still held is not given back: the framework releases before it deletes.
    ~tTimingSupervisor() override;

    void initialize(const nQVFENRA100::iPrimitiveSettings* settings, nQVFENRA100::iRuntimeFacade* facade,
        tStatus2& status) noexcept override;
    void deploy(const nQVFENRA100::iPrimitiveSettings* settings, tStatus2& status) noexcept override;
    void link(nQVFENRA100::iPrimitiveSupervisorMap&, tStatus2&) noexcept override { }
    void reserveResource(tStatus2& status) noexcept override;
    void linkResource(tStatus2&) noexcept override { }
    void unlinkResource(tStatus2&) noexcept override { }
    void releaseResource(tStatus2& status) noexcept override;
    void unlink(tStatus2&) noexcept override { }
    void control(u32 code, nQVFENRA100::iControlParameterBlock* input, nQVFENRA100::iControlParameterBlock* output,
        tStatus2& status) noexcept override;
    void requestCancel(tStatus2&) noexcept override { }
    // Restores the saved timing when a primitive is held, whatever the status holds.
    void commitCancel(tStatus2& status) noexcept override;

    const tTimingSettings& settings() const noexcept { return settings_; }
    const tTimingInfo& savedTiming() const noexcept { return saved_; }
    bool holdsPrimitive() const noexcept { return primitive_ != nullptr; }

protected:
    tTimingSupervisor& operator=(const tTimingSupervisor& other) noexcept;

private:
    void applySettings(const nQVFENRA100::iPrimitiveSettings* settings, tStatus2& status) noexcept;
    // -223100 when no primitive is held.
    bool requirePrimitive(tStatus2& status) const noexcept;

    tTimingSettings settings_;
    tTimingInfo saved_;
    nQVFENRA100::iRuntimeFacade* facade_ = nullptr;
    iTimingPrimitive* primitive_ = nullptr;
    nQVULM100::tGUID heldDevice_;  // whose registry entry the primitive is
    // Set by an apply, refused ones included, and cleared by a clean restore: the release puts the
    // saved timing back while it is set, since the task's timing must not outlive the task.
    u32 changed_ = 0;
    nQVVEK100::iSync* mutex_ = nullptr;  // its own, never copied; taken again by its owner
};

}  // namespace nQVKOR100
