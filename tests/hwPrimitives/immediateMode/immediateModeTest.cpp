// The immediate-mode primitive of each architecture between the command object and a modelled
// module: relay actions become words through the architecture's command class, the primitive writes
// them, and the module model must show them in order, never one while it was busy, with the stated
// waits, and with its relays where the relay state records them.
#include "host/models/tChassisModules.h"
#include "host/models/tPXIA1Registers.h"
#include "hwPrimitives/immediateMode/tCA1And2ImmediateModePrimitive.h"
#include "hwPrimitives/immediateMode/tChassisImmediateModePrimitives.h"
#include "hwPrimitives/immediateMode/tPXIA1ImmediateModePrimitive.h"
#include "hwPrimitives/moduleStatus/tChassisModuleStatus.h"
#include "hwPrimitives/timing/tTimingPrimitives.h"
#include "tests/command/commandTesting.h"
#include "tests/support/hardwareBench.h"
#include "tests/support/leakCheck.h"

#include <functional>

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVHost::tCAArchitecture;
using nQVHost::tCARegisters;
using nQVHost::tTopology;
using tWords = std::vector<u32>;

constexpr auto kWriteOnly = iHWStorage::kWriteOnly;
constexpr auto kReadOnly = iHWStorage::kReadOnly;
constexpr u32 kRelays = 24;
constexpr u32 kCloseSettling = 5000;  // above the command times, so that settle delays do not wrap

tTopology deviceWith(bool latching, u32 relays = kRelays, u32 closeSettling = kCloseSettling)
{
    tTopology device;
    declareRelays(device, relays);
    device.nonLatchingSwitch(latching ? 0 : 1);
    device.timing().openSettling = 4000;
    device.timing().closeSettling = closeSettling;
    return device;
}

// Runs the steps through the command object and writes the words through the primitive.
tWords runSteps(iCommand& command, tSwitchState& state, iImmediateModePrimitive& primitive,
    const std::vector<tStep>& steps, tStatus2& status)
{
    tCommandList words;
    EXPECT_EQ(command.getImmediateCommands(actionsOf(steps), words, state, 0, status), 0u);
    primitive.setCommands(words, status);
    return wordsOf(words);
}

void expectRelaysAsRecorded(tSwitchState& state, u32 relays, const std::function<bool(u32)>& closed)
{
    for (u32 n = 0; n < relays; ++n)
        EXPECT_EQ(closed(n), (closedOf(state, n / 8) >> (n % 8) & 1) != 0) << "relay " << n;
}

tWords withoutHoldWords(const tWords& words)
{
    tWords written;
    for (u32 word : words)
        if (tCA1And2ImmediateModePrimitive::kindOf(word) != tCA1And2ImmediateModePrimitive::kHoldWord)
            written.push_back(word);
    return written;
}

// The microseconds between each write of a register and the one before it.
std::vector<u64> gapsBetweenWrites(const nQVHost::tLoggedRegisters& registers, u32 reg)
{
    std::vector<u64> gaps;
    u64 last = 0;
    for (const nQVHost::tRegisterAccess& access : registers.log()) {
        if (!access.write || access.reg != reg) continue;
        if (last != 0) gaps.push_back((access.atNs - last) / 1000);
        last = access.atNs;
    }
    return gaps;
}

