// The list of child devices of one started platform device, and the registry of all such lists.
//
// A list lives from its parent's PnP start to its PnP remove. Locks are taken in this order: the
// registry's fast mutex alone; a list's fast mutex; a child's mutex. Nothing waits for the system
// while holding one of them.
#pragma once

#include "package/iPkgChildList.h"
#include "package/tPkgChildDevice.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/system.h"

namespace nQVKOR100 {

class tPkgChildList final : public iPkgChildList {
public:
    // The registry starts empty when the platform sets the wrapper's load state.
    static void initializeRegistry() noexcept;
    // A new list for the parent, registered under it; null when the pool has no room.
    static tPkgChildList* create(nKernel::tDeviceObject* parent) noexcept;
    static tPkgChildList* find(nKernel::tDeviceObject* parent) noexcept;
    // Unregisters and frees the list.
    static void destroy(tPkgChildList* list) noexcept;

    static void operator delete(void* block) noexcept;

    nKernel::tDeviceObject* createChild(std::span<const tPkgText> hardwareIds, tPkgText description, u32 key,
        u32 unique, u32 slot, iPkgChildIoCallback* callback, tStatus2& status) noexcept override;
    nKernel::tDeviceObject* createChild(std::span<const tPkgText> hardwareIds, tPkgText description, u64 key,
        u32 unique, u32 slot, iPkgChildIoCallback* callback, tStatus2& status) noexcept override;
    void removeChild(u32 slot) noexcept override;
    void invalidateRelations() noexcept override;
    void setBusInfo(const nKernel::tGuid& busType, u32 busNumber) noexcept override;

    // The parent's bus relations: the objects the IRP carries, then every present child.
    nKernel::tNtStatus buildRelations(nKernel::tIrp* irp) noexcept;
    // The parent is going away: every child is unlinked, and those the system will send nothing
    // more are deleted.
    void removeAllChildren(bool surprise) noexcept;

    nKernel::tDeviceObject* lowerDevice() const noexcept { return lower_; }

private:
    using tLink = nKernel::tOwnedListEntry<tPkgChildList>;

    explicit tPkgChildList(nKernel::tDeviceObject* parent) noexcept;
    ~tPkgChildList() override = default;

    bool hasPresentChild(u64 key) noexcept;
    tPkgChildDevice* presentChildInSlot(u32 slot) noexcept;
    // Takes a child off the list; its caller holds the list's mutex.
    void unlink(tPkgChildDevice* child) noexcept;
    static void destroyAll(nKernel::tListEntry& children) noexcept;

    nKernel::tDeviceObject* parent_;
    nKernel::tDeviceObject* physical_;
    nKernel::tDeviceObject* lower_;
    tLink link_{};
    nKernel::tListEntry children_{};
    nKernel::tFastMutex lock_;
    u32 count_ = 0;
    u32 busNumber_ = 0;
    nKernel::tGuid busType_{};
    u8 removing_ = 0;
};

}  // namespace nQVKOR100
