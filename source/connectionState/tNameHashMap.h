// A map from case-insensitive wide name to a value, chained in buckets whose count is always one of
// a fixed list of primes. Its organisation fixes the iteration order (buckets ascending, each chain
// from its head), which is the order of the name maps in the switch-state stream and the order in
// which the route search takes its candidates, so it is part of the stream format:
//   - a new map has 193 buckets; a name lives in bucket caseInsensitiveHash(name) % bucket count;
//   - before an insertion that would make the entries outnumber the buckets, the table grows to the
//     first prime not below the entry count plus one, moving old buckets in ascending order, each
//     chain from its head, every moved entry to the head of its new chain;
//   - a new entry goes to the head of its chain; an equal name already present keeps its entry.
// Allocation failures set the bucket or entry flag and leave the map usable.
#pragma once

#include "lib/utils/tCaseInsensitiveBasicString.h"
#include "platform/vek/memory.h"
#include "platform/vek/tVector.h"

#include <utility>

namespace nQVKOR100 {

inline constexpr u64 kNameMapPrimes[] = {
    53ull,
    97ull,
    193ull,
    389ull,
    769ull,
    1543ull,
    3079ull,
    6151ull,
    12289ull,
    24593ull,
    49157ull,
    98317ull,
    196613ull,
    393241ull,
    786433ull,
    1572869ull,
    3145739ull,
    6291469ull,
    12582917ull,
    25165843ull,
    50331653ull,
    100663319ull,
    201326611ull,
    402653189ull,
    805306457ull,
    1610612741ull,
    3221225473ull,
    4294967291ull,
};
inline constexpr u64 kNameMapInitialBuckets = 193;

template <class V> class tNameHashMap {
    struct tEntry : nQVVEK100::tKernelObject {
        tName name;
        V value;
        tEntry* next;
    };

public:
    class tIterator {
    public:
        tIterator(const tNameHashMap* map, u64 bucket, tEntry* entry) noexcept
            : map_(map), bucket_(bucket), entry_(entry)
        {
        }
        const tName& name() const noexcept { return entry_->name; }
        V& value() const noexcept { return entry_->value; }
        tIterator& operator*() noexcept { return *this; }
        tIterator& operator++() noexcept
        {
            entry_ = entry_->next;
            if (entry_ == nullptr) *this = map_->firstFrom(bucket_ + 1);
            return *this;
        }
        friend bool operator==(const tIterator& a, const tIterator& b) noexcept { return a.entry_ == b.entry_; }

    private:
        const tNameHashMap* map_;
        u64 bucket_;
        tEntry* entry_;
    };

    tNameHashMap() noexcept { buckets_.resize(kNameMapInitialBuckets, nullptr); }
    tNameHashMap(const tNameHashMap& other) noexcept { copyFrom(other); }
    tNameHashMap& operator=(const tNameHashMap& other) noexcept
    {
        if (this != &other) {
            clear();
            copyFrom(other);
        }
        return *this;
    }
    ~tNameHashMap() { clear(); }

    u64 size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }
    u64 bucketCount() const noexcept { return buckets_.size(); }
    bool failed() const noexcept { return buckets_.failed() || entriesFailed_; }
    // For an owner that has reported the failure.
    void clearFailed() noexcept
    {
        buckets_.clearFailed();
        entriesFailed_ = false;
    }

    tIterator begin() const noexcept { return firstFrom(0); }
    tIterator end() const noexcept { return tIterator(this, buckets_.size(), nullptr); }

    V* find(std::u16string_view name) noexcept
    {
        tEntry* entry = findEntry(name);
        return entry == nullptr ? nullptr : &entry->value;
    }
    const V* find(std::u16string_view name) const noexcept { return const_cast<tNameHashMap*>(this)->find(name); }

    // Returns the entry's value: the one already present under an equal name, or the new one. Null
    // when the entry cannot be stored (the entry flag is then set), or when the table could not grow
    // (the bucket flag is then set): stored in a table that has not grown, the entry would leave the
    // map in another order than its size gives.
    V* insert(std::u16string_view name, const V& value) noexcept { return place(name, name, value); }
    // The same, taking the name's own storage rather than a copy of it.
    V* insertTaking(tName&& name, const V& value) noexcept { return place(name.str(), std::move(name), value); }