// A CA2 or CA3 module on the PXI bus with the registers its module status and primitive use.
class PXICAModule : public ::testing::Test {
protected:
    void bringUp(
        tCAArchitecture architecture, bool latching, const char* commandClass, u32 closeSettling = kCloseSettling)
    {
        registers = std::make_unique<tCARegisters>(architecture, latching);
        bench = std::make_unique<tPXIBench>(*registers, 32);
        tStatus2 status;
        factory.initialize(0, bench->device(), status);
        statusRegister = makeStorage(factory, tCARegisters::kStatus, kReadOnly);
        refresh = makeStorage(factory, tCARegisters::kRefresh, kReadOnly);
        commandRegister = makeStorage(factory, tCARegisters::kCommand, kWriteOnly);
        queue = makeStorage(factory, tCARegisters::kQueueCount, kReadOnly);
        tTopology device = deviceWith(latching, kRelays, closeSettling);
        state = load(device);
        command = createCommand(commandClass);
        timing.reset(new tPassiveTimingPrimitive(state->getTimingInfoRef(status)));
        if (architecture == tCAArchitecture::kCA3) {
            auto* ca3 = new tCA3ModuleStatus(*statusRegister, *refresh, *timing, 1, 1, *queue);
            moduleStatus.reset(ca3);
            primitive.reset(new tCA3ImmediateModePrimitive(*ca3, *commandRegister, *queue));
        } else {
            moduleStatus.reset(new tCA2ModuleStatusPXI(*statusRegister, *refresh, *timing, 1, 0));
            primitive.reset(new tCA1And2ImmediateModePrimitive(*moduleStatus, *commandRegister));
        }
    }
    ~PXICAModule() override
    {
        primitive.reset();
        moduleStatus.reset();
        statusRegister.reset();
        refresh.reset();
        commandRegister.reset();
        queue.reset();
        factory.release(made);
    }

    tLeakCheck leaks;
    tStatus2 made;
    std::unique_ptr<tCARegisters> registers;
    std::unique_ptr<tPXIBench> bench;
    tPXIHWStorageFactory factory;
    tStoragePtr statusRegister, refresh, commandRegister, queue;
    tSwitchStatePtr state;
    tCommandPtr command;
    std::unique_ptr<tPassiveTimingPrimitive, nQVVEK100::tKernelDelete> timing;
    std::unique_ptr<tModuleStatus, nQVVEK100::tKernelDelete> moduleStatus;
    std::unique_ptr<tCA1And2ImmediateModePrimitive, nQVVEK100::tKernelDelete> primitive;
};

TEST_F(PXICAModule, CA2WordsReachTheModuleInOrderAfterTheirWaits)
{
    bringUp(tCAArchitecture::kCA2, true, "nQVKOR100::nCA2CommandSeeds::tK41Command");
    tStatus2 status;
    tWords first =
        runSteps(*command, *state, *primitive, {closeRelay(3), closeRelay(11), settle(), delay(9000)}, status);
    // The list ends with a delay word: the first word of the next list waits for the settle.
    EXPECT_EQ(primitive->settlePending(), 1u);
    tWords second = runSteps(*command, *state, *primitive, {openRelay(3), closeRelay(17), openRelay(11)}, status);
    EXPECT_EQ(status.getCode(), 0);

    tWords all = first;
    all.insert(all.end(), second.begin(), second.end());
    EXPECT_EQ(registers->writesTo(tCARegisters::kCommand), withoutHoldWords(all));
    EXPECT_EQ(registers->overlaps, 0u);
    EXPECT_EQ(registers->unknownWords, 0u);
    expectRelaysAsRecorded(*state, kRelays, [&](u32 n) { return registers->isClosed(n); });
    // The word after the delay word of 9000 - 3000 microseconds came after the module waited it out.
    std::vector<u64> gaps = gapsBetweenWrites(*registers, tCARegisters::kCommand);
    ASSERT_EQ(gaps.size(), all.size() - 1);
    EXPECT_GE(gaps[first.size() - 1], 6000u);
}

