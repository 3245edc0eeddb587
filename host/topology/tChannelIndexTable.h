// The channel indices of a device, worked out the way the driver's name table does it, so that a
// test can check the driver against a second reading of the stream format: the names are sorted
// case-insensitively and inserted one by one into a table that grows by linear hashing, and a
// channel's index is its position in the table's iteration order.
//
//   - 32 buckets at first, modulus N = 32, table level 0, split pointer 0;
//   - the hash is 5381, then h * 33 + the first unit of each unit's fold, in 32 bits;
//   - the address is hash % N, or hash % 2N when the bucket has been split more often than the
//     table level;
//   - an insertion that leaves its bucket with more than 32 entries splits the bucket at the split
//     pointer, whichever bucket overflowed.
#pragma once

#include "host/topology/tSwitchStateImage.h"

#include <vector>

namespace nQVHost {

class tChannelIndexTable {
public:
    tChannelIndexTable();

    static u32 hash(const tText& name);

    // Inserts the names in sorted order; a name equal to one already in the table is skipped.
    void build(std::vector<tText> names);
    // The names in index order.
    std::vector<tText> order() const;

    u64 bucketCount() const { return buckets_.size(); }
    u32 modulus() const { return modulus_; }
    u32 tableLevel() const { return tableLevel_; }
    u32 splitPointer() const { return splitPointer_; }

private:
    struct tEntry {
        u32 hash;
        tText name;
    };

    u32 address(u32 hash) const;
    bool contains(const tText& name, u32 hash) const;
    void split();

    std::vector<std::vector<tEntry>> buckets_;
    std::vector<u32> levels_;
    u32 modulus_ = 32;
    u32 tableLevel_ = 0;
    u32 splitPointer_ = 0;
};

}  // namespace nQVHost
