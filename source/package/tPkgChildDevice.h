// A child device of the package wrapper: the object in the extension of a device object that the
// wrapper creates below a platform device, one per slot. The wrapper acts as its bus driver and
// answers every IRP for it: PnP and power under the child's mutex, device control under its remove
// lock through the creator's I/O callback.
//
// The child belongs to its list while it is linked; the list unlinks it when the system is to let
// it go. It is deleted when its remove arrives after it was unlinked, or at once when the system
// never learnt of it. Before it is deleted, every running device control has finished.
#pragma once

#include "package/iPkgChildList.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/system.h"
#include "platform/vek/devices.h"

namespace nQVKOR100 {

class tPkgChildList;

class tPkgChildDevice final : public nQVVEK100::iDeviceExtension {
public:
    enum class tPnpState : u32 {
        kNotStarted = 0,  // new, or removed while still present
        kStarted = 1,
        kStopPending = 2,
        kStopped = 3,
        kRemovePending = 4,
        kSurpriseRemoved = 5,
        kDeleted = 6,
    };

    // Checks and copies the identity: -50005 for a bad hardware-ID length, -50352 for a failed copy.
    tPkgChildDevice(tPkgChildList* list, nKernel::tDeviceObject* device, std::span<const tPkgText> hardwareIds,
        tPkgText description, u64 key, u32 unique, u32 busNumber, u32 slot, const nKernel::tGuid& busType,
        iPkgChildIoCallback* callback, tStatus2& status) noexcept;
    ~tPkgChildDevice() override;
    tPkgChildDevice(const tPkgChildDevice&) = delete;
    tPkgChildDevice& operator=(const tPkgChildDevice&) = delete;

    nKernel::tDeviceObject* lowerDevice() noexcept override { return nullptr; }
    nKernel::tDeviceObject* physicalDevice() noexcept override { return device_; }
    u32 isWrapperChild() noexcept override { return 1; }

    nKernel::tNtStatus pnp(nKernel::tIrp* irp) noexcept;
    nKernel::tNtStatus power(nKernel::tIrp* irp) noexcept;
    nKernel::tNtStatus deviceControl(nKernel::tIrp* irp) noexcept;

    // Waits for running device controls, then frees the child with its device object.
    void destroy() noexcept;

private:
    friend class tPkgChildList;
    using tLink = nKernel::tOwnedListEntry<tPkgChildDevice>;

    static constexpr u32 kMaxIdLength = 201;
    static constexpr u32 kMaxIdsLength = 1024;

    void copyIdentity(std::span<const tPkgText> hardwareIds, tPkgText description, tStatus2& status) noexcept;
    nKernel::tNtStatus queryCapabilities(nKernel::tDeviceCapabilities* capabilities) noexcept;
    nKernel::tNtStatus queryId(nKernel::tIrp* irp) noexcept;
    nKernel::tNtStatus queryText(nKernel::tIrp* irp) noexcept;
    nKernel::tNtStatus queryRelations(nKernel::tIrp* irp) noexcept;
    nKernel::tNtStatus queryBusInformation(nKernel::tIrp* irp) noexcept;
    void enter(tPnpState state) noexcept;
    // Sets the event of a waiting removeChild; the event is its caller's and is not touched again.
    void signalRemoval() noexcept;
    // Waits for running device controls and refuses all later ones.
    void drain() noexcept;

    u32 devicePowerState_ = nKernel::kPowerD3;
    u32 systemPowerState_ = nKernel::kSystemWorking;
    tLink link_{};
    tPkgChildList* owner_;
    u8 present_ = 1;
    tPnpState pnpState_ = tPnpState::kNotStarted;
    tPnpState previousPnpState_ = tPnpState::kNotStarted;
    nKernel::tKernelMutex mutex_;
    nKernel::tEvent* removalEvent_ = nullptr;
    nKernel::tRemoveLock removeLock_;
    iPkgChildIoCallback* callback_;
    char16_t* hardwareIds_ = nullptr;
    u32 hardwareIdsLength_ = 0;
    u32 deviceIdLength_ = 0;
    char16_t* description_ = nullptr;
    u32 descriptionLength_ = 0;
    nKernel::tDeviceObject* device_;
    u32 busNumber_;
    u64 key_;
    u8 unique_;
    nKernel::tGuid busType_;
    u32 slot_;
    // Whether a bus-relations answer has named the child: only then does the system send it a remove.
    bool reported_ = false;
    bool drained_ = false;
};

}  // namespace nQVKOR100
