#include "carrier/primitives/tCardEnumerationData.h"

#include "carrier/utility/makerIdentity.h"

namespace nQVTESSEL100 {

using namespace nQVKOR100;

namespace {

constexpr u32 kEndTag = 0xFFFFFFFF;
constexpr u32 kTagAreaMark = 0xFFFFFFFF;  // the tag area's second word
constexpr u32 kFirstRecord = 8;  // after the checksum and the mark
constexpr u32 kLastRecordBefore = 4092;  // a record starts below this offset in the tag area
constexpr u32 kFirstNewerFormat = 2;  // a record whose versions both reach this is of a newer format
constexpr u32 kTimeDivisor = 10;  // the tags hold the slot hardware's tenths
constexpr u32 kExpectedRecords = 8;

namespace nTag {
constexpr u32 kCloseTime = 4, kOpenTime = 8, kVendorId = 16, kProductId = 20, kCardCode = 24, kByte28 = 28,
              kOption = 32, kWord36 = 36;
}  // namespace nTag

namespace nHeader {
constexpr u32 kVersion = 0, kOldestVersion = 4, kWord2 = 8, kPowerClass = 12, kRevision = 16;
}  // namespace nHeader

bool isUnknownChip(const tStatus2& status) noexcept
{
    return status.getCode() == kStatusFlashManufacturer || status.getCode() == kStatusFlashDevice;
}

}  // namespace

struct tCardEnumerationData::tParse {
    u32 slot;
    u32 fromHardware;
    tFlashAccessPrimitive& flash;
    tCardInfo card;

