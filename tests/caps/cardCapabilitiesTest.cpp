#include "caps/tTesselCapabilitiesManagerGenerated.h"
#include "platform/vek/allocatorControl.h"
#include "status/tStatus.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"
#include "tests/support/module.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using namespace nQVTESSEL100;
using tManager = tTesselCapabilitiesManagerGenerated;

struct tModelRow {
    u32 productID;
    u32 closeTime, openTime, related1, related2, relayCount, rows, columns, wires, power, settle, spare2And3;
};

// The rows of the card models, as the hardware documents them.
constexpr tModelRow kRows[] = {
    {29896, 350, 100, 0xFFFFFFFF, 0xFFFFFFFF, 128, 4, 32, 1, 50, 32, 1},
    {29968, 500, 300, 29811, 29963, 176, 4, 43, 1, 50, 184, 1},
    {29969, 500, 300, 29812, 29965, 176, 8, 21, 1, 50, 184, 1},
    {29970, 350, 100, 29813, 29966, 348, 4, 86, 1, 63, 362, 1},
    {29971, 350, 100, 29814, 29967, 376, 8, 46, 1, 63, 391, 1},
    {30075, 500, 300, 30073, 30074, 160, 16, 9, 1, 50, 168, 1},
    {30078, 500, 300, 30076, 30077, 176, 4, 21, 2, 50, 184, 1},
    {30081, 500, 300, 30079, 30080, 160, 8, 9, 2, 50, 168, 1},
    {30084, 350, 100, 30082, 30083, 368, 16, 22, 1, 63, 383, 1},
    {30087, 3000, 3000, 30085, 30086, 288, 4, 71, 2, 0, 27, 2},
    {30090, 3000, 3000, 30088, 30089, 280, 8, 34, 2, 0, 27, 2},
    {30475, 350, 100, 30420, 0, 344, 4, 84, 1, 63, 362, 1},
};

struct tGangs {
    u32 productID;
    const char* model;
    std::array<const char*, 6> topologyNames;
    std::array<const char*, 6> topologyCodes;
};

