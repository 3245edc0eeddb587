// Identification records as card programmers leave them, good and bad, read through a slot's
// flash: the card record and card values each one gives.
#include "carrier/primitives/tCardEnumerationData.h"
#include "tests/carrier/primitives/carrierRig.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using namespace nQVTESSEL100;
using nQVHost::tCardRecord;
using nQVTest::tCarrierRig;

// Writes card records into the flash chip model of slot 2 and checks what tCardEnumerationData
// makes of them. The table test starts from a good record, spoils it in one way, starts the rig
// without activation and then enumerates through the slot's flash access. The card record comes
// back in a tCardInfo, while the relay times are asked of the data object afterwards. The
// remaining tests separate a bad record, which still enumerates, from a failed read, which does
// not, and cover calls made before initialisation or twice.
constexpr u32 kSlot = 2;
constexpr u32 kProduct = 0x7301;

tCardRecord good() { return tCardRecord::wellFormed(kMakerPCIVendorID, kProduct); }

// A row that leaves out cardCode expects the code the record carries. That is so even for some
// unidentified cards: with a wrong checksum or vendor id the product is lost but the card code is
// still reported.
struct tOutcome {
    u32 productID;
    i32 powerClass;
    u32 closeTime, openTime;
    u32 cardCode = 0x00C0FFEE;
};

