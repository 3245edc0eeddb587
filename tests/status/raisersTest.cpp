/*
 * Raises statuses through the generated raisers and reads back what they recorded: the code, the
 * code site, and a description that is an ordered list of items, each with a usage number. The
 * tests build on one rule of precedence, that an error replaces a warning and an error already
 * present stays as it is. Later tests cover clear and merge, the 32-bit count check, and how
 * reportable items compare and clone. Items are matched by position, so an argument that is left
 * out shifts those behind it.
 */
#include "status/raisers.h"
#include "status/tIntrinsicTypeReportable.h"
#include "status/tStatus.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace nQVKOR100;
using nQVTESK100::tGUIDReportable;
using nQVTESK100::tPropertyIDReportable;
using nQVTESK100::tTextReportable;
using nQVTESK100::tUnsignedReportable;

const tGUID kDevice(std::array<u8, 16>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});

// One text item can hold several values, so i picks the value within the item, not the item within
// the description. The item passed must be a text item.
std::u16string_view textOf(const nQVTESK100::iVariantReportable& item, u64 i = 0)
{
    return nQVULM100::brokerCast<tTextReportable>(&item)->values()[i].str();
}

TEST(Raisers, RecordCodeSiteAndItemsInOrder)
{
    // Declared first and so destroyed last, after the statuses below have released their
    // descriptions.
    nQVTest::tLeakCheck leaks;
    tStatus2 status;
    // Names the line right below, so the raise must stay directly under this one.
    u32 line = __LINE__ + 1;
    raiseStatus200188(kDevice, u"ch1", u"ch2", u"srcA", u"srcB", status);

    EXPECT_EQ(status.getCode(), -200188);
    EXPECT_STREQ(status.getComponent(), "qvkork");
    EXPECT_NE(std::string_view(status.getFile()).find("raisersTest.cpp"), std::string_view::npos);
    EXPECT_EQ(status.getLine(), line);
    const auto* d = status.getDescription();
    ASSERT_NE(d, nullptr);
    // Five arguments make three items: the GUID, the two channels as one text item and the two
    // sources as another.
    ASSERT_EQ(d->itemCount(), 3u);
    EXPECT_EQ(d->usageAt(0), 1u);
    EXPECT_EQ(nQVULM100::brokerCast<tGUIDReportable>(&d->itemAt(0))->guid(), kDevice);
    EXPECT_EQ(d->usageAt(1), 80u);
    EXPECT_EQ(textOf(d->itemAt(1), 0), u"ch1");
    EXPECT_EQ(textOf(d->itemAt(1), 1), u"ch2");
    EXPECT_EQ(d->usageAt(2), 192u);
    EXPECT_EQ(textOf(d->itemAt(2), 1), u"srcB");
}

TEST(Raisers, FollowThePrecedenceRule)
{
    nQVTest::tLeakCheck leaks;
    tStatus2 warned;
    setWarning(warned, 5);
    raiseStatus200181(kDevice, u"x", warned);
    EXPECT_EQ(warned.getCode(), -200181);

    tStatus2 failed;
    setError(failed, -223100);
    // The status already holds an error, so the raise changes neither its code nor its empty
    // description.
    raiseStatus200181(kDevice, u"x", failed);
    EXPECT_EQ(failed.getCode(), -223100);
    EXPECT_EQ(failed.getDescription(), nullptr);

    // A warning never replaces an error or another warning.
    setWarning(failed, 7);
    // By now warned holds the error -200181, so both statuses refuse the warning.
    setWarning(warned, 7);
    EXPECT_EQ(failed.getCode(), -223100);
    EXPECT_EQ(warned.getCode(), -200181);
}

TEST(Raisers, LeaveOutNullGUIDsButRegistriesKeepThem)
{
    nQVTest::tLeakCheck leaks;
    tStatus2 status;
    // With the null GUID left out, the channel text moves up to position 0.
    raiseStatus200187(kNullGUID, u"c", status);
    ASSERT_EQ(status.getDescription()->itemCount(), 1u);
    EXPECT_EQ(status.getDescription()->usageAt(0), 0u);

    tStatus2 registry;
    // A registry looks entries up by GUID, so here even the null one is reported, with usage 1.
    setErrorWithGUID(registry, kStatusNoEntry, kNullGUID);
    ASSERT_EQ(registry.getDescription()->itemCount(), 1u);
    EXPECT_EQ(registry.getDescription()->usageAt(0), 1u);
}

TEST(Raisers, AttachOneItemPerBlockingLine)
{
    nQVTest::tLeakCheck leaks;
    tStatus2 none;
    raiseStatus201352(kDevice, u"c", {}, none);
    EXPECT_EQ(none.getDescription()->itemCount(), 2u);

    tStatus2 three;
    // Out of numeric order on purpose: items 2 to 4 must keep the caller's order, and 2 + 3 lines
    // make 5 items.
    const u32 lines[] = {4, 9, 2};
    raiseStatus201436(kDevice, u"c", lines, three);
    const auto* d = three.getDescription();
    ASSERT_EQ(d->itemCount(), 5u);
    for (u64 i = 0; i < 3; ++i) {
        EXPECT_EQ(d->usageAt(2 + i), 401u);
        EXPECT_EQ(nQVULM100::brokerCast<tUnsignedReportable>(&d->itemAt(2 + i))->values()[0], lines[i]);
    }
}

