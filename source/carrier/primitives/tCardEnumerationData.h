// A card's identification record, read from the card's flash and checked, turned into its card
// record, and the card's own values that its slot primitive writes into the slot's registers. A
// card whose record is erased, damaged or of a kind not known here is still enumerated, with the
// product id that says so and the card defaults.
//
// The record lies in the upper half of the flash: a header at size / 2, and a tag area 0x2000
// above it of (tag, value) pairs with a checksum. Words are 32 bits, least significant byte first.
// Values persist from one parse to the next: a parse changes a value only when it reads its word.
//
// Each slot primitive embeds one and gives it the carrier capabilities, which it does not own.
#pragma once

#include "carrier/caps/tCapabilities.h"
#include "carrier/primitives/tFlashAccessPrimitive.h"
#include "carrier/utility/tCardInfo.h"

namespace nQVTESSEL100 {

class tCardEnumerationData : public nQVVEK100::tKernelObject {
public:
    static constexpr u32 kHeaderOffsetDivisor = 2;  // the header lies at flash size / 2
    static constexpr u32 kTagAreaOffset = 0x2000;  // above the header
    static constexpr u32 kTagAreaSize = 4096;
    static constexpr u32 kDefaultCloseTime = 350;
    static constexpr u32 kDefaultOpenTime = 100;

    tCardEnumerationData() noexcept = default;
    virtual ~tCardEnumerationData() { capabilities_ = nullptr; }
    tCardEnumerationData(const tCardEnumerationData&) = delete;
    tCardEnumerationData& operator=(const tCardEnumerationData&) = delete;

    // Gives the capabilities: the object is then initialised.
    void initialize(const tCapabilities* capabilities) noexcept { capabilities_ = capabilities; }
    // Back to the constructed values, keeping the capabilities.
    void reset() noexcept { values_ = {}; }

    // Reads the slot's record into `card`: 1 when the card was enumerated, 0 when nothing was done.
    // With readFromHardware the words come from the chip, else from the flash access's caches.
    u32 enumerate(
        u32 slot, u32 readFromHardware, tCardInfo& card, tFlashAccessPrimitive& flash, tStatus2& status) noexcept;
    // The values of a valid record for a simulated card; refused on an object that is valid already.
    u32 setSimulatedDefaults(tStatus2& status) noexcept;

    // -225400 without capabilities, -225405 before a card was enumerated; all ones on an error.
    u32 getCloseTime(tStatus2& status) const noexcept { return value(values_.closeTime, status); }
    u32 getOpenTime(tStatus2& status) const noexcept { return value(values_.openTime, status); }
    u8 getTag28Value(tStatus2& status) const noexcept { return static_cast<u8>(value(values_.tag28, status)); }
    u32 getTag36Value(tStatus2& status) const noexcept { return value(values_.tag36, status); }
    u32 getVendorId(tStatus2& status) const noexcept { return value(values_.vendorId, status); }
    u8 getRevisionLetter(tStatus2& status) const noexcept
    {
        return static_cast<u8>(value(values_.revisionLetter, status));
    }

    // The word at a byte offset of the flash; 0 on an error.
    static u32 readWord(tFlashAccessPrimitive& flash, u32 readFromHardware, u32 offset, tStatus2& status) noexcept;

private:
    struct tValues {
        u32 closeTime = 0xFFFFFFFF;
        u32 openTime = 0xFFFFFFFF;
        u8 tag28 = 0xFF;
        u32 tag36 = 0;
        u32 headerWord2 = 0xFFFFFFFF;
        u32 formatVersion = 0;
        u32 oldestFormatVersion = 0;
        u32 vendorId = 0xFFFFFFFF;
        u32 valid = 0;
        u8 revisionLetter = 0xFF;
    };
    struct tParse;

    u32 value(u32 field, tStatus2& status) const noexcept;
    u32 parseHeader(tParse& parse, tStatus2& status) noexcept;
    void parseTags(tParse& parse, tStatus2& status) noexcept;
    // Applies one record of the tag area; false when the list ends with it.
    bool applyTag(tParse& parse, u32 tag, u32 value) noexcept;
    bool passesCheck(const tParse& parse, u32 count, u32 sum, u32 checksum) const noexcept;
    void reject(tParse& parse, u32 productID, tStatus2& status) noexcept;
    void takeCardDefaults() noexcept;

    const tCapabilities* capabilities_ = nullptr;
    tValues values_;
};

}  // namespace nQVTESSEL100
