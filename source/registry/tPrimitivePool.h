// A registry of one kind of device object, keyed by the GUID of the driver that registered it.
//
// A driver hands each of its primitives and its switch state to the registry of its kind; from then
// on the registry owns the object, and removing the entry deletes it. Everyone else finds the
// object by the driver GUID, borrows it and gives it back. An entry is lent to one borrower at a
// time; a second borrower is refused at once with -200022 and never waits.
//
// The registry's lock guards the table: every lookup, the choice of a slot and the growth of the
// table happen under it, since another device may grow (and so free) the table at any moment. An
// entry's own lock guards its taken state and its holder. A removed entry is destroyed after the
// registry lock is released, because its holder's notice gives the object back through `release`.
#pragma once

#include "platform/fenra/iRuntimeFacade.h"
#include "platform/ulm/tGUID.h"
#include "platform/vek/memory.h"
#include "platform/vek/sync.h"
#include "status/raisers.h"

namespace nQVKOR100 {

using nQVFENRA100::iRuntimeFacade;

// One registered object with the GUID of its owner.
template <class T> class tPrimitivePoolEntry : public nQVVEK100::tKernelObject {
public:
    tPrimitivePoolEntry(const tGUID& owner, T* primitive, tStatus2& status) noexcept
        : primitive_(primitive), owner_(owner)
    {
        if (status.isNotFatal()) lock_ = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, status);
    }

    // Tells a borrower that gave a holder, then deletes the object.
    virtual ~tPrimitivePoolEntry()
    {
        iRuntimeFacade* holder = nullptr;
        T* primitive = nullptr;
        {
            tStatus2 own;
            nQVVEK100::tSyncGuard guard(lock_, own);
            if (state_ == kTaken) holder = holder_;
            state_ = kFree;
            primitive = primitive_;
            primitive_ = nullptr;
            holder_ = nullptr;
            owner_ = tGUID();
        }
        if (holder != nullptr) {
            tStatus2 notice;
            holder->primitiveRemoved(notice);
        }
        delete primitive;
        nQVVEK100::syncClose(lock_);
    }
    tPrimitivePoolEntry(const tPrimitivePoolEntry&) = delete;
    tPrimitivePoolEntry& operator=(const tPrimitivePoolEntry&) = delete;

    // The object, now taken for the holder; null when the entry is taken already (-200022) or holds
    // no object.
    T* acquire(iRuntimeFacade* holder, tStatus2& status) noexcept
    {
        if (status.isFatal()) return nullptr;
        bool taken = false;
        T* primitive = nullptr;
        {
            nQVVEK100::tSyncGuard guard(lock_, status);
            if (status.isFatal()) return nullptr;
            taken = state_ == kTaken;
            if (!taken) {
                state_ = kTaken;
                holder_ = holder;
                primitive = primitive_;
            }
        }
        if (taken) setErrorWithGUID(status, kStatusEntryHeld, owner_);
        return primitive;
    }

    // Frees the entry; an entry that is not taken stays as it is.
    void giveBack() noexcept
    {
        tStatus2 own;
        nQVVEK100::tSyncGuard guard(lock_, own);
        if (state_ != kTaken) return;
        state_ = kFree;
        holder_ = nullptr;
    }

    const tGUID& owner() const noexcept { return owner_; }
    T* primitive() const noexcept { return primitive_; }
    bool isTaken() const noexcept { return state_ == kTaken; }
    iRuntimeFacade* holder() const noexcept { return holder_; }

private:
    static constexpr u32 kFree = 0;
    static constexpr u32 kTaken = 1;

    T* primitive_;
    u32 state_ = kFree;
    nQVVEK100::iSync* lock_ = nullptr;
    iRuntimeFacade* holder_ = nullptr;
    tGUID owner_;
};

