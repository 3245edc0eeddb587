/*
 * Builds a linear-hashing table of names whose bucket-by-bucket order gives each name its index.
 * build() sorts the names, then hashes, looks up and appends each new one, calling split() when a
 * bucket grows too long; order() reads the result. A second build() adds to the same table.
 */
#include "host/topology/tChannelIndexTable.h"

#include "lib/utils/caseFolding.h"

#include <algorithm>

namespace nQVHost {

namespace {
constexpr u32 kMaxBucketLength = 32;
}

tChannelIndexTable::tChannelIndexTable() : buckets_(32), levels_(32, 0) { }

u32 tChannelIndexTable::hash(const tText& name)
{
    u32 h = 5381;
    for (char16_t unit : name) {
        char16_t fold[3];
        nQVCALD100::foldCase(unit, fold);
        h = h * 33 + fold[0];
    }
    return h;
}

u32 tChannelIndexTable::address(u32 h) const
{
    // After the first split bucket 0 has level 1: hash 96 gives 96 % 32 = 0, then 96 % 64 = 32,
    // the bucket that split() appended.
    u32 a = h % modulus_;
    return levels_[a] > tableLevel_ ? h % (2 * modulus_) : a;
}

bool tChannelIndexTable::contains(const tText& name, u32 h) const
{
    for (const tEntry& entry : buckets_[address(h)])
        if (entry.hash == h && nQVCALD100::caseInsensitiveCompare(entry.name, name) == 0) return true;
    return false;
}

void tChannelIndexTable::split()
{
    u32 s = splitPointer_;
    buckets_.emplace_back();
    levels_[s] += 1;
    levels_.push_back(levels_[s]);
    std::vector<tEntry> stay;
    for (tEntry& entry : buckets_[s]) {
        if (address(entry.hash) == s)
            stay.push_back(std::move(entry));
        else
            buckets_.back().push_back(std::move(entry));
    }
    buckets_[s] = std::move(stay);
    // Comes last because address() above needs the old modulus and level to tell which entries
    // stay.
    if (++splitPointer_ == modulus_) {
        tableLevel_ += 1;
        modulus_ *= 2;
        splitPointer_ = 0;
    }
}

void tChannelIndexTable::build(std::vector<tText> names)
{
    std::stable_sort(names.begin(), names.end(),
        [](const tText& a, const tText& b) { return nQVCALD100::caseInsensitiveCompare(a, b) < 0; });
    for (tText& name : names) {
        u32 h = hash(name);
        if (contains(name, h)) continue;
        std::vector<tEntry>& bucket = buckets_[address(h)];
        bucket.push_back({h, std::move(name)});
        // split() may reallocate buckets_, so `bucket` must not be used after it.
        if (bucket.size() > kMaxBucketLength) split();
    }
}

std::vector<tText> tChannelIndexTable::order() const
{
    std::vector<tText> names;
    for (const std::vector<tEntry>& bucket : buckets_)
        for (const tEntry& entry : bucket) names.push_back(entry.name);
    return names;
}

}  // namespace nQVHost
