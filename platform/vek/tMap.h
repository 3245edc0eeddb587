// Ordered map and set over the kernel allocator, kept as a sorted array: the driver's ordered
// collections are small (banks of a module, relays of a bank) and mostly filled in key order.
// Insertion keeps an element already present under an equal key. Failures set the
// allocation-failed flag of the underlying array.
#pragma once

#include "platform/vek/tVector.h"

#include <algorithm>
#include <utility>

namespace nQVVEK100 {

template <class K, class V> struct tMapEntry {
    K key;
    V value;
    bool failed() const noexcept { return allocationFailed(key) || allocationFailed(value); }
};

template <class K, class V> class tMap {
public:
    using entry = tMapEntry<K, V>;

    u64 size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    bool failed() const noexcept { return entries_.failed(); }
    void setFailed() noexcept { entries_.setFailed(); }
    void clearFailed() noexcept { entries_.clearFailed(); }
    void clear() noexcept { entries_.clear(); }

    entry* begin() noexcept { return entries_.begin(); }
    entry* end() noexcept { return entries_.end(); }
    const entry* begin() const noexcept { return entries_.begin(); }
    const entry* end() const noexcept { return entries_.end(); }

    V* find(const K& key) noexcept
    {
        entry* at = lowerBound(key);
        return at != end() && !(key < at->key) ? &at->value : nullptr;
    }
    const V* find(const K& key) const noexcept { return const_cast<tMap*>(this)->find(key); }

    // Returns the element under `key`: the one already there, or the new one; null when it cannot
    // be stored.
    V* insert(const K& key, const V& value) noexcept
    {
        entry* at = lowerBound(key);
        if (at != end() && !(key < at->key)) return &at->value;
        u64 index = static_cast<u64>(at - begin());
        if (!entries_.insert(index, entry{key, value})) return nullptr;
        return &entries_[index].value;
    }

    bool erase(const K& key) noexcept
    {
        entry* at = lowerBound(key);
        if (at == end() || key < at->key) return false;
        entries_.erase(static_cast<u64>(at - begin()));
        return true;
    }

private:
    entry* lowerBound(const K& key) noexcept
    {
        return std::lower_bound(begin(), end(), key, [](const entry& e, const K& k) { return e.key < k; });
    }

    tVector<entry> entries_;
};

template <class K> class tSet {
public:
    u64 size() const noexcept { return keys_.size(); }
    bool empty() const noexcept { return keys_.empty(); }
    bool failed() const noexcept { return keys_.failed(); }
    void clearFailed() noexcept { keys_.clearFailed(); }
    void clear() noexcept { keys_.clear(); }
    const K* begin() const noexcept { return keys_.begin(); }
    const K* end() const noexcept { return keys_.end(); }

    bool contains(const K& key) const noexcept { return std::binary_search(begin(), end(), key); }
    bool insert(const K& key) noexcept
    {
        const K* at = std::lower_bound(begin(), end(), key);
        if (at != end() && !(key < *at)) return true;
        return keys_.insert(static_cast<u64>(at - begin()), key);
    }
    bool erase(const K& key) noexcept
    {
        const K* at = std::lower_bound(begin(), end(), key);
        if (at == end() || key < *at) return false;
        keys_.erase(static_cast<u64>(at - begin()));
        return true;
    }

private:
    tVector<K> keys_;
};

}  // namespace nQVVEK100
