/*
 * Turns one flash block into per-path loss tables and answers lookups from them by linear
 * interpolation. The constructor reads the block, decodes the header, checks that the described
 * table fits, then stores the values path by path, all under one status. Only a run without a
 * fatal status marks the data valid, so a table stored halfway is never served. Lookups afterwards
 * use memory alone.
 */
#include "switchDriver/ca3/tInsertionLossData.h"

#include <array>
#include <span>

namespace nQVKOR100 {
namespace {

// The block's header, big-endian u32 each, then the values path after path.
enum : u32 {
    kFirstHeaderAt = 0,
    kSecondHeaderAt = 4,
    kReferenceAt = 8,
    kStartAt = 12,
    kStopAt = 16,
    kStepAt = 20,
    kPathCountAt = 24,
    kValuesAt = 28,
};
constexpr u32 kStartScale = 100;
constexpr u32 kStopScale = 100;
constexpr u32 kStepScale = 1000;
// Bit 9 is the sign of a 10-bit two's complement number: 0x3FF is extended to 0xFFFF, while 0x1FF
// stays as it is.
constexpr u32 kReferenceSignBit = 1u << 9;
constexpr u32 kReferenceExtension = 0xFC00;

struct tProductPaths {
    std::array<u32, 2> products;
    std::array<tNameView, 8> paths;
    // The number of names in use; the last row fills seven of the eight places, and pathsOf
    // returns only those.
    u32 pathCount;
};

// The order of the names is the order of the value runs in flash, so reordering them would attach
// losses to the wrong paths. A row with a single product repeats its number.
constexpr tProductPaths kPathsByProduct[] = {
    {{30138, 30139},
        {u"ch0A->comA", u"ch1A->comA", u"ch2A->comA", u"ch3A->comA", u"ch0B->comB", u"ch1B->comB", u"ch2B->comB",
            u"ch3B->comB"},
        8},
    {{30301, 30302},
        {u"ch0A->com0", u"ch0B->com0", u"ch1A->com1", u"ch1B->com1", u"ch2A->com2", u"ch2B->com2", u"ch3A->com3",
            u"ch3B->com3"},
        8},
    {{30303, 30304},
        {u"ch0->com", u"ch1->com", u"ch2->com", u"ch3->com", u"ch4->com", u"ch5->com", u"ch6->com", u"ch7->com"}, 8},
    {{30283, 30283},
        {u"comA->sumAB", u"comB->sumAB", u"comA->ch1A", u"comB->ch1B", u"comA->ch0A", u"comB->ch0B", u"comA->comB"}, 7},
};

// The path names of a product in table order; empty for a product without any.
std::span<const tNameView> pathsOf(u32 productID) noexcept
{
    for (const tProductPaths& entry : kPathsByProduct)
        if (entry.products[0] == productID || entry.products[1] == productID)
            return {entry.paths.data(), entry.pathCount};
    return {};
}

u32 bigEndianAt(const u8* block, u32 offset) noexcept
{
    // The bytes are widened to u32 before shifting, since a set top bit would not fit a signed
    // int. The caller keeps offset + 3 inside the block.
    return u32{block[offset]} << 24 | u32{block[offset + 1]} << 16 | u32{block[offset + 2]} << 8 | block[offset + 3];
}

}  // namespace

u32 interpolateLoss(u32 x0, u32 y0, u32 x1, u32 y1, u32 x) noexcept
{
    if (x1 == x0) return y0;
    // t = floor((x - x0) * 2^64 / (x1 - x0)), by long division in 32-bit digits: every partial
    // dividend stays below 2^64 because the remainder is below the 32-bit divisor.
    u64 divisor = u64{x1} - x0;
    u64 high = (u64{x - x0} << 32) / divisor;
    // The second digit comes from the remainder of the first. Halfway between the points, high is
    // 2^31 and low is 0, so the fraction is 2^63.
    u64 low = (((u64{x - x0} << 32) % divisor) << 32) / divisor;
    u64 fraction = high << 32 | low;
    u64 difference = y1 > y0 ? u64{y1} - y0 : u64{y0} - y1;
    unsigned __int128 product = static_cast<unsigned __int128>(difference) * fraction;
    auto whole = static_cast<u64>(product >> 64);
    if (y1 > y0) return static_cast<u32>(y0 + whole);
    // A falling line drops one more when a fraction is left. Halfway from 10 to 5, whole is 2 and
    // the result is 7; halfway from 5 to 10 also gives 7.
    bool partial = static_cast<u64>(product) != 0;
    return static_cast<u32>(y0 - whole - (partial ? 1 : 0));
}

tInsertionLossData::tInsertionLossData(u32 productID, iFlashEEPROM& flash, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    nQVVEK100::tVector<u8> block;
    if (!block.resize(kBlockSize, 0xFF)) {
        setOutOfMemory(status);
        return;
    }
    flash.read(kBlockAddress, kBlockSize, block.data(), status);
    decodeHeader(block.data(), status);
    if (!tableFits(status)) return;
    storeValues(productID, block.data(), status);
    if (status.isNotFatal()) valid_ = 1;
}

void tInsertionLossData::decodeHeader(const u8* block, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    firstHeader_ = bigEndianAt(block, kFirstHeaderAt);
    secondHeader_ = bigEndianAt(block, kSecondHeaderAt);
    reference_ = bigEndianAt(block, kReferenceAt);
    if ((reference_ & kReferenceSignBit) != 0) reference_ |= kReferenceExtension;
    // Integer division drops the remainder, and a raw step below 1000 becomes 0, which tableFits
    // rejects.
    start_ = bigEndianAt(block, kStartAt) / kStartScale;
    stop_ = bigEndianAt(block, kStopAt) / kStopScale;
    step_ = bigEndianAt(block, kStepAt) / kStepScale;
    pathCount_ = bigEndianAt(block, kPathCountAt);
}

// A blank or damaged header would divide by zero or point past the block.
bool tInsertionLossData::tableFits(tStatus2& status) const noexcept
{
    if (status.isFatal()) return false;
    // The order matters: pointCount() divides by step_ and subtracts start_ from stop_ unsigned.
    // The block holds (4096 - 28) / 4 = 1017 values, so eight paths may have up to 127 points
    // each. A block of only 0xFF bytes fails on its huge path count.
    bool fits = step_ != 0 && stop_ >= start_ && u64{pathCount_} * pointCount() <= (kBlockSize - kValuesAt) / 4;
    if (!fits) setError(status, kStatusInvalidArgument);
    return fits;
}

void tInsertionLossData::storeValues(u32 productID, const u8* block, tStatus2& status) noexcept
{
    std::span<const tNameView> paths = pathsOf(productID);
    // The counts must agree because names and value runs are paired by position alone.
    if (paths.empty() || pathCount_ != paths.size()) return setError(status, kStatusInvalidArgument);
    u64 points = pointCount();
    for (u32 p = 0; p < paths.size() && status.isNotFatal(); ++p) {
        nQVVEK100::tVector<u32> values;
        if (!values.reserve(points)) return setOutOfMemory(status);
        // Runs follow each other without gaps: with 10 points per path, point 2 of path 1 lies at
        // 28 + 4 * 12 = 76.
        for (u64 i = 0; i < points; ++i)
            values.pushBack(bigEndianAt(block, static_cast<u32>(kValuesAt + 4 * (p * points + i))));
        // A name already present keeps its first values.
        if (valuesByPath_.insert(tName(paths[p]), values) == nullptr) return setOutOfMemory(status);
        if (failedToGrow(valuesByPath_, status)) return;
    }
}

u32 tInsertionLossData::getInsertionLoss(tNameView path, u32 frequency, tStatus2& status) const noexcept
{
    if (status.isFatal()) return kNoLoss;
    // The validity test also protects the modulo below, as step_ can be 0 in rejected data.
    if (!isValid() || frequency > stop_ || frequency < start_) {
        setError(status, kStatusInvalidArgument);
        return kNoLoss;
    }
    // Rounds down to a table point: with start 10 and step 5, frequency 18 gives x0 = 15 and i =
    // 1.
    u32 x0 = frequency - (frequency - start_) % step_;
    u32 i = (x0 - start_) / step_;
    tName name(path);
    if (failedToGrow(name, status)) return kNoLoss;
    const nQVVEK100::tVector<u32>* values = valuesByPath_.find(name);
    if (values == nullptr) {
        setError(status, kStatusInvalidArgument);
        return kNoLoss;
    }
    u32 y0 = (*values)[i];
    // Past the last point the loss stays flat. With start 10, stop 22 and step 5 the points are
    // 10, 15 and 20, so 22 gets the value at 20.
    u32 y1 = i + 1 < values->size() ? (*values)[i + 1] : y0;
    return interpolateLoss(x0, y0, x0 + step_, y1, frequency);
}

}  // namespace nQVKOR100