template <class T> class tPrimitivePool : public nQVVEK100::tKernelObject {
public:
    using tEntry = tPrimitivePoolEntry<T>;

    // Without a lock (opening it failed) the registry takes no entries.
    tPrimitivePool() noexcept
    {
        tStatus2 own;
        lock_ = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, own);
    }
    // Entries still in the table are not deleted.
    virtual ~tPrimitivePool()
    {
        nQVVEK100::syncClose(lock_);
        nQVVEK100::_memDelete(table_);
        lock_ = nullptr;
        table_ = nullptr;
        capacity_ = 0;
        growStep_ = kGrowStep;
        nextFree_ = 0;
    }
    tPrimitivePool(const tPrimitivePool&) = delete;
    tPrimitivePool& operator=(const tPrimitivePool&) = delete;

    // Stores the entry, which the registry owns from then on; after an error it stays the caller's.
    void add(tEntry* entry, tStatus2& status) noexcept
    {
        if (status.isFatal()) return;
        if (lock_ == nullptr) {
            setError(status, kStatusRegistryWithoutLock);
            return;
        }
        nQVVEK100::tSyncGuard guard(lock_, status);
        if (status.isFatal()) return;
        u32 slot = nextFree_ < capacity_ && table_[nextFree_] == nullptr ? nextFree_ : firstFreeSlot();
        if (slot == capacity_ && !grow()) {
            setOutOfMemory(status);
            return;
        }
        table_[slot] = entry;
        nextFree_ = slot + 1;
    }

    // Deletes the owner's entry in the lowest slot, if there is one.
    void remove(const tGUID& owner) noexcept
    {
        tEntry* removed = nullptr;
        {
            tLock lock(lock_);
            u32 slot = slotOf(owner);
            if (slot == capacity_) return;
            removed = table_[slot];
            table_[slot] = nullptr;
            nextFree_ = slot;
        }
        delete removed;
    }

    // The slot of the owner's entry, or the capacity with -223106 when there is none.
    u32 find(const tGUID& owner, tStatus2& status) noexcept
    {
        if (status.isFatal()) return capacity_;
        tLock lock(lock_);
        return found(slotOf(owner), owner, status);
    }

    // The owner's object, borrowed for the holder; null on any failure and for an entry without one.
    T* get(const tGUID& owner, iRuntimeFacade* holder, tStatus2& status) noexcept
    {
        if (status.isFatal()) return nullptr;
        tLock lock(lock_);
        u32 slot = found(slotOf(owner), owner, status);
        return slot == capacity_ ? nullptr : table_[slot]->acquire(holder, status);
    }

    // Gives back a borrowed object. Borrowers call it on a fresh status, so that it also runs after
    // their own operation failed.
    void release(const tGUID& owner, T* primitive, tStatus2& status) noexcept
    {
        if (primitive == nullptr || status.isFatal()) return;
        tLock lock(lock_);
        u32 slot = found(slotOf(owner), owner, status);
        if (slot == capacity_) return;
        if (table_[slot]->primitive() != primitive) {
            setError(status, kStatusNotHeld);
            return;
        }
        table_[slot]->giveBack();
    }

    // The owner's object without borrowing it, for a reader that knows nobody changes it; null, and
    // no code, when the owner has no entry.
    T* peek(const tGUID& owner) noexcept
    {
        tLock lock(lock_);
        u32 slot = slotOf(owner);
        return slot == capacity_ ? nullptr : table_[slot]->primitive();
    }

    u32 capacity() const noexcept { return capacity_; }
    // The entry in a slot below the capacity, or null; for inspection.
    const tEntry* entryAt(u32 slot) const noexcept { return slot < capacity_ ? table_[slot] : nullptr; }

private:
    static constexpr u32 kGrowStep = 10;

    // The registry lock, when the registry has one: without it no entry was ever stored.
    class tLock {
    public:
        explicit tLock(nQVVEK100::iSync* sync) noexcept : guard_(sync, own_) { }

    private:
        tStatus2 own_;
        nQVVEK100::tSyncGuard guard_;
    };

    u32 slotOf(const tGUID& owner) const noexcept
    {
        for (u32 slot = 0; slot < capacity_; ++slot)
            if (table_[slot] != nullptr && table_[slot]->owner() == owner) return slot;
        return capacity_;
    }
    u32 found(u32 slot, const tGUID& owner, tStatus2& status) const noexcept
    {
        if (slot == capacity_) setErrorWithGUID(status, kStatusNoEntry, owner);
        return slot;
    }
    u32 firstFreeSlot() const noexcept
    {
        for (u32 slot = 0; slot < capacity_; ++slot)
            if (table_[slot] == nullptr) return slot;
        return capacity_;
    }
    bool grow() noexcept
    {
        u64 grown = u64{capacity_} + growStep_;
        auto** table = static_cast<tEntry**>(nQVVEK100::_memNewUsingKernel(grown * sizeof(tEntry*)));
        if (table == nullptr) return false;
        for (u64 slot = 0; slot < grown; ++slot) table[slot] = slot < capacity_ ? table_[slot] : nullptr;
        nQVVEK100::_memDelete(table_);
        table_ = table;
        capacity_ = static_cast<u32>(grown);
        return true;
    }

    tEntry** table_ = nullptr;
    u32 capacity_ = 0;
    u32 growStep_ = kGrowStep;
    u32 nextFree_ = 0;
    nQVVEK100::iSync* lock_ = nullptr;
};

}  // namespace nQVKOR100