TEST(Raisers, SharingRefusalCarriesItsProperty)
{
    tStatus2 status;
    raiseStatus200355(kNullGUID, u"c", status);
    const auto* d = status.getDescription();
    ASSERT_EQ(d->itemCount(), 2u);
    EXPECT_EQ(d->usageAt(1), 43u);
    EXPECT_EQ(nQVULM100::brokerCast<tPropertyIDReportable>(&d->itemAt(1))->propertyID(), 12190);
}

TEST(AttachDriverGUID, AddsExactlyOneItemToADescribedError)
{
    nQVTest::tLeakCheck leaks;
    tStatus2 ok;
    attachDriverGUID(kDevice, ok);
    EXPECT_EQ(ok.getCode(), 0);

    tStatus2 bare;
    setError(bare, -223100);
    // An error without a description does not get one just to carry the GUID.
    attachDriverGUID(kDevice, bare);
    EXPECT_EQ(bare.getDescription(), nullptr);

    tStatus2 described;
    // The null GUID leaves one text item. The first attach makes it two and the second adds
    // nothing.
    raiseStatus200181(kNullGUID, u"c", described);
    attachDriverGUID(kDevice, described);
    attachDriverGUID(kDevice, described);
    const auto* d = described.getDescription();
    ASSERT_EQ(d->itemCount(), 2u);
    EXPECT_EQ(d->usageAt(1), 1u);
}

TEST(Status, ClearReleasesAndMergeKeepsTheFirstError)
{
    nQVTest::tLeakCheck leaks;
    tStatus2 status;
    raiseStatus200181(kDevice, u"c", status);
    status.clear();
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(status.getDescription(), nullptr);

    tStatus2 first;
    setError(first, -1);
    tStatus2 second;
    setError(second, -2);
    // The first error stays, and the source is emptied even though its error was not taken over.
    first.merge(second);
    EXPECT_EQ(first.getCode(), -1);
    EXPECT_EQ(second.getCode(), 0);

    tStatus2 warned;
    setWarning(warned, 3);
    tStatus2 local;
    setError(local, -4);
    warned.merge(local);
    EXPECT_EQ(warned.getCode(), -4);
}

TEST(Status, EveryCountTooLargeIsRecordedAtTheOverflowCheck)
{
    nQVTest::tLeakCheck leaks;
    tStatus2 fits;
    EXPECT_FALSE(countTooLarge(0xFFFFFFFFu, fits));
    EXPECT_EQ(fits.getCode(), 0);
    tStatus2 first;
    tStatus2 second;
    // 0xFFFFFFFF is the largest count that fits 32 bits, and 1 << 32 is the first that does not.
    EXPECT_TRUE(countTooLarge(u64{1} << 32, first));
    EXPECT_TRUE(countTooLarge(~u64{0}, second));
    EXPECT_EQ(first.getCode(), kStatusCountTooLarge);
    EXPECT_EQ(second.getCode(), kStatusCountTooLarge);
    EXPECT_NE(std::string_view(first.getFile()).find("status/tStatus.h"), std::string_view::npos);
    // Two calls on different lines record the same line, because the site is that of the check and
    // not of its caller.
    EXPECT_EQ(first.getLine(), second.getLine());
}

TEST(Reportables, CompareValuesInOrderAndCloneDeeply)
{
    nQVTest::tLeakCheck leaks;
    tStatus2 own;
    nQVVEK100::tVector<nQVVEK100::tWString> ab, ba;
    ab.pushBack(u"a"), ab.pushBack(u"b");
    ba.pushBack(u"b"), ba.pushBack(u"a");
    tTextReportable first(ab, own), second(ba, own), third(ab, own);
    tUnsignedReportable number(7, own);
    EXPECT_EQ(first.isEqual(second, own), 0u);
    EXPECT_EQ(first.isEqual(third, own), 1u);
    // A different type is an answer of 0, not an error: own is still clean at the end.
    EXPECT_EQ(first.isEqual(number, own), 0u);

    i32 code = 0;
    auto* copy = nQVULM100::brokerCast<tTextReportable>(static_cast<nQVULM100::tObject*>(first.clone(code)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->isEqual(first, own), 1u);
    // The clone belongs to the caller.
    delete copy;
    EXPECT_EQ(own.getCode(), 0);
}

}  // namespace

namespace {

TEST(Raisers, LeaveOutANullSecondGUID)
{
    nQVTest::tLeakCheck leaks;
    tStatus2 withOther;
    raiseStatus201355(kDevice, kDevice, 9, withOther);
    ASSERT_EQ(withOther.getDescription()->itemCount(), 3u);
    EXPECT_EQ(withOther.getDescription()->usageAt(1), 402u);
    EXPECT_EQ(withOther.getDescription()->usageAt(2), 407u);

    tStatus2 withoutOther;
    // Only the first GUID remains, with its usage 1.
    raiseStatus201422(kDevice, kNullGUID, withoutOther);
    ASSERT_EQ(withoutOther.getDescription()->itemCount(), 1u);
    EXPECT_EQ(withoutOther.getDescription()->usageAt(0), 1u);
}

}  // namespace