TEST(CardEnumeration, EachRecordGivesItsCardAndValues)
{
    constexpr u32 kNone = 0xFFFFFFFF;
    // What a card falls back to when its record is not accepted: close time 350 and open time 100,
    // where the well-formed record gives 300 and 100.
    const tOutcome kDefaults{kUnsupportedProductID, kNoPowerClass, 350, 100, kNone};
    struct tCase {
        const char* name;
        std::function<void(nQVHost::tFlashChipModel&)> write;
        tOutcome outcome;
    };
    // The returned closure holds its own copy of the change, so it outlives the argument, and
    // builds a new good record on each call.
    auto with = [](std::function<void(tCardRecord&)> change) {
        return [change](nQVHost::tFlashChipModel& chip) {
            tCardRecord record = good();
            change(record);
            nQVHost::writeCardRecord(chip, record);
        };
    };
    const tCase cases[] = {
        {"well formed", with([](tCardRecord&) {}), {kProduct, 1, 300, 100}},
        {"erased: a newer format", [](nQVHost::tFlashChipModel&) {}, {kUnsupportedProductID, -1, 350, 100, kNone}},
        {"zeros: power class 0",
            [](nQVHost::tFlashChipModel& chip) { std::fill(chip.memory().begin(), chip.memory().end(), 0); },
            {kUnsupportedProductID, -1, 350, 100, kNone}},
        {"unreadable by this version", with([](tCardRecord& r) { r.oldestVersion = 3; }),
            {kUnidentifiedProductID, -1, 350, 100, kNone}},
        {"unknown power class", with([](tCardRecord& r) { r.powerClass = 4; }), kDefaults},
        {"revision not a letter", with([](tCardRecord& r) { r.revision = '1'; }),
            {kUnidentifiedProductID, -1, 350, 100, kNone}},
        {"checksum one off", with([](tCardRecord& r) { r.checksumError = 1; }), {kUnidentifiedProductID, -1, 350, 100}},
        {"another maker's vendor id", with([](tCardRecord& r) { r.tags[2].second = kMakerPCIVendorID + 1; }),
            {kUnidentifiedProductID, -1, 350, 100}},
        {"a ninth record", with([](tCardRecord& r) {
             // The extra entry costs the card its product id and power class, and the times fall
             // back to 350 and 100.
             r.tags.push_back({36, 5});
         }),
            {kUnidentifiedProductID, -1, 350, 100}},
        {"an unknown tag ends the list", with([](tCardRecord& r) {
             // Placed behind the first entry, which is the close time. The expected close time is
             // nevertheless the default 350 and not the record's 300, so an entry read before the
             // unknown tag does not count either.
             r.tags.insert(r.tags.begin() + 1, {12, 0});
         }),
            {kUnidentifiedProductID, -1, 350, 100, kNone}},
        {"a close time in tenths is cut", with([](tCardRecord& r) { r.tags[0].second = 3505; }),
            {kProduct, 1, 350, 100}},
        // Another layout of the tag area: the header holds, the times are the card defaults.
        {"another tag area", with([](tCardRecord& r) { r.mark = 0; }), {kNone, 1, 350, 100, kNone}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so that neither the chip's contents nor the status carries
        // over.
        tCarrierRig rig;
        c.write(rig.model().chip(kSlot));
        // Without activation the rig leaves the cards unidentified, and the enumeration below is
        // the first to read the record.
        rig.start(false);
        tCardEnumerationData data;
        data.initialize(&rig.capabilities);
        tCardInfo card;
        // A bad record is no error: the call still returns 1 with status 0, and the fault shows in
        // the product id, power class and times.
        EXPECT_EQ(data.enumerate(kSlot, 1, card, rig.flash(kSlot), rig.status), 1u);
        EXPECT_EQ(rig.status.getCode(), 0);
        EXPECT_EQ(card.slot, kSlot);
        EXPECT_EQ(card.productID, c.outcome.productID);
        EXPECT_EQ(card.powerClass, c.outcome.powerClass);
        EXPECT_EQ(card.cardCode, c.outcome.cardCode);
        EXPECT_EQ(card.enumerated, 1u);
        EXPECT_EQ(card.present, 1u);
        EXPECT_EQ(data.getCloseTime(rig.status), c.outcome.closeTime);
        EXPECT_EQ(data.getOpenTime(rig.status), c.outcome.openTime);
    }
}

TEST(CardEnumeration, AWellFormedRecordGivesEveryValue)
{
    tCarrierRig rig;
    nQVHost::writeCardRecord(rig.model().chip(kSlot), good());
    rig.start(false);
    tCardEnumerationData data;
    data.initialize(&rig.capabilities);
    tCardInfo card;
    data.enumerate(kSlot, 0, card, rig.flash(kSlot), rig.status);
    EXPECT_EQ(card.optionFlag, 1u);
    EXPECT_EQ(data.getVendorId(rig.status), kMakerPCIVendorID);
    EXPECT_EQ(data.getTag28Value(rig.status), 3);
    EXPECT_EQ(data.getTag36Value(rig.status), 0x11u);
    EXPECT_EQ(data.getRevisionLetter(rig.status), 'C');
    EXPECT_EQ(rig.status.getCode(), 0);
}

TEST(CardEnumeration, OnlyAChipOfAnotherKindCountsAsAnUnreadableRecord)
{
    {
        tCarrierRig rig;
        // Used directly, the flash access refuses such a chip with kStatusFlashManufacturer; the
        // enumeration turns that into an unidentified card and a status of 0.
        rig.model().chip(kSlot).manufacturer = 12;
        rig.start(false);
        tCardEnumerationData data;
        data.initialize(&rig.capabilities);
        tCardInfo card;
        EXPECT_EQ(data.enumerate(kSlot, 0, card, rig.flash(kSlot), rig.status), 1u);
        EXPECT_EQ(rig.status.getCode(), 0);
        EXPECT_EQ(card.productID, kUnidentifiedProductID);
    }
    // A word that cannot be read is an error, and nothing is enumerated.
    tCarrierRig rig;
    rig.start(false);
    // Set after the start, so that the read made by enumerate is the one that hangs.
    rig.model().hangCommand(40);
    tCardEnumerationData data;
    data.initialize(&rig.capabilities);
    tCardInfo card;
    EXPECT_EQ(data.enumerate(kSlot, 1, card, rig.flash(kSlot), rig.status), 0u);
    EXPECT_EQ(rig.status.getCode(), kStatusFlashTimeout);
    EXPECT_EQ(card.enumerated, 0u);
    rig.model().hangCommand(0);
    // A separate status, because rig.status still holds the timeout. The failed enumeration left
    // no values, so asking for a time is refused.
    tStatus2 own;
    data.getCloseTime(own);
    EXPECT_EQ(own.getCode(), kStatusCardNotEnumerated);
}

TEST(CardEnumeration, RefusalsBeforeUseAndOfASecondSetOfDefaults)
{
    tCarrierRig rig(1);
    rig.start();
    tCardEnumerationData data;
    tCardInfo card;
    tStatus2 none;
    // Refused because initialize has not yet given the object its capabilities.
    EXPECT_EQ(data.enumerate(kSlot, 0, card, rig.flash(kSlot), none), 0u);
    EXPECT_EQ(none.getCode(), kStatusCarrierRefused);

    data.initialize(&rig.capabilities);
    tStatus2 early;
    // Without an enumeration the time reads as all ones, next to the error code.
    EXPECT_EQ(data.getOpenTime(early), 0xFFFFFFFFu);
    EXPECT_EQ(early.getCode(), kStatusCardNotEnumerated);
    EXPECT_EQ(data.setSimulatedDefaults(rig.status), 1u);
    EXPECT_EQ(data.getCloseTime(rig.status), 350u);
    EXPECT_EQ(data.getRevisionLetter(rig.status), 'A');
    tStatus2 again;
    // Defaults can be set once; a second set is refused until reset, after which it works without
    // another initialize.
    EXPECT_EQ(data.setSimulatedDefaults(again), 0u);
    EXPECT_EQ(again.getCode(), kStatusCarrierRefused);
    data.reset();
    EXPECT_EQ(data.setSimulatedDefaults(rig.status), 1u);
    EXPECT_EQ(rig.status.getCode(), 0);
}

}  // namespace