// After a reset-all, release-all or power-down word the module works longer than two short waits:
// the next word waits with the long limit.
TEST_F(PXICAModule, AResetReleaseOrPowerDownGivesTheNextWordTheLongLimit)
{
    bringUp(tCAArchitecture::kCA2, false, "nQVKOR100::nCA2CommandSeeds::tXX42Command");
    registers->resetTime = 50000;
    registers->settleTime = 30000;
    for (u32 word : {0x3E000000u, 0x3D000000u, 0x3F000000u}) {
        SCOPED_TRACE(word);
        nQVVEK100::nTest::advanceVirtualClock(100'000'000);  // idle again after the word before
        registers->clearLog();
        tCommandList list;
        list.pushBack(word);
        list.pushBack(0x0000FFFD);
        tStatus2 status;
        primitive->setCommands(list, status);
        EXPECT_EQ(status.getCode(), 0);
        EXPECT_EQ(registers->writesTo(tCARegisters::kCommand), (tWords{word, 0x0000FFFD}));
        EXPECT_GE(gapsBetweenWrites(*registers, tCARegisters::kCommand).at(0), 30000u);
    }
    // Timed, a reset-all is still awaited on the module, with the long limit.
    tStatus2 timed;
    primitive->setImmediateExecuteTime(1000000, 4000, timed);
    nQVVEK100::nTest::advanceVirtualClock(100'000'000);
    registers->clearLog();
    tCommandList list;
    list.pushBack(0x3E000000);
    list.pushBack(0x0000FFFD);
    primitive->setCommands(list, timed);
    EXPECT_EQ(timed.getCode(), 0);
    EXPECT_GE(gapsBetweenWrites(*registers, tCARegisters::kCommand).at(0), 50000u);
    EXPECT_EQ(registers->overlaps, 0u);
}

TEST_F(PXICAModule, CA2TimedModeWaitsTheSettlingTimeInsteadOfWritingDelays)
{
    bringUp(tCAArchitecture::kCA2, false, "nQVKOR100::nCA2CommandSeeds::tXX42Command");
    tStatus2 status;
    primitive->setImmediateExecuteTime(1000000, 4000, status);
    tWords words =
        runSteps(*command, *state, *primitive, {closeRelay(0), settle(), closeRelay(9), delay(5000)}, status);
    EXPECT_EQ(status.getCode(), 0);
    tWords written;
    for (u32 word : words)
        if (tCA1And2ImmediateModePrimitive::kindOf(word) != tCA1And2ImmediateModePrimitive::kDelayWord)
            written.push_back(word);
    EXPECT_EQ(registers->writesTo(tCARegisters::kCommand), written);
    ASSERT_EQ(written.size(), 3u);  // relay 0, relay 9, the template
    std::vector<u64> gaps = gapsBetweenWrites(*registers, tCARegisters::kCommand);
    EXPECT_GE(gaps[0], kCloseSettling);  // the settle's delay word became a wait of the settling time
    EXPECT_EQ(registers->overlaps, 0u);
    expectRelaysAsRecorded(*state, kRelays, [&](u32 n) { return registers->isClosed(n); });
}

// The software waits of the timed mode spin: they hold where the context may not sleep.
TEST_F(PXICAModule, CA2TimedWaitsHoldWhereSleepingIsRefused)
{
    bringUp(tCAArchitecture::kCA2, false, "nQVKOR100::nCA2CommandSeeds::tXX42Command");
    tStatus2 status;
    primitive->setImmediateExecuteTime(1000000, 4000, status);
    tCommandList list;
    for (u32 word : {0x3E000000u, 0x3C000FA0u, 0x0002FFFDu, 0x2F000588u}) list.pushBack(word);
    tSleepingRefused refused;
    primitive->setCommands(list, status);
    u64 done = tVirtualClock::nowUs();
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(registers->writesTo(tCARegisters::kCommand), (tWords{0x3E000000, 0x0002FFFD}));
    EXPECT_GE(gapsBetweenWrites(*registers, tCARegisters::kCommand).at(0), 4000u);  // the hold word's 0xFA0
    // The delay word and the final settle: one close settling time each after the last word.
    ASSERT_TRUE(registers->log().back().write);
    EXPECT_GE(done - registers->log().back().atNs / 1000, 2 * kCloseSettling);
    EXPECT_EQ(registers->overlaps, 0u);
}