// Every card model's six topologies, for one to six cards.
const tGangs kGangs[] = {
    {29968, "B11",
        {"B11/1-Wire 4x43 Matrix", "B11(2)/1-Wire 4x86 Matrix", "B11(3)/1-Wire 4x129 Matrix",
            "B11(4)/1-Wire 4x172 Matrix", "B11(5)/1-Wire 4x215 Matrix", "B11(6)/1-Wire 4x258 Matrix"},
        {"1W4x43M", "1W4x86M", "1W4x129M", "1W4x172M", "1W4x215M", "1W4x258M"}},
    {29969, "B12",
        {"B12/1-Wire 8x21 Matrix", "B12(2)/1-Wire 8x42 Matrix", "B12(3)/1-Wire 8x63 Matrix",
            "B12(4)/1-Wire 8x84 Matrix", "B12(5)/1-Wire 8x105 Matrix", "B12(6)/1-Wire 8x126 Matrix"},
        {"1W8x21M", "1W8x42M", "1W8x63M", "1W8x84M", "1W8x105M", "1W8x126M"}},
    {30075, "B13",
        {"B13/1-Wire 16x9 Matrix", "B13(2)/1-Wire 16x18 Matrix", "B13(3)/1-Wire 16x27 Matrix",
            "B13(4)/1-Wire 16x36 Matrix", "B13(5)/1-Wire 16x45 Matrix", "B13(6)/1-Wire 16x54 Matrix"},
        {"1W16x9M", "1W16x18M", "1W16x27M", "1W16x36M", "1W16x45M", "1W16x54M"}},
    {30078, "B14",
        {"B14/2-Wire 4x21 Matrix", "B14(2)/2-Wire 4x42 Matrix", "B14(3)/2-Wire 4x63 Matrix",
            "B14(4)/2-Wire 4x84 Matrix", "B14(5)/2-Wire 4x105 Matrix", "B14(6)/2-Wire 4x126 Matrix"},
        {"2W4x21M", "2W4x42M", "2W4x63M", "2W4x84M", "2W4x105M", "2W4x126M"}},
    {30081, "B15",
        {"B15/2-Wire 8x9 Matrix", "B15(2)/2-Wire 8x18 Matrix", "B15(3)/2-Wire 8x27 Matrix", "B15(4)/2-Wire 8x36 Matrix",
            "B15(5)/2-Wire 8x45 Matrix", "B15(6)/2-Wire 8x54 Matrix"},
        {"2W8x9M", "2W8x18M", "2W8x27M", "2W8x36M", "2W8x45M", "2W8x54M"}},
    {29970, "B16",
        {"B16/1-Wire 4x86 Matrix", "B16(2)/1-Wire 4x172 Matrix", "B16(3)/1-Wire 4x258 Matrix",
            "B16(4)/1-Wire 4x344 Matrix", "B16(5)/1-Wire 4x430 Matrix", "B16(6)/1-Wire 4x516 Matrix"},
        {"1W4x86M", "1W4x172M", "1W4x258M", "1W4x344M", "1W4x430M", "1W4x516M"}},
    {29971, "B17",
        {"B17/1-Wire 8x46 Matrix", "B17(2)/1-Wire 8x92 Matrix", "B17(3)/1-Wire 8x138 Matrix",
            "B17(4)/1-Wire 8x184 Matrix", "B17(5)/1-Wire 8x230 Matrix", "B17(6)/1-Wire 8x276 Matrix"},
        {"1W8x46M", "1W8x92M", "1W8x138M", "1W8x184M", "1W8x230M", "1W8x276M"}},
    {30084, "B18",
        {"B18/1-Wire 16x22 Matrix", "B18(2)/1-Wire 16x44 Matrix", "B18(3)/1-Wire 16x66 Matrix",
            "B18(4)/1-Wire 16x88 Matrix", "B18(5)/1-Wire 16x110 Matrix", "B18(6)/1-Wire 16x132 Matrix"},
        {"1W16x22M", "1W16x44M", "1W16x66M", "1W16x88M", "1W16x110M", "1W16x132M"}},
    {30087, "B19",
        {"B19/2-Wire 4x71 Matrix", "B19(2)/2-Wire 4x142 Matrix", "B19(3)/2-Wire 4x213 Matrix",
            "B19(4)/2-Wire 4x284 Matrix", "B19(5)/2-Wire 4x355 Matrix", "B19(6)/2-Wire 4x426 Matrix"},
        {"2W4x71M", "2W4x142M", "2W4x213M", "2W4x284M", "2W4x355M", "2W4x426M"}},
    {30090, "B20",
        {"B20/2-Wire 8x34 Matrix", "B20(2)/2-Wire 8x68 Matrix", "B20(3)/2-Wire 8x102 Matrix",
            "B20(4)/2-Wire 8x136 Matrix", "B20(5)/2-Wire 8x170 Matrix", "B20(6)/2-Wire 8x204 Matrix"},
        {"2W8x34M", "2W8x68M", "2W8x102M", "2W8x136M", "2W8x170M", "2W8x204M"}},
    {30475, "B21",
        {"B21/1-Wire 4x84 Matrix", "B21(2)/1-Wire 4x168 Matrix", "B21(3)/1-Wire 4x252 Matrix",
            "B21(4)/1-Wire 4x336 Matrix", "B21(5)/1-Wire 4x420 Matrix", "B21(6)/1-Wire 4x504 Matrix"},
        {"1W4x84M", "1W4x168M", "1W4x252M", "1W4x336M", "1W4x420M", "1W4x504M"}},
};

std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

const tTesselCapabilities& record(u32 productID)
{
    tStatus2 status;
    const tTesselCapabilities* found = tManager::getCapabilities(productID, status);
    EXPECT_EQ(status.getCode(), 0) << productID;
    EXPECT_NE(found, nullptr) << productID;
    return *found;
}

TEST(CardCapabilities, EveryModelHasTheValuesOfItsRow)
{
    for (const tModelRow& row : kRows) {
        const tTesselCapabilities& caps = record(row.productID);
        SCOPED_TRACE(row.productID);
        EXPECT_EQ(caps.productID, row.productID);
        EXPECT_EQ(caps.closeTime, row.closeTime);
        EXPECT_EQ(caps.openTime, row.openTime);
        EXPECT_EQ(caps.relatedProductID1, row.related1);
        EXPECT_EQ(caps.relatedProductID2, row.related2);
        EXPECT_EQ(caps.relayCount, row.relayCount);
        EXPECT_EQ(caps.rows, row.rows);
        EXPECT_EQ(caps.columns, row.columns);
        EXPECT_EQ(caps.wires, row.wires);
        EXPECT_EQ(caps.powerPerClosedRelay, row.power);
        EXPECT_EQ(caps.settleTime, row.settle);
        EXPECT_EQ(caps.spare1, 1u);
        EXPECT_EQ(caps.spare2, row.spare2And3);
        EXPECT_EQ(caps.spare3, row.spare2And3);
        for (u32 spare : {caps.spare4, caps.spare5, caps.spare6, caps.spare7, caps.spare8, caps.spare9})
            EXPECT_EQ(spare, 0u);
    }
}

