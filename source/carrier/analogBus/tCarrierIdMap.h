// A map from carrier id to a value, chained in buckets. Its organisation fixes the order in which
// a pool's carriers are listed, merged and reported to user mode:
//   - a new map has 193 buckets; an id lives in bucket id % bucket count;
//   - before an insertion that would make the entries outnumber the buckets, the table grows to the
//     next size of the series below, moving old buckets in ascending order, each chain from its
//     head, every moved entry to the head of its new chain;
//   - a new entry goes to the head of its chain.
// So with fewer than 194 entries the map is walked in ascending order of id % 193. Allocation
// failures set the map's flag and leave it as it was.
#pragma once

#include "platform/vek/memory.h"
#include "platform/vek/tVector.h"

#include <utility>

namespace nQVTESSEL100 {

// Enough for every u16 carrier id.
inline constexpr u64 kCarrierIdMapSizes[] = {193, 389, 769, 1543, 3079, 6151, 12289, 24593, 49157, 98317};

template <class V> class tCarrierIdMap {
    struct tEntry : nQVVEK100::tKernelObject {
        u16 id;
        V value;
        tEntry* next;
    };

public:
    tCarrierIdMap() noexcept { buckets_.resize(kCarrierIdMapSizes[0], nullptr); }
    ~tCarrierIdMap() { clear(); }
    tCarrierIdMap(const tCarrierIdMap&) = delete;
    tCarrierIdMap& operator=(const tCarrierIdMap&) = delete;

    u64 size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }
    u64 bucketCount() const noexcept { return buckets_.size(); }
    // The bucket table could not be allocated at construction: the map holds nothing.
    bool failed() const noexcept { return buckets_.empty(); }

    V* find(u16 id) noexcept
    {
        for (tEntry* entry = head(id); entry != nullptr; entry = entry->next)
            if (entry->id == id) return &entry->value;
        return nullptr;
    }

    // The new entry's value; null when the id is present already or the entry cannot be stored.
    V* insert(u16 id, const V& value) noexcept
    {
        if (buckets_.empty() || find(id) != nullptr) return nullptr;
        if (count_ + 1 > buckets_.size() && !grow(count_ + 1)) return nullptr;
        auto* entry = new tEntry{{}, id, value, nullptr};
        if (entry == nullptr) return nullptr;
        tEntry*& first = buckets_[id % buckets_.size()];
        entry->next = first;
        first = entry;
        ++count_;
        return &entry->value;
    }

    bool erase(u16 id) noexcept
    {
        if (buckets_.empty()) return false;
        for (tEntry** link = &buckets_[id % buckets_.size()]; *link != nullptr; link = &(*link)->next) {
            if ((*link)->id != id) continue;
            delete std::exchange(*link, (*link)->next);
            --count_;
            return true;
        }
        return false;
    }

    void clear() noexcept
    {
        for (tEntry*& first : buckets_)
            while (first != nullptr) delete std::exchange(first, first->next);
        count_ = 0;
    }

    // Calls visit(id, value) in the map's order until it returns false. The visit must not change
    // the map.
    template <class F> void forEach(F&& visit) noexcept
    {
        for (tEntry* first : buckets_)
            for (tEntry* entry = first; entry != nullptr; entry = entry->next)
                if (!visit(entry->id, entry->value)) return;
    }

private:
    tEntry* head(u16 id) const noexcept { return buckets_.empty() ? nullptr : buckets_[id % buckets_.size()]; }

    bool grow(u64 needed) noexcept
    {
        u64 wanted = buckets_.size();
        for (u64 size : kCarrierIdMapSizes) {
            if (size >= needed) {
                wanted = size;
                break;
            }
        }
        if (wanted <= buckets_.size()) return true;
        nQVVEK100::tVector<tEntry*> grown;
        if (!grown.resize(wanted, nullptr)) return false;
        for (tEntry* first : buckets_) {
            while (first != nullptr) {
                tEntry* moved = std::exchange(first, first->next);
                tEntry*& target = grown[moved->id % wanted];
                moved->next = target;
                target = moved;
            }
        }
        buckets_ = std::move(grown);
        return true;
    }

    nQVVEK100::tVector<tEntry*> buckets_;
    u64 count_ = 0;
};

}  // namespace nQVTESSEL100
