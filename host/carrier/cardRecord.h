// A card's identification record as the maker's card programmer writes it into the card's flash:
// a header at half the flash size, and 0x2000 above it a tag area of (tag, value) pairs closed by
// an end tag, with the wrapping sum of the pairs in its first word. Tests change a field to make
// an erased, foreign or damaged record.
#pragma once

#include "host/carrier/tFlashChipModel.h"

#include <utility>
#include <vector>

namespace nQVHost {

struct tCardRecord {
    u32 version = 1;
    u32 oldestVersion = 1;
    u32 headerWord2 = 0;
    u32 powerClass = 1;
    u32 revision = 'C';
    u32 mark = 0xFFFFFFFF;  // the tag area's second word
    std::vector<std::pair<u32, u32>> tags;
    u32 checksumError = 0;  // added to the true sum

    // A well-formed record of the eight tags: times in tenths of a microsecond.
    static tCardRecord wellFormed(u32 vendorId, u32 productId, u32 cardCode = 0x00C0FFEE, u32 closeTenths = 3000,
        u32 openTenths = 1000, u32 highestBank = 3);
};

void writeCardRecord(tFlashChipModel& chip, const tCardRecord& record);

}  // namespace nQVHost