TEST_F(PXICAModule, CA2TimedModeWaitsTheLargerSettlingTimeWhenTheCloseOneIsNotSet)
{
    bringUp(tCAArchitecture::kCA2, false, "nQVKOR100::nCA2CommandSeeds::tXX42Command", tTimingInfo::kNotSet);
    tStatus2 status;
    primitive->setImmediateExecuteTime(1000000, 4000, status);
    u64 start = tVirtualClock::nowUs();
    runSteps(*command, *state, *primitive, {closeRelay(0), delay(5000), closeRelay(9)}, status);
    EXPECT_EQ(status.getCode(), 0);
    std::vector<u64> gaps = gapsBetweenWrites(*registers, tCARegisters::kCommand);
    ASSERT_EQ(gaps.size(), 2u);  // the relay word, the template, the relay word; the delay is waited
    EXPECT_GE(gaps[1], 4000u);  // the open settling time, the larger one set
    EXPECT_LT(tVirtualClock::nowUs() - start, 6000u);
}

TEST_F(PXICAModule, HoldWordsAreNeverWrittenAndAWaitForSettlingListLeavesTheSettleToTheNext)
{
    bringUp(tCAArchitecture::kCA2, false, "nQVKOR100::nCA2CommandSeeds::tXX42Command");
    auto listOf = [](std::initializer_list<u32> words) {
        tCommandList list;
        for (u32 word : words) list.pushBack(word);
        return list;
    };
    tStatus2 status;
    primitive->setCommands(listOf({0x3C000FA0}), status);
    EXPECT_TRUE(registers->writesTo(tCARegisters::kCommand).empty());

    primitive->setWFSCommand(listOf({0x0000FFFD, 0x2F001388}), status);
    u64 written = tVirtualClock::nowUs();
    EXPECT_LT(written - registers->log().back().atNs / 1000, 100u);  // no wait for the 5000 of the delay
    primitive->setWFSCommand(listOf({0x0001FFFD}), status);  // the settle is pending: nothing written
    EXPECT_EQ(registers->writesTo(tCARegisters::kCommand), (tWords{0x0000FFFD, 0x2F001388}));
    primitive->setCommands(listOf({0x0001FFFD}), status);  // waits for the settle first
    EXPECT_GE(gapsBetweenWrites(*registers, tCARegisters::kCommand).back(), 5000u);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(registers->overlaps, 0u);

    // Timed, a hold word is waited out in software, and still not written.
    primitive->setImmediateExecuteTime(1000000, 4000, status);
    registers->clearLog();
    primitive->setCommands(listOf({0x0000FFFD, 0x3C000FA0, 0x0001FFFD}), status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(registers->writesTo(tCARegisters::kCommand), (tWords{0x0000FFFD, 0x0001FFFD}));
    EXPECT_GE(gapsBetweenWrites(*registers, tCARegisters::kCommand).at(0), 4000u);
}

TEST_F(PXICAModule, CA3WritesALongListInPiecesThatFitItsQueue)
{
    bringUp(tCAArchitecture::kCA3, false, "nQVKOR100::nCA2CommandSeeds::tM24And26Command");
    std::vector<tStep> steps;
    for (u32 i = 0; i < 150; ++i) {  // one word each: no two in a row on one bank
        u32 relay = i % 3 * 8 + i / 3 % 8;
        steps.push_back(i / 24 % 2 == 0 ? closeRelay(relay) : openRelay(relay));
    }
    steps.push_back(closeRelay(2));
    steps.push_back(delay(10000));  // the template word (0) before the delay opens nothing
    tStatus2 status;
    tWords words = runSteps(*command, *state, *primitive, steps, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_GT(words.size(), 127u);
    EXPECT_EQ(registers->overruns, 0u);
    EXPECT_EQ(registers->queued(), 0u);  // the final settle waited until the module ran them all
    EXPECT_EQ(registers->executed(), withoutHoldWords(words));
    expectRelaysAsRecorded(*state, kRelays, [&](u32 n) { return registers->isClosed(n); });
    EXPECT_TRUE(registers->isClosed(2));

    tStatus2 timed;
    primitive->setImmediateExecuteTime(1000000, 52, timed);
    primitive->setCommands(tCommandList{}, timed);
    EXPECT_EQ(timed.getCode(), kStatusInvalidArgument);
}

TEST_F(PXICAModule, AModuleThatStaysBusyStopsTheListBeforeItsFirstWord)
{
    bringUp(tCAArchitecture::kCA2, false, "nQVKOR100::nCA2CommandSeeds::tXX42Command");
    registers->faults.staysBusy = true;
    tStatus2 status;
    u64 start = tVirtualClock::nowUs();
    runSteps(*command, *state, *primitive, {closeRelay(0), closeRelay(8)}, status);
    EXPECT_EQ(status.getCode(), kStatusTimeout);
    EXPECT_LT(tVirtualClock::nowUs() - start, 2 * 10000 + 1000u);
    EXPECT_TRUE(registers->writesTo(tCARegisters::kCommand).empty());

    registers->faults.staysBusy = false;
    registers->faults.readsAllOnes = true;
    tStatus2 absent;
    runSteps(*command, *state, *primitive, {closeRelay(1)}, absent);
    EXPECT_EQ(absent.getCode(), kStatusModuleAbsent);
}

// A PXIA1 module: each word waits until the module is ready, and a word marked to settle makes the
// next one wait for the relays.
TEST(PXIA1ImmediateMode, WordsWaitForReadyAndMarkedWordsForTheSettle)
{
    tLeakCheck leaks;
    nQVHost::tPXIA1Registers registers;
    registers.settleTime = 900;
    tPXIBench bench(registers, 16);
    tPXIHWStorageFactory factory;
    tStatus2 status;
    factory.initialize(0, bench.device(), status);
    tStoragePtr statusRegister = makeStorage(factory, nQVHost::tPXIA1Registers::kStatus, kReadOnly, 16);
    tStoragePtr commandRegister = makeStorage(factory, nQVHost::tPXIA1Registers::kCommand, kWriteOnly, 16);
    tSwitchStatePtr state = load(deviceWith(false));
    tCommandPtr command = createCommand("nQVKOR100::tPXIA1Command");
    tPassiveTimingPrimitive timing(state->getTimingInfoRef(status));
    tPXIA1ModuleStatus moduleStatus(*statusRegister, timing);
    tPXIA1ImmediateModePrimitive primitive(moduleStatus, *commandRegister);
    tWords words = runSteps(
        *command, *state, primitive, {closeRelay(3), closeRelay(5), settle(), closeRelay(9), openRelay(3)}, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(words, (tWords{0x8028, 0x0102, 0x0020}));
    EXPECT_EQ(registers.writesTo(nQVHost::tPXIA1Registers::kCommand), words);
    EXPECT_EQ(registers.overlaps, 0u);
    EXPECT_GE(gapsBetweenWrites(registers, nQVHost::tPXIA1Registers::kCommand)[0], registers.settleTime);
    expectRelaysAsRecorded(*state, kRelays, [&](u32 n) { return registers.isClosed(n); });

    // A list that ends with a marked word returns once the relays have settled.
    tCommandList marked;
    marked.pushBack(0x8101);
    primitive.setCommands(marked, status);
    EXPECT_EQ(status.getCode(), 0);
    u64 writtenAt = 0;
    for (const nQVHost::tRegisterAccess& access : registers.log())
        if (access.write && access.reg == nQVHost::tPXIA1Registers::kCommand) writtenAt = access.atNs / 1000;
    EXPECT_GE(tVirtualClock::nowUs() - writtenAt, registers.settleTime);
}

// The chassis modules, through their slot in a modelled chassis.
class ChassisModule : public ::testing::Test {
protected:
    void bringUp(nQVHost::tLoggedRegisters& registers, const char* commandClass, tTopology device)
    {
        bench = std::make_unique<tVOLXBench>(registers);
        tStatus2 status;
        factory.initialize(0, bench->device(), status);
        EXPECT_EQ(status.getCode(), 0);
        state = load(device);
        command = createCommand(commandClass);
        timing.reset(new tPassiveTimingPrimitive(state->getTimingInfoRef(status)));
    }
    template <class Status> std::unique_ptr<Status, nQVVEK100::tKernelDelete> moduleStatusOver(iHWStorage* storage)
    {
        return std::unique_ptr<Status, nQVVEK100::tKernelDelete>(
            new Status(storage, *timing, tVOLXBench::kModuleID, &factory, &guid));
    }

    tLeakCheck leaks;
    std::unique_ptr<tVOLXBench> bench;
    tVOLXHWStorageFactory factory;
    tSwitchStatePtr state;
    tCommandPtr command;
    std::unique_ptr<tPassiveTimingPrimitive, nQVVEK100::tKernelDelete> timing;
    tGUID guid{std::array<u8, 16>{4, 4}};
};

TEST_F(ChassisModule, CA1WordsMoveTheRelaysAndTheTemplateMovesNone)
{
    tCARegisters registers(tCAArchitecture::kCA1, true);
    bringUp(registers, "nQVKOR100::tCA1Command", deviceWith(true));
    tStoragePtr statusRegister = makeStorage(factory, tCARegisters::kStatus, kReadOnly);
    tStoragePtr commandRegister = makeStorage(factory, tCARegisters::kCommand, kWriteOnly);
    auto moduleStatus = moduleStatusOver<tCA1ModuleStatus>(statusRegister.get());
    tCA1And2ImmediateModePrimitive primitive(*moduleStatus, *commandRegister);
    tStatus2 status;
    tWords words = runSteps(*command, *state, primitive,
        {closeRelay(2), closeRelay(10), delay(6000), openRelay(2), closeRelay(20), settle()}, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(registers.writesTo(tCARegisters::kCommand), words);
    EXPECT_EQ(registers.overlaps, 0u);
    EXPECT_EQ(registers.unknownWords, 0u);
    expectRelaysAsRecorded(*state, kRelays, [&](u32 n) { return registers.isClosed(n); });
    EXPECT_EQ(bench->chassis.moduleIDReads, 1u);  // checked with the first wait, then trusted
}

TEST_F(ChassisModule, VOLXA2WordsReachTheModuleAtEverySettleMarker)
{
    nQVHost::tVOLXA2Registers registers;
    bringUp(registers, "nQVKOR100::tVOLXA2Command", deviceWith(false, 64));
    tStoragePtr statusRegister = makeStorage(factory, nQVHost::tVOLXA2Registers::kStatus, kReadOnly);
    tStoragePtr storages[4] = {makeStorage(factory, 1, kWriteOnly), makeStorage(factory, 6, kWriteOnly),
        makeStorage(factory, 55, kWriteOnly), makeStorage(factory, 52, kWriteOnly)};
    auto moduleStatus = moduleStatusOver<tVOLXA2ModuleStatus>(statusRegister.get());
    tVOLXA2ImmediateModePrimitive primitive(*moduleStatus, *storages[0], *storages[1], *storages[2], *storages[3]);
    tStatus2 status;
    runSteps(
        *command, *state, primitive, {closeRelay(2), closeRelay(13), settle(), closeRelay(33), closeRelay(41)}, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(registers.writesTo(55), tWords{0x00002004});  // at the marker; the end has nothing new for it
    EXPECT_EQ(registers.writesTo(1), tWords{0x10});  // relay 33: bank 4, bit 1 at bit 3
    EXPECT_EQ(registers.writesTo(6), (tWords{0, 0x08}));  // relay 41: bank 5, bit 1 at bit 2
    expectRelaysAsRecorded(*state, 64, [&](u32 n) { return registers.isClosed(n); });
    EXPECT_EQ(bench->chassis.moduleIDReads, 1u);

    tStatus2 refused;
    tCommandList trigger;
    trigger.pushBack(0x20000000);
    primitive.setCommands(trigger, refused);  // a trigger output is no word for it
    EXPECT_EQ(refused.getCode(), kStatusInvalidArgument);
}

// Bank 7 of a VOLXA2 selects the signal paths: once bit 1 has closed (or bit 2 opened), bit 2 may
// only move after what is pending has been sent and has settled.
TEST_F(ChassisModule, VOLXA2SettlesASignalPathChangeBeforeBit2Moves)
{
    nQVHost::tVOLXA2Registers registers;
    bringUp(registers, "nQVKOR100::tVOLXA2Command", deviceWith(false, 64));
    tStoragePtr statusRegister = makeStorage(factory, nQVHost::tVOLXA2Registers::kStatus, kReadOnly);
    tStoragePtr storages[4] = {makeStorage(factory, 1, kWriteOnly), makeStorage(factory, 6, kWriteOnly),
        makeStorage(factory, 55, kWriteOnly), makeStorage(factory, 52, kWriteOnly)};
    auto moduleStatus = moduleStatusOver<tVOLXA2ModuleStatus>(statusRegister.get());
    tVOLXA2ImmediateModePrimitive primitive(*moduleStatus, *storages[0], *storages[1], *storages[2], *storages[3]);
    constexpr u32 kBank7 = 7u << 26;
    struct tCase {
        const char* what;
        tWords list;
        tWords reg52;  // what reaches register 52, in order
        bool settledBetween;
    };
    const tCase cases[] = {
        {"bit 1 closes, then bit 2 closes", {kBank7 | 2, kBank7 | 6}, {0x200, 0x600}, true},
        // From 0b110: bit 1 opening is no event; bit 2 opening is, and sends what was pending first.
        {"bit 2 opens, then closes again", {kBank7 | 4, kBank7 | 0, kBank7 | 4}, {0x400, 0x400}, true},
        {"bit 0 alone: no event", {kBank7 | 5, kBank7 | 4}, {0x400}, false},
    };  // each case starts where the one before ended
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        registers.clearLog();
        tStatus2 status;
        tCommandList list;
        for (u32 word : c.list) list.pushBack(word);
        primitive.setCommands(list, status);
        EXPECT_EQ(status.getCode(), 0);
        EXPECT_EQ(registers.writesTo(52), c.reg52);
        if (c.settledBetween) {
            EXPECT_GE(gapsBetweenWrites(registers, 52).at(0), kCloseSettling);
        }
        u32 last = c.list.back() & 7;
        for (u32 bit = 0; bit < 3; ++bit) EXPECT_EQ(registers.isClosed(56 + bit), (last >> bit & 1) != 0);
    }
}

TEST_F(ChassisModule, K53ControlWordsWaitForTheModuleAndSettlePointsForTheRelays)
{
    nQVHost::tK53Registers registers;
    bringUp(registers, "nQVKOR100::tVOLXA1K53Command", deviceWith(false, 8));
    tStoragePtr statusRegister = makeStorage(factory, nQVHost::tK53Registers::kStatus, kReadOnly);
    tStoragePtr control = makeStorage(factory, nQVHost::tK53Registers::kControl, kWriteOnly);
    auto moduleStatus = moduleStatusOver<tVOLXA1_K5XModuleStatus>(statusRegister.get());
    tVOLXA1_K5XImmediateModePrimitive primitive(*moduleStatus, *control);
    tStatus2 status;
    tWords words =
        runSteps(*command, *state, primitive, {closeRelay(1), closeRelay(4), settle(), openRelay(1)}, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(words, (tWords{0xFFFFED12, 0, 0xFFFFEF10}));
    EXPECT_EQ(registers.writesTo(nQVHost::tK53Registers::kControl), (tWords{0xFFFFED12, 0xFFFFEF10}));
    EXPECT_GE(gapsBetweenWrites(registers, nQVHost::tK53Registers::kControl)[0], registers.settleTime);
    expectRelaysAsRecorded(*state, 8, [&](u32 n) { return registers.isClosed(n); });
    EXPECT_EQ(registers.unknownWords, 0u);
}

}  // namespace
