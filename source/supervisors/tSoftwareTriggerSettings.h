// The settings that the resource framework hands to a software-trigger supervisor: groups of FIFO
// supervisors, by their runtime primitive ids, that one software trigger reaches in turn, and a
// status that user mode carries along. Settings that travel with an error make their own reading
// fail with it.
#pragma once

#include "platform/fenra/iPrimitiveSupervisor.h"
#include "platform/vek/tVector.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

using tPrimitiveIDGroup = nQVVEK100::tVector<u32>;
using tPrimitiveIDGroups = nQVVEK100::tVector<tPrimitiveIDGroup>;

class tSoftwareTriggerSettings final
    : public nQVULM100::tBrokerClass<tSoftwareTriggerSettings, nQVFENRA100::tPrimitiveSettings> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tSoftwareTriggerSettings";

    tSoftwareTriggerSettings() noexcept = default;
    // Copy the framework's part and the groups; the stored status is merged by the first-error rule.
    tSoftwareTriggerSettings(const tSoftwareTriggerSettings& other) noexcept;
    tSoftwareTriggerSettings& operator=(const tSoftwareTriggerSettings& other) noexcept;
    ~tSoftwareTriggerSettings() override = default;

    const tPrimitiveIDGroups& getPrimitivesToTrigger(tStatus2&) const noexcept { return groups_; }
    void setPrimitivesToTrigger(const tPrimitiveIDGroups& groups, tStatus2& status) noexcept;
    const tStatus2& getStatus() const noexcept { return status_; }
    void clearStatus(tStatus2& status) noexcept;

    nQVULM100::iCloneable* clone(i32& status) const noexcept override;
    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept override;
    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept override;

    bool failed() const noexcept { return groups_.failed(); }

private:
    void mergeStatus(const tStatus2& other) noexcept;

    tPrimitiveIDGroups groups_;
    tStatus2 status_;
};

}  // namespace nQVKOR100
