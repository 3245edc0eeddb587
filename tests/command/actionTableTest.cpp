// The scan-table specification and its per-row accounting, and the exported bit-field functions.
#include "command/bitManipulation.h"
#include "command/tActionTableSpecification.h"
#include "platform/vek/allocatorControl.h"
#include "tests/command/commandTesting.h"
#include "tests/support/leakCheck.h"

#include <string_view>

namespace {

using namespace nQVKOR100;
using namespace nQVTest;

TEST(BitFields, SetAndGetWithinTheWord)
{
    struct tCase {
        u32 word;
        u32 position;
        u32 width;
        u32 value;
        u32 set;  // the word after setField32
        u32 got;  // getField32 of the original word
    };
    // A value wider than its field is cut: 0x1F in four bits stores F at bits 4 to 7. A field that
    // runs past bit 31 is treated differently by the two functions: set writes the bits that fit,
    // so 0xAB at bit 28 leaves B on top, while get returns 0. Width 0, width 33 and position 32
    // leave the word alone and read as 0.
    const tCase cases[] = {
        {0x00000000, 4, 4, 0x1F, 0x000000F0, 0},
        {0xFFFFFFFF, 8, 8, 0x12, 0xFFFF12FF, 0xFF},
        {0x12345678, 0, 32, 0xCAFEF00D, 0xCAFEF00D, 0x12345678},
        {0x12345678, 28, 8, 0xAB, 0xB2345678, 0},  // the field runs past bit 31
        {0x12345678, 4, 0, 0xFF, 0x12345678, 0},
        {0x12345678, 32, 4, 0xF, 0x12345678, 0},
        {0x12345678, 4, 33, 0, 0x12345678, 0},
    };
    for (const tCase& c : cases) {
        // Set works on a copy, so get below still reads the original word.
        u32 word = c.word;
        nBitManipulation::setField32(word, c.position, c.width, c.value);
        EXPECT_EQ(word, c.set) << c.position << " " << c.width;
        EXPECT_EQ(nBitManipulation::getField32(c.word, c.position, c.width), c.got) << c.position << " " << c.width;
    }
}

TEST(ActionTableSpecification, StoresOnlyWithinItsRows)
{
    tLeakCheck leaks;
    tActionTableSpecification table;
    tStatus2 status;
    table.setNumberOfRows(2, status);
    table.setRelayActionCountForRow(1, 5, status);
    EXPECT_EQ(status.getCode(), 0);
    // Two rows mean indexes 0 and 1. Row 2 is refused and the table does not grow to take it.
    table.setHwCommandCountForRow(2, 7, status);
    EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
    EXPECT_EQ(table.getHwCommandCounts().size(), 2u);
    EXPECT_EQ(table.getRelayActionCounts()[1], 5u);

    tStatus2 grown;
    nQVVEK100::nTest::failAllocation(1);
    table.setNumberOfRows(100, grown);
    nQVVEK100::nTest::failAllocation(0);
    EXPECT_EQ(grown.getCode(), kStatusOutOfMemory);
    table.clear(grown);
}

// Runs a scan list of three actions through a table of rows. Each row says how many relay actions
// belong to it and receives the number of words those actions made.
class AdaptedScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        declareRelays(device, 16);
        state = load(device);
    }
    // Rows as relay-action counts; the PXIA1 words: close 3, wait, close 9 make one word each.
    std::vector<u32> countsFor(std::vector<u32> rows, i32 expectedCode = 0)
    {
        tActionTableSpecification table;
        table.setNumberOfRows(rows.size(), status);
        for (u64 row = 0; row < rows.size(); ++row) table.setRelayActionCountForRow(row, rows[row], status);
        command->getScanningCommands(
            actionsOf({closeRelay(3), waitForTrigger(), closeRelay(9)}), &table, words, *state, status);
        EXPECT_EQ(status.getCode(), expectedCode);
        if (expectedCode == 0) {
            // The count stays three from call to call, so the list is refilled and not appended
            // to.
            EXPECT_EQ(words.size(), 3u);
        } else {
            // The file recorded in the status shows that the refusal came from the adaptor that
            // does the row accounting.
            EXPECT_NE(std::string_view(status.getFile()).find("tActionTableSpecificationCommandAdaptor"),
                std::string_view::npos);
        }
        // The status belongs to the fixture, so an expected error must be cleared before the next
        // call.
        status.clear();
        return std::vector<u32>(table.getHwCommandCounts().begin(), table.getHwCommandCounts().end());
    }

    // Declared first and so destroyed last, after the state, command and word list have released
    // their memory.
    tLeakCheck leaks;
    nQVHost::tTopology device;
    tSwitchStatePtr state;
    tCommandPtr command = createCommand("nQVKOR100::tPXIA1Command");
    tCommandList words;
    tStatus2 status;
};

TEST_F(AdaptedScan, CountsTheWordsOfEachRow)
{
    // Rows with no actions are passed over: close 3 and the wait fill row 1, and close 9 goes to
    // row 3.
    EXPECT_EQ(countsFor({0, 2, 0, 1}), (std::vector<u32>{0, 2, 0, 1}));
    // A table may expect more actions than the list has. Row 0 takes all three and row 1 ends with
    // 0 words.
    EXPECT_EQ(countsFor({3, 4}), (std::vector<u32>{3, 0}));
    // Without a table the same words are made and nothing is counted.
    command->getScanningCommands(
        actionsOf({closeRelay(3), waitForTrigger(), closeRelay(9)}), nullptr, words, *state, status);
    EXPECT_EQ(words.size(), 3u);
}

TEST_F(AdaptedScan, RefusesActionsBeyondTheTable)
{
    // Row 0 takes the first action and keeps its count of 1. The second action has no row left,
    // which is the error. With no rows at all, the first action already fails.
    EXPECT_EQ(countsFor({1}, kStatusActionsBeyondTable), std::vector<u32>{1});
    EXPECT_EQ(countsFor({}, kStatusActionsBeyondTable), std::vector<u32>{});
}

}  // namespace