    bool erase(std::u16string_view name) noexcept
    {
        if (buckets_.empty()) return false;
        for (tEntry** link = &buckets_[bucketOf(name)]; *link != nullptr; link = &(*link)->next) {
            if (!sameName((*link)->name.str(), name)) continue;
            tEntry* gone = *link;
            *link = gone->next;
            delete gone;
            --count_;
            return true;
        }
        return false;
    }

    // Removes every entry; the bucket count stays.
    void clear() noexcept
    {
        for (tEntry*& head : buckets_) {
            while (head != nullptr) delete std::exchange(head, head->next);
        }
        count_ = 0;
    }

private:
    // `key` views `name`, whose storage the entry takes when it is a tName.
    template <class N> V* place(std::u16string_view key, N&& name, const V& value) noexcept
    {
        if (buckets_.empty()) {
            entriesFailed_ = true;
            return nullptr;
        }
        if (count_ + 1 > buckets_.size() && !grow(count_ + 1)) return nullptr;
        if (V* present = find(key)) return present;
        const u64 bucket = bucketOf(key);
        auto* entry = new tEntry{{}, tName(std::forward<N>(name)), value, nullptr};
        if (entry == nullptr || nQVVEK100::allocationFailed(entry->name) || nQVVEK100::allocationFailed(entry->value)) {
            delete entry;
            entriesFailed_ = true;
            return nullptr;
        }
        entry->next = buckets_[bucket];
        buckets_[bucket] = entry;
        ++count_;
        return &entry->value;
    }

    u64 bucketOf(std::u16string_view name) const noexcept
    {
        return nQVCALD100::caseInsensitiveHash(name) % buckets_.size();
    }

    tEntry* findEntry(std::u16string_view name) const noexcept
    {
        if (count_ == 0) return nullptr;  // an empty map, as most MUX lists are, needs no hash
        for (tEntry* entry = buckets_[bucketOf(name)]; entry != nullptr; entry = entry->next)
            if (sameName(entry->name.str(), name)) return entry;
        return nullptr;
    }

    tIterator firstFrom(u64 bucket) const noexcept
    {
        for (; bucket < buckets_.size(); ++bucket)
            if (buckets_[bucket] != nullptr) return tIterator(this, bucket, buckets_[bucket]);
        return end();
    }

    // False when the larger table cannot be allocated; the map then stays as it was.
    bool grow(u64 needed) noexcept
    {
        u64 wanted = buckets_.size();
        for (u64 prime : kNameMapPrimes) {
            if (prime >= needed) {
                wanted = prime;
                break;
            }
        }
        if (wanted <= buckets_.size()) return true;
        nQVVEK100::tVector<tEntry*> grown;
        if (!grown.resize(wanted, nullptr)) {
            buckets_.setFailed();
            return false;
        }
        for (tEntry* head : buckets_) {
            while (head != nullptr) {
                tEntry* moved = std::exchange(head, head->next);
                tEntry*& target = grown[nQVCALD100::caseInsensitiveHash(moved->name.str()) % wanted];
                moved->next = target;
                target = moved;
            }
        }
        buckets_ = std::move(grown);
        return true;
    }

    // The same bucket count and the same chains in the same order; a copy that cannot allocate an
    // entry ends empty with its flag set.
    void copyFrom(const tNameHashMap& other) noexcept
    {
        if (!buckets_.resize(other.buckets_.size(), nullptr)) return;
        for (u64 b = 0; b < other.buckets_.size(); ++b) {
            tEntry** tail = &buckets_[b];
            for (const tEntry* from = other.buckets_[b]; from != nullptr; from = from->next) {
                auto* entry = new tEntry{{}, from->name, from->value, nullptr};
                if (entry == nullptr || nQVVEK100::allocationFailed(entry->name) ||
                    nQVVEK100::allocationFailed(entry->value)) {
                    delete entry;
                    clear();
                    entriesFailed_ = true;
                    return;
                }
                *tail = entry;
                tail = &entry->next;
                ++count_;
            }
        }
    }

    nQVVEK100::tVector<tEntry*> buckets_;
    u64 count_ = 0;
    bool entriesFailed_ = false;
};

}  // namespace nQVKOR100
