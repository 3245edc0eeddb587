// The matrix's name-to-index table: a hash table that grows by linear hashing, one bucket at a time.
// The channel indices are positions in its iteration order after a build from the sorted names, so
// its hash, build order and growth rule are part of the stream format:
//   - 32 buckets, modulus N = 32, table level 0, split pointer 0 at construction;
//   - the address of a key is hash % N, or hash % 2N when its bucket has been split more often than
//     the table level says; the hash is caseInsensitiveCharHash;
//   - a bucket that holds more than 32 entries after an insertion splits the bucket at the split
//     pointer (whichever overflowed); the table never shrinks.
#pragma once

#include "lib/utils/tCaseInsensitiveBasicString.h"
#include "platform/tesk/tStatus2.h"
#include "platform/vek/memory.h"
#include "platform/vek/tVector.h"

namespace nQVKOR100 {

class tSwitchChannelDataMap;

class linear_hash_table : public nQVVEK100::tKernelObject {
public:
    static constexpr u32 kMaxBucketLength = 32;
    static constexpr u32 kInitialBuckets = 32;

    struct tEntry {
        u32 hash;
        tName key;
        u32 value;
        bool failed() const noexcept { return key.failed(); }
    };
    struct tFound {
        bool found;
        u32 bucket;
        u32 position;
    };
    // (bucket, position); end is (bucket count, 0).
    struct tIterator {
        u32 bucket;
        u32 position;
        friend bool operator==(const tIterator&, const tIterator&) noexcept = default;
    };

    linear_hash_table() noexcept;
    virtual ~linear_hash_table() = default;

    tFound find(tNameView key) const noexcept;
    // The same with a hash the caller computed; the matrix uses it for names whose table hash
    // differs from that of an equal name.
    tFound find(tNameView key, u32 hash) const noexcept;
    // Inserts after a find that did not find the key; returns the new entry's value (0).
    u32& insert(tNameView key, u32 bucket) noexcept;
    void split() noexcept;

    tIterator begin() const noexcept;
    tIterator end() const noexcept { return {static_cast<u32>(buckets_.size()), 0}; }
    tIterator next(tIterator at) const noexcept;
    const tEntry& at(tIterator it) const noexcept { return buckets_[it.bucket][it.position]; }
    tEntry& at(tIterator it) noexcept { return buckets_[it.bucket][it.position]; }

    u64 size() const noexcept;
    void erase(tIterator first, tIterator last) noexcept;
    void clear() noexcept { erase(begin(), end()); }

    // Bulk insertion from a list of names, or from the keys of a channel map in map order: the keys
    // are sorted case-insensitively first.
    void build(const nQVVEK100::tVector<tName>& keys, nQVTESK100::tStatus2& status) noexcept;
    void build(const tSwitchChannelDataMap& channels, nQVTESK100::tStatus2& status) noexcept;
    // Values 0, 1, 2 ... in iteration order: the channel indices.
    void numberEntries(nQVTESK100::tStatus2& status) noexcept;

    i32 statusCode() const noexcept { return statusCode_; }
    // True when a copy could not allocate all it copied.
    bool failed() const noexcept;

    u64 bucketCount() const noexcept { return buckets_.size(); }
    u32 modulus() const noexcept { return modulus_; }
    u32 tableLevel() const noexcept { return tableLevel_; }
    u32 splitPointer() const noexcept { return splitPointer_; }

private:
    u32 address(u32 hash) const noexcept;
    tIterator firstFrom(u32 bucket) const noexcept;
    // A key to be built in, with its position in the input, which keeps the first of several names
    // equal under folding in front, whatever the sort does with them.
    struct tBuildKey {
        const tName* key;
        u64 order;
    };
    void buildFrom(nQVVEK100::tVector<tBuildKey>& keys, nQVTESK100::tStatus2& status, u32 line) noexcept;

    nQVVEK100::tVector<nQVVEK100::tVector<tEntry>> buckets_;
    nQVVEK100::tVector<u32> bucketLevels_;
    u32 modulus_ = kInitialBuckets;
    u32 tableLevel_ = 0;
    u32 splitPointer_ = 0;
    i32 statusCode_ = 0;  // -50352 once a bucket or vector could not grow
    u32 discarded_ = 0;  // what insert returns when the entry could not be stored
};

}  // namespace nQVKOR100