TEST(CardCapabilities, GangedCardsAddTheirColumnsToOneMatrix)
{
    for (const tGangs& gangs : kGangs) {
        const tTesselCapabilities& caps = record(gangs.productID);
        tStatus2 status;
        EXPECT_EQ(caps.hasMoreThanOneConfiguration(status), 1u);
        EXPECT_EQ(caps.configurations.size(), 6u);
        for (u32 n = 1; n <= 6; ++n) {
            const tGangConfiguration* gang = caps.getConfiguration(n, status);
            ASSERT_NE(gang, nullptr) << gangs.model << " " << n;
            std::string model = gangs.model;
            EXPECT_EQ(gang->topologyName.str(), wide(gangs.topologyNames[n - 1]));
            EXPECT_EQ(gang->topologyCode.str(), wide(gangs.topologyCodes[n - 1]));
            EXPECT_EQ(gang->modelName.str(), wide(n == 1 ? model : model + "_" + std::to_string(n)));
            EXPECT_EQ(gang->cardModelName.str(), wide(model));
        }
        EXPECT_EQ(status.getCode(), 0);
    }

    // The emulation card forms no gang, and its topology names it shorter.
    const tTesselCapabilities& emulation = record(29896);
    tStatus2 status;
    EXPECT_EQ(emulation.hasMoreThanOneConfiguration(status), 0u);
    const tGangConfiguration* one = emulation.getConfiguration(1, status);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->topologyCode.str(), u"1W4x32M");
    EXPECT_EQ(one->modelName.str(), u"EmulationCard");
    EXPECT_EQ(one->topologyName.str(), u"Emulation/1-Wire 4x32 Matrix");
    EXPECT_EQ(one->cardModelName.str(), u"EmulationCard");
    EXPECT_EQ(emulation.getConfiguration(2, status), nullptr);
    EXPECT_EQ(status.getCode(), nQVKOR100::kStatusInvalidArgument);
}

TEST(CardCapabilities, ProductIdsWithoutAModelAndMissingCardCountsAreRefused)
{
    const tTesselCapabilities& b11 = record(29968);  // cached until unload
    nQVTest::tLeakCheck leaks;
    // 29931 and 29929 are what the enumeration gives cards it cannot identify.
    for (u32 productID : {29931u, 29929u, 0u, 29967u, 30476u, 0xFFFFFFFFu}) {
        tStatus2 status;
        EXPECT_EQ(tManager::getCapabilities(productID, status), nullptr) << productID;
        EXPECT_EQ(status.getCode(), nQVKOR100::kStatusInvalidArgument) << productID;
    }
    for (u32 count : {0u, 7u}) {
        tStatus2 status;
        EXPECT_EQ(b11.getConfiguration(count, status), nullptr) << count;
        EXPECT_EQ(status.getCode(), nQVKOR100::kStatusInvalidArgument) << count;
    }

    tStatus2 held;
    nQVKOR100::setError(held, -1);
    EXPECT_EQ(tManager::getCapabilities(29968, held), nullptr);
    EXPECT_EQ(b11.getConfiguration(1, held), nullptr);
    EXPECT_EQ(b11.hasMoreThanOneConfiguration(held), 0u);
    EXPECT_EQ(held.getCode(), -1);
}

TEST(CardCapabilities, ARecordIsBuiltOnceAndKeepsItsAddress)
{
    nQVTest::tModuleUnloaded fresh;
    ASSERT_EQ(nQVTest::testModule().load(), 0);
    const tTesselCapabilities* first = &record(30475);
    // Records built after it leave it where it is.
    for (const tModelRow& row : kRows) record(row.productID);
    u64 calls = nQVVEK100::nTest::allocatorCounts().calls;
    EXPECT_EQ(&record(30475), first);
    EXPECT_EQ(nQVVEK100::nTest::allocatorCounts().calls, calls);
    EXPECT_EQ(first->productID, 30475u);
    EXPECT_EQ(first->configurations.size(), 6u);
}

// A build that runs out of memory is reported and not kept: the next request builds the whole record.
TEST(CardCapabilities, AFailedBuildIsBuiltAgainOnTheNextRequest)
{
    nQVTest::tModuleUnloaded fresh;
    nQVTest::tLeakCheck leaks;
    u64 points = nQVTest::sweepAllocations([](nQVTest::tFaultPoint point) {
        ASSERT_EQ(nQVTest::testModule().load(), 0);
        tStatus2 status;
        point.arm();
        const tTesselCapabilities* caps = tManager::getCapabilities(29968, status);
        if (nQVVEK100::nTest::injectedFailures() != 0) {
            EXPECT_EQ(caps, nullptr) << point.n;
            EXPECT_EQ(status.getCode(), nQVKOR100::kStatusOutOfMemory) << point.n;
            status.clear();
            caps = tManager::getCapabilities(29968, status);
        } else {
            nQVVEK100::nTest::failAllocation(0);
        }
        ASSERT_NE(caps, nullptr) << point.n;
        EXPECT_EQ(status.getCode(), 0) << point.n;
        EXPECT_EQ(caps->configurations.size(), 6u) << point.n;
        nQVTest::testModule().unload();
    });
    EXPECT_GT(points, 6u);
}

}  // namespace
