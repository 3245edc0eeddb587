/*
 * Builds a default record and lays one into a chip model with whole-word puts, summing the pairs
 * as it goes, so the checksum goes in only after the last pair.
 */
#include "host/carrier/cardRecord.h"

namespace nQVHost {

tCardRecord tCardRecord::wellFormed(
    u32 vendorId, u32 productId, u32 cardCode, u32 closeTenths, u32 openTenths, u32 highestBank)
{
    tCardRecord record;
    record.tags = {{4, closeTenths}, {8, openTenths}, {16, vendorId}, {20, productId}, {24, cardCode},
        {28, highestBank}, {32, 1}, {36, 0x11}};
    return record;
}

void writeCardRecord(tFlashChipModel& chip, const tCardRecord& record)
{
    const u32 header = tFlashChipModel::kSize / 2;
    const u32 tags = header + 0x2000;
    chip.putWord(header, record.version);
    chip.putWord(header + 4, record.oldestVersion);
    chip.putWord(header + 8, record.headerWord2);
    chip.putWord(header + 12, record.powerClass);
    chip.putWord(header + 16, record.revision);
    u32 sum = 0;
    u32 at = tags + 8;
    for (const auto& [tag, value] : record.tags) {
        chip.putWord(at, tag);
        chip.putWord(at + 4, value);
        sum += tag + value;
        at += 8;
    }
    chip.putWord(at, 0xFFFFFFFF);
    // The end tag and the mark stay out of the sum. With eight pairs the end tag lands at tags +
    // 72.
    chip.putWord(tags, sum + record.checksumError);
    chip.putWord(tags + 4, record.mark);
}

}  // namespace nQVHost
