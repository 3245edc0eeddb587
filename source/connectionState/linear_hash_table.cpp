/*
 * Stores names with a u32 value each in buckets that are split one at a time, so growing moves
 * entries of one bucket and not the whole table. A lookup hashes the name, address turns the hash
 * into a bucket, and find scans that bucket. buildFrom sorts names and passes them through find
 * and insert, insert calls split when a bucket gets too long, and numberEntries then hands out
 * indices by walking the buckets in order. Those indices match the positions until the next insert
 * or erase.
 */
#include "connectionState/linear_hash_table.h"

#include "connectionState/tSwitchChannels.h"
#include "status/tStatus.h"

#include <algorithm>
#include <utility>

namespace nQVKOR100 {

using nQVVEK100::tVector;

namespace {

// Room for one more element, growing geometrically so that a table of many splits moves its
// bucket list only a logarithmic number of times.
template <class T> bool roomForOne(tVector<T>& vector) noexcept
{
    if (vector.size() < vector.capacity()) return true;
    return vector.reserve(vector.capacity() < 16 ? 16 : 2 * vector.capacity());
}

}  // namespace

linear_hash_table::linear_hash_table() noexcept
{
    // Without memory the table keeps no buckets at all; find, insert and split test for that
    // before they use an address.
    if (!buckets_.resize(kInitialBuckets) || !bucketLevels_.resize(kInitialBuckets, 0)) {
        buckets_.clear();
        bucketLevels_.clear();
        statusCode_ = kStatusOutOfMemory;
    }
}

u32 linear_hash_table::address(u32 hash) const noexcept
{
    // Hash 102 with modulus 32 gives bucket 6. Once bucket 6 has been split in this round its
    // level exceeds the table's, and 102 % 64 gives 38, the bucket which that split added.
    u32 at = hash % modulus_;
    if (bucketLevels_[at] > tableLevel_) at = hash % (2 * modulus_);
    return at;
}

linear_hash_table::tFound linear_hash_table::find(tNameView key) const noexcept
{
    return find(key, nQVCALD100::caseInsensitiveCharHash(key));
}

linear_hash_table::tFound linear_hash_table::find(tNameView key, u32 hash) const noexcept
{
    if (buckets_.empty()) return {false, 0, 0};
    u32 bucket = address(hash);
    const tVector<tEntry>& entries = buckets_[bucket];
    for (u32 position = 0; position < entries.size(); ++position) {
        const tEntry& entry = entries[position];
        if (entry.hash == hash && sameName(entry.key, key)) return {true, bucket, position};
    }
    return {false, bucket, 0};
}

u32& linear_hash_table::insert(tNameView key, u32 bucket) noexcept
{
    if (bucket >= buckets_.size()) return discarded_;
    tEntry entry{nQVCALD100::caseInsensitiveCharHash(key), tName(key), 0};
    if (entry.key.failed() || !buckets_[bucket].pushBack(std::move(entry))) {
        buckets_[bucket].clearFailed();  // the table's own status keeps the failure
        statusCode_ = kStatusOutOfMemory;
        return discarded_;
    }
    // The split can move the new entry or relocate the bucket list, so the entry is looked up
    // again instead of keeping a reference from the pushBack.
    if (buckets_[bucket].size() > kMaxBucketLength) split();
    tFound found = find(key);
    return found.found ? buckets_[found.bucket][found.position].value : discarded_;
}

// Everything that can fail is allocated first, so a split either happens whole or not at all.
void linear_hash_table::split() noexcept
{
    if (buckets_.empty()) return;
    tVector<tEntry> moved;
    if (!roomForOne(buckets_) || !roomForOne(bucketLevels_) || !moved.reserve(buckets_[splitPointer_].size())) {
        buckets_.clearFailed();
        bucketLevels_.clearFailed();
        statusCode_ = kStatusOutOfMemory;
        return;
    }
    // Taken after the reservations, since they may relocate the bucket list.
    tVector<tEntry>& splitting = buckets_[splitPointer_];
    // The level must rise before the loop: address then uses twice the modulus for this bucket, so
    // an entry either stays or goes to splitPointer_ + modulus_. That equals the bucket count so
    // far, which is where the new bucket is appended.
    u32 level = ++bucketLevels_[splitPointer_];
    bucketLevels_.pushBack(level);

    u64 kept = 0;
    // Kept and moved entries both retain their relative order, on which the iteration order and so
    // the channel indices depend.
    for (u64 i = 0; i < splitting.size(); ++i) {
        tEntry& entry = splitting[i];
        if (address(entry.hash) != splitPointer_)
            moved.pushBack(std::move(entry));
        else if (kept++ != i)
            splitting[kept - 1] = std::move(entry);
    }
    splitting.erase(kept, splitting.size());
    buckets_.pushBack(std::move(moved));

    // After 32 splits from modulus 32 there are 64 buckets, all at level 1; the table level
    // becomes 1, the modulus 64, and the next round starts at bucket 0.
    if (++splitPointer_ == modulus_) {
        ++tableLevel_;
        modulus_ *= 2;
        splitPointer_ = 0;
    }
}

linear_hash_table::tIterator linear_hash_table::firstFrom(u32 bucket) const noexcept
{
    for (; bucket < buckets_.size(); ++bucket)
        if (!buckets_[bucket].empty()) return {bucket, 0};
    return end();
}

linear_hash_table::tIterator linear_hash_table::begin() const noexcept { return firstFrom(0); }

linear_hash_table::tIterator linear_hash_table::next(tIterator at) const noexcept
{
    if (at.position + 1 < buckets_[at.bucket].size()) return {at.bucket, at.position + 1};
    return firstFrom(at.bucket + 1);
}

u64 linear_hash_table::size() const noexcept
{
    u64 total = 0;
    for (const tVector<tEntry>& bucket : buckets_) total += bucket.size();
    return total;
}

// Every entry sits in the bucket of its own address and no two are equal there, so removing the
// range in place is removing each of its keys.
void linear_hash_table::erase(tIterator first, tIterator last) noexcept
{
    // The end is exclusive. For end() its bucket equals the bucket count, so the loop bound stops
    // first. Bucket levels and the split pointer stay as they are.
    for (u32 bucket = first.bucket; bucket < buckets_.size() && bucket <= last.bucket; ++bucket) {
        tVector<tEntry>& entries = buckets_[bucket];
        u64 from = bucket == first.bucket ? first.position : 0;
        u64 to = bucket == last.bucket ? last.position : entries.size();
        entries.erase(from, to);
    }
}

bool linear_hash_table::failed() const noexcept { return buckets_.failed() || bucketLevels_.failed(); }

void linear_hash_table::buildFrom(tVector<tBuildKey>& keys, tStatus2& status, u32 line) noexcept
{
    std::ranges::sort(keys, [](const tBuildKey& a, const tBuildKey& b) {
        i32 order = nQVCALD100::caseInsensitiveCompare(a.key->str(), b.key->str());
        return order != 0 ? order < 0 : a.order < b.order;
    });
    for (const tBuildKey& key : keys) {
        tFound found = find(key.key->str());
        // A repeated name adds no entry; its value just goes back to 0.
        if (found.found)
            buckets_[found.bucket][found.position].value = 0;
        else
            insert(key.key->str(), found.bucket);
        if (statusCode_ == kStatusOutOfMemory) {
            setError(status, kStatusOutOfMemory, __builtin_FILE(), line);
            return;
        }
    }
}

void linear_hash_table::build(const tVector<tName>& keys, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tVector<tBuildKey> sorted;
    if (!sorted.reserve(keys.size())) {
        setOutOfMemory(status);
        return;
    }
    // The size before the push is the key's index in the input. The list borrows pointers, so the
    // names must stay in place until buildFrom returns.
    for (const tName& key : keys) sorted.pushBack({&key, sorted.size()});
    buildFrom(sorted, status, __LINE__);
}

void linear_hash_table::build(const tSwitchChannelDataMap& channels, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tVector<tBuildKey> sorted;
    if (!sorted.reserve(channels.map().size())) {
        setOutOfMemory(status);
        return;
    }
    for (auto& entry : channels.map()) sorted.pushBack({&entry.name(), sorted.size()});
    buildFrom(sorted, status, __LINE__);
}

void linear_hash_table::numberEntries(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u32 index = 0;
    for (tIterator it = begin(); it != end(); it = next(it)) at(it).value = index++;
}

}  // namespace nQVKOR100