    u32 word(u32 offset, tStatus2& status) const noexcept { return readWord(flash, fromHardware, offset, status); }
};

u32 tCardEnumerationData::readWord(
    tFlashAccessPrimitive& flash, u32 readFromHardware, u32 offset, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    tByteVector bytes;
    if (readFromHardware != 0)
        flash.read(offset, 4, bytes, status);
    else
        flash.get(offset, 4, bytes, status);
    if (status.isFatal() || bytes.size() != 4) return 0;
    return u32{bytes[0]} | u32{bytes[1]} << 8 | u32{bytes[2]} << 16 | u32{bytes[3]} << 24;
}

u32 tCardEnumerationData::value(u32 field, tStatus2& status) const noexcept
{
    if (status.isFatal()) return 0xFFFFFFFF;
    if (capabilities_ == nullptr) {
        setError(status, kStatusCarrierRefused);
        return 0xFFFFFFFF;
    }
    if (values_.valid == 0) {
        setError(status, kStatusCardNotEnumerated);
        return 0xFFFFFFFF;
    }
    return field;
}

void tCardEnumerationData::takeCardDefaults() noexcept
{
    values_.closeTime = kDefaultCloseTime;
    values_.openTime = kDefaultOpenTime;
    values_.tag36 = 0;
    values_.vendorId = kMakerPCIVendorID;
    values_.tag28 = 0xFF;
}

void tCardEnumerationData::reject(tParse& parse, u32 productID, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    parse.card.present = 1;
    parse.card.simulated = 0;
    parse.card.slot = parse.slot;
    parse.card.powerClass = kNoPowerClass;
    parse.card.productID = productID;
    values_.headerWord2 = 0;
    values_.revisionLetter = 0xFF;
    takeCardDefaults();
}

u32 tCardEnumerationData::enumerate(
    u32 slot, u32 readFromHardware, tCardInfo& card, tFlashAccessPrimitive& flash, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    if (capabilities_ == nullptr) {
        setError(status, kStatusCarrierRefused);
        return 0;
    }
    tParse parse{slot, readFromHardware, flash, {}};
    parse.card.slot = slot;
    if (flash.isInitialized() == 0) {
        setError(status, kStatusInvalidArgument);
        return 0;
    }
    if (flash.isPresent(status) == 0) {
        if (status.isNotFatal()) setError(status, kStatusCarrierRefused);
        return 0;
    }
    if (parseHeader(parse, status) == 1 && status.isNotFatal()) parseTags(parse, status);
    if (status.isFatal()) return 0;
    parse.card.simulated = 0;
    parse.card.enumerated = 1;
    parse.card.present = 1;
    card = parse.card;
    values_.valid = 1;
    return 1;
}

u32 tCardEnumerationData::parseHeader(tParse& parse, tStatus2& status) noexcept
{
    tStatus2 sizeStatus;
    u32 size = parse.flash.size(sizeStatus);
    if (sizeStatus.isFatal()) {
        // A chip of another kind holds no record that could be read; any other failure is an error.
        if (isUnknownChip(sizeStatus))
            reject(parse, kUnidentifiedProductID, status);
        else
            status.merge(sizeStatus);
        return 0;
    }
    u32 base = size / kHeaderOffsetDivisor;
    u32 version = parse.word(base + nHeader::kVersion, status);
    u32 oldest = parse.word(base + nHeader::kOldestVersion, status);
    if (status.isFatal()) return 0;
    values_.formatVersion = version;
    values_.oldestFormatVersion = oldest;
    if (version < oldest) {
        reject(parse, kUnidentifiedProductID, status);
        return 0;
    }
    if (version >= kFirstNewerFormat && oldest >= kFirstNewerFormat) {
        reject(parse, kUnsupportedProductID, status);
        return 0;
    }
    u32 word2 = parse.word(base + nHeader::kWord2, status);
    u32 powerClass = parse.word(base + nHeader::kPowerClass, status);
    if (status.isFatal()) return 0;
    values_.headerWord2 = word2;
    if (!capabilities_->hasPowerClass(powerClass)) {
        reject(parse, kUnsupportedProductID, status);
        return 0;
    }
    parse.card.powerClass = static_cast<i32>(powerClass);
    u32 revision = parse.word(base + nHeader::kRevision, status);
    if (status.isFatal()) return 0;
    if (revision >= 'A' && revision <= 'Z') {
        values_.revisionLetter = static_cast<u8>(revision);
        return 1;
    }
    reject(parse, kUnidentifiedProductID, status);
    return 0;
}

void tCardEnumerationData::parseTags(tParse& parse, tStatus2& status) noexcept
{
    u32 start = parse.flash.size(status) / kHeaderOffsetDivisor + kTagAreaOffset;
    u32 checksum = parse.word(start, status);
    u32 mark = parse.word(start + 4, status);
    if (status.isFatal()) return;
    // A tag area of another layout: the card keeps what its header gave, with the default relay
    // times, so that its thread's waits stay bounded.
    if (mark != kTagAreaMark) {
        values_.closeTime = kDefaultCloseTime;
        values_.openTime = kDefaultOpenTime;
        return;
    }
    u32 sum = 0;
    u32 count = 0;
    for (u32 offset = start + kFirstRecord; offset < start + kLastRecordBefore && status.isNotFatal(); offset += 8) {
        u32 tag = parse.word(offset, status);
        if (status.isFatal() || tag == kEndTag) break;
        u32 value = parse.word(offset + 4, status);
        if (status.isFatal()) break;
        sum += tag + value;
        ++count;
        if (!applyTag(parse, tag, value)) break;
    }
    if (status.isFatal()) return;
    if (passesCheck(parse, count, sum, checksum)) {
        parse.card.enumerated = 1;
        parse.card.present = 1;
        parse.card.simulated = 0;
    } else {
        reject(parse, kUnidentifiedProductID, status);
    }
}

bool tCardEnumerationData::applyTag(tParse& parse, u32 tag, u32 value) noexcept
{
    switch (tag) {
    case nTag::kCloseTime: values_.closeTime = value / kTimeDivisor; return true;
    case nTag::kOpenTime: values_.openTime = value / kTimeDivisor; return true;
    case nTag::kVendorId: values_.vendorId = value; return true;
    case nTag::kProductId: parse.card.productID = value; return true;
    case nTag::kCardCode: parse.card.cardCode = value; return true;
    case nTag::kByte28: values_.tag28 = static_cast<u8>(value); return value <= 0xFF;
    case nTag::kOption:
        if (value > 1) return false;
        parse.card.optionFlag = value;
        return true;
    case nTag::kWord36: values_.tag36 = value; return true;
    default: return false;
    }
}

bool tCardEnumerationData::passesCheck(const tParse& parse, u32 count, u32 sum, u32 checksum) const noexcept
{
    const tCardInfo& card = parse.card;
    return values_.closeTime != 0xFFFFFFFF && values_.openTime != 0xFFFFFFFF && card.productID != kNoProductID &&
        card.cardCode != 0xFFFFFFFF && values_.vendorId == kMakerPCIVendorID && values_.tag36 != 0xFFFFFFFF &&
        values_.headerWord2 != 0xFFFFFFFF && card.powerClass != kNoPowerClass && values_.revisionLetter != 0xFF &&
        count == kExpectedRecords && sum == checksum;
}

u32 tCardEnumerationData::setSimulatedDefaults(tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    if (capabilities_ == nullptr || values_.valid != 0) {
        setError(status, kStatusCarrierRefused);
        return 0;
    }
    values_.headerWord2 = 0;
    values_.revisionLetter = 'A';
    takeCardDefaults();
    values_.valid = 1;
    return 1;
}

}  // namespace nQVTESSEL100
