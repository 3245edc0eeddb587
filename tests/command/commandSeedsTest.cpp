// Every seed is created by its registered name and carries its model's four parameters; a few of
// them are followed into the words they make.
#include "command/commandSeeds.h"
#include "tests/command/commandTesting.h"
#include "tests/support/leakCheck.h"

namespace {

using namespace nQVKOR100;
using namespace nQVTest;

// One row per registered seed. The row's position matters as much as its values, because the test
// uses it as the index into kSeeds, so a new seed has to be inserted here at the place where it is
// registered.
struct tExpectedSeed {
    const char* name;
    // Whether a cast to tCA3Command must succeed. It cannot be read off the template: every row
    // with true has template 0, but tM38Command has template 0 as well and is not a tCA3Command.
    bool ca3;
    // Signed, because several models carry -1 here.
    i32 driveLimit;
    u32 commandTime;
    u32 typicalTime;
    u32 commandTemplate;
};

// The models' data, in registration order.
const tExpectedSeed kExpected[] = {
    {"tXX42Command", false, -1, 4000, 52, 0x2A070000},
    {"tXX43Command", false, -1, 0, 52, 0x2A1F0000},
    {"tXX41Command", false, 64, 500, 4, 0x2A480000},
    {"tM22Command", false, 48, 4000, 416, 0x2A480000},
    {"tM37Command", false, -1, 3000, 416, 0x2A1A0000},
    {"tM35Command", false, -1, 3000, 416, 0x2A1A0000},
    {"tK41Command", false, 24, 3000, 416, 0x2A1A0000},
    {"tM36Command", false, 40, 3000, 416, 0x2A1A0000},
    {"tM23Command", false, 40, 209, 35, 0x2A480000},
    {"tM39Command", false, 40, 3000, 416, 0x2A1A0000},
    {"tM40Command", false, -1, 15000, 416, 0x2A070000},
    {"tM41Command", false, -1, 15000, 416, 0x2A070000},
    {"tM34Command", false, -1, 10000, 416, 0x2A070000},
    {"tM21Command", false, 8, 3000, 416, 0x2A1A0000},
    {"tK42Command", false, 32, 3000, 416, 0x2A1A0000},
    {"tXX47Command", false, -1, 10000, 416, 0x2A0F0000},
    {"tXX48Command", false, -1, 10000, 416, 0x2A0F0000},
    {"tXX49Command", false, 4, 10000, 416, 0x2A1F0000},
    {"tXX51Command", false, 4, 15000, 416, 0x2A1F0000},
    {"tXX44Command", false, 40, 3000, 416, 0x2A1A0000},
    {"tXX45Command", false, 2, 750, 52, 0x2A070000},
    {"tQuillCommand", false, -1, 10000, 416, 0x2A0F0000},
    {"tM24And26Command", true, -1, 1800, 52, 0},
    {"tM27And28Command", true, -1, 2, 4, 0},
    {"tM23PXIeCommand", false, 64, 209, 4, 0x2A480000},
    {"tM16Command", true, 48, 250, 52, 0},
    {"tM11Command", true, 38, 3000, 35, 0},
    {"tM13And15Command", true, -1, 9, 4, 0},
    {"tM38Command", false, 40, 3000, 416, 0},
    {"tM32Command", true, 16, 84, 35, 0},
    {"tM46Command", true, 161, 200, 416, 0},
    {"tM45Command", true, 161, 200, 416, 0},
    {"tM44Command", true, 89, 200, 416, 0},
    {"tM43Command", true, 89, 200, 416, 0},
    {"tM48Command", true, 4, 10000, 416, 0},
    {"tM49Command", true, 4, 15000, 416, 0},
    {"tM50Command", true, 8, 15000, 416, 0},
    {"tM51Command", true, 8, 10000, 416, 0},
    {"tM47Command", true, 4, 84, 35, 0},
    {"tM29Command", true, 40, 209, 416, 0},
    {"tM30Command", true, 40, 209, 416, 0},
    {"tM17Command", true, 40, 3000, 416, 0},
    {"tM18Command", true, 40, 3000, 416, 0},
    {"tM19Command", true, 40, 3000, 416, 0},
    {"tM20Command", true, 26, 3000, 416, 0},
    {"tM31Command", true, 16, 46, 35, 0},
    {"tM33Command", true, 16, 53, 35, 0},
};

// Each pass creates one seed purely from its name string and reads the parameters back from the
// live object, so a row fails if the name, the order, the class or the data disagrees.
TEST(CommandSeeds, AreCreatedByNameWithTheirParameters)
{
    // Declared first so that it is destroyed last, after each pass has deleted its command.
    tLeakCheck leaks;
    // Must stop the test rather than just record a failure: the loop indexes kSeeds by the rows of
    // kExpected and would run past its end if kExpected were longer.
    ASSERT_EQ(std::size(kExpected), nCA2CommandSeeds::kSeedCount);
    for (u64 row = 0; row < std::size(kExpected); ++row) {
        const tExpectedSeed& seed = kExpected[row];
        std::string name = std::string("nQVKOR100::nCA2CommandSeeds::") + seed.name;
        SCOPED_TRACE(name);
        EXPECT_STREQ(nCA2CommandSeeds::kSeeds[row].className, name.c_str()) << "registration order";
        tCommandPtr command = createCommand(name.c_str());
        // createCommand only records a failure and can still hand back null, so the test has to
        // stop here before it dereferences the pointer.
        ASSERT_NE(command, nullptr);
        i32 code = 0;
        EXPECT_EQ(command->getClass(code).getName(), name);
        auto* ca2 = nQVULM100::brokerCast<tCA2Command>(command.get());
        ASSERT_NE(ca2, nullptr);
        // Compares both ways: a seed marked false must fail this cast. The cast to tCA2Command
        // above has to succeed for both kinds.
        EXPECT_EQ(nQVULM100::brokerCast<tCA3Command>(command.get()) != nullptr, seed.ca3);
        tCommandParameters p = ca2->parameters();
        EXPECT_EQ(p.relayDriveLimit, seed.driveLimit);
        EXPECT_EQ(p.commandTime, seed.commandTime);
        EXPECT_EQ(p.maxTypicalImmediateTime, seed.typicalTime);
        EXPECT_EQ(p.commandTemplate, seed.commandTemplate);
        tStatus2 status;
        // The same number again, this time through the iCommand interface that callers use, not
        // through the parameter struct.
        EXPECT_EQ(command->getMaxTypicalImmediateCommandExecuteTimeInMicroseconds(status), seed.typicalTime);
    }
}

// The names must still resolve to a class: the expected code comes from newInstance refusing an
// abstract class, with a null object as its result.
TEST(CommandSeeds, AbstractBasesAreNotCreated)
{
    for (const char* name : {"nQVKOR100::iCommand", "nQVKOR100::tCA2Command", "nQVKOR100::tCA3Command"}) {
        i32 status = 0;
        EXPECT_EQ(nQVULM100::tClass::forName(name, status).newInstance(status), nullptr);
        EXPECT_EQ(status, kStatusAbstractClass) << name;
    }
}

// With no command time, a delay is all delay word and no coil is ever held.
TEST(CommandSeeds, ASeedWithoutCommandTimeNeverHolds)
{
    tLeakCheck leaks;
    nQVHost::tTopology device;
    declareRelays(device, 24);
    tSwitchStatePtr state = load(device);
    tCommandPtr command = createCommand("nQVKOR100::nCA2CommandSeeds::tXX43Command");
    tCommandList words;
    tStatus2 status;
    command->getImmediateCommands(actionsOf({closeRelay(0), delay(500)}), words, *state, 0, status);
    // Closing k0 puts code 01 in bits 0 to 1 and leaves 11 for the other seven relays, which gives
    // 0xFFFD for bank 0. The bare template word follows with nothing added for the command time of
    // 0, and the whole delay goes into the last word: 500 is 0x1F4.
    EXPECT_EQ(wordsOf(words), (std::vector<u32>{0x0000FFFD, 0x2A1F0000, 0x2F0001F4}));
    std::vector<tStep> many;
    // All 24 relays close in one call, which fills banks 0 to 2.
    for (u32 relay = 0; relay < 24; ++relay) many.push_back(closeRelay(relay));
    command->getImmediateCommands(actionsOf(many), words, *state, 0, status);
    // Eight codes of 01 make 0x5555, and the bank number sits above bit 16. No hold word comes
    // between the banks although 24 coils are driven together. The list holds only this call's
    // words, and k0 gets its code again although the first call closed it too.
    EXPECT_EQ(wordsOf(words), (std::vector<u32>{0x00005555, 0x00015555, 0x00025555}));
    EXPECT_EQ(status.getCode(), 0);
}

}  // namespace
