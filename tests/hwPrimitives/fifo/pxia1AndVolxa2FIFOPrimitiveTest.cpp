// The PXIA1 and VOLXA2 FIFO primitives against modelled modules. PXIA1 words carry a bank in bits 8
// to 13 and its closed mask in bits 0 to 7; code 50 (0x32xx) waits for a trigger. VOLXA2 words carry
// their kind in bits 29 to 31: 2 selects the channel of bits 0 to 8, 3 waits the scan delay, 4 waits
// for a trigger, 5 marks a settle.
#include "hwPrimitives/fifo/tUnsupportedFIFOPrimitive.h"
#include "interfaces/iImmediateModePrimitive.h"
#include "registry/registries.h"
#include "tests/command/commandTesting.h"
#include "tests/hwPrimitives/fifo/fifoBenches.h"
#include "tests/pathManager/pathFixtures.h"
#include "tests/support/leakCheck.h"
#include "tests/support/primitiveDoubles.h"
#include "tests/support/registriesWarm.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVHost::tPXIA1Registers;
using tWords = std::vector<u32>;

// Drives each FIFO primitive against a modelled module and compares two views: what the primitive
// reports (codes, counts, armed and done) and what the model's registers hold or logged. The usual
// path is loadCommands, start, triggers, then stop, and the primitives refuse a trigger outside a
// started scan. Errors a test provokes go to a status of their own, so that the shared status can
// still be checked for 0. The VOLXA2 tests add a fake relay command and a recorder in the global
// immediate-mode registry, tied to the primitive by its GUID. The last test covers the primitive
// that supports nothing.
constexpr u32 kBank0Relay0 = 0x0001;
constexpr u32 kBank0Relay1 = 0x0002;
constexpr u32 kPXIA1Wait = 0x3200;
// Code 52 in bits 8 to 13. The lists given to loadCommands never contain it: the primitive appends
// it, so a loaded count is one more than the command words that were kept.
constexpr u32 kPXIA1End = 0x3400;

// The trigger source setting of the routing.
struct tSkip final : iTriggerWaitSkip {
    u32 skipsTriggerWaits() const noexcept override { return skip; }
    // Tests change this after the primitive is made, and the next load must follow it, so the
    // setting has to be read at load time and not copied at construction.
    u32 skip = 0;
};

// Members are destroyed in reverse order: the primitive goes before the routing and the storages
// it was given, and the leak check goes last, after all that it has to see released. Keep leaks
// first and primitive last.
class PXIA1FIFOPrimitive : public ::testing::Test {
protected:
    PXIA1FIFOPrimitive() { primitive.reset(module.makePrimitive(status, &routing)); }

    tLeakCheck leaks;
    tPXIA1ScanModule module;
    tSkip routing;
    tStatus2 status;
    tOwned<tPXIA1FIFOPrimitive> primitive;
};

TEST_F(PXIA1FIFOPrimitive, LoadsAfterAResetAndRefusesMoreThanItsDepth)
{
    // The FIFO is compared as a whole, so a load that appended to the words of an earlier one,
    // rather than resetting first, would fail at the second load below.
    primitive->loadCommands(listOf({kBank0Relay0, kPXIA1Wait, kBank0Relay1}), 1, status);
    EXPECT_EQ(module.registers.fifo(), (tWords{kBank0Relay0, kPXIA1Wait, kBank0Relay1, kPXIA1End}));
    // Bit 2 is the continuous mode and bit 0 the reset. The last control write must have the first
    // set and the second clear, or the FIFO would be left in reset.
    EXPECT_EQ(module.registers.writesTo(tPXIA1Registers::kControl).back() & 0x5, 0x4u) << "continuous, reset done";

    routing.skip = 1;
    primitive->loadCommands(listOf({kBank0Relay0, kPXIA1Wait, kBank0Relay1}), 0, status);
    EXPECT_EQ(module.registers.fifo(), (tWords{kBank0Relay0, kBank0Relay1, kPXIA1End})) << "waits left out";
    u32 loaded = 0, free = 0, bits = 0;
    primitive->getFIFOSpace(loaded, free, bits, status);
    EXPECT_EQ(loaded, 3u);
    // The depth is 1024 words and the end word takes one of them: two relay words and the end word
    // make 3, and 1024 - 3 = 1021.
    EXPECT_EQ(free, 1021u);
    EXPECT_EQ(bits, 16u);
    EXPECT_EQ(status.getCode(), 0);

    // The two sides of the limit. 1023 words and the end word fill all 1024 places and load
    // without error; 1024 words need 1025 and are refused. The count still reports 1025 then,
    // while the free space stays at 0 instead of wrapping below it.
    for (u32 words : {1023u, 1024u}) {
        tCommandList list;
        for (u32 i = 0; i < words; ++i) list.pushBack(kBank0Relay0);
        tStatus2 load;
        primitive->loadCommands(list, 0, load);
        primitive->getFIFOSpace(loaded, free, bits, status);
        EXPECT_EQ(loaded, words + 1);
        EXPECT_EQ(free, 0u);
        EXPECT_EQ(load.getCode(), words == 1023 ? 0 : kStatusFIFOWordLimit);
    }
}

TEST_F(PXIA1FIFOPrimitive, RunsTheSequencerToItsTriggers)
{
    primitive->loadCommands(listOf({kBank0Relay0, kPXIA1Wait, kBank0Relay1, kPXIA1Wait}), 0, status);
    tStatus2 early;
    // Before the start there is no trigger wait to ask about, so the query itself fails instead of
    // answering 0.
    primitive->isWaitingForTrigger(early);
    EXPECT_EQ(early.getCode(), kStatusFIFONotReady);
    primitive->start(status);
    EXPECT_EQ(primitive->isArmed(status), 1u);
    EXPECT_EQ(primitive->isWaitingForTrigger(status), 1u);
    EXPECT_TRUE(module.registers.isClosed(0));
    primitive->softwareTrigger(status);
    EXPECT_TRUE(module.registers.isClosed(1));
    // A word carries the closed mask of its whole bank, so 0x0002 closes relay 1 and opens relay 0
    // in one step; no separate open word is needed.
    EXPECT_FALSE(module.registers.isClosed(0));
    // A trigger from outside the driver passes the second wait, and the sequencer goes on to the
    // end word.
    module.registers.pulseTrigger();
    // The module has run to its end; the driver's image of the run bit knows nothing of it.
    EXPECT_FALSE(module.registers.isRunning());
    // Only stop clears that image, so isDone stays 0 here although the model has finished. Code
    // that polls isDone on a real module must not expect it to change by itself.
    EXPECT_EQ(primitive->isDone(status), 0u);
    primitive->stop(status);
    EXPECT_EQ(primitive->isDone(status), 1u);
    EXPECT_EQ(status.getCode(), 0);
    tStatus2 late;
    primitive->softwareTrigger(late);
    EXPECT_EQ(late.getCode(), kStatusFIFONotReady);
    primitive->endScan(status);
    EXPECT_TRUE(module.registers.fifo().empty());
}

// The control storage keeps an image of the register. A reset bit left set in it after a failed
// write would go out with the next control write, here the one of stop, and reset the FIFO at the
// wrong time.
TEST_F(PXIA1FIFOPrimitive, APulseWhoseWriteFailedDoesNotFireLater)
{
    primitive->loadCommands(listOf({kBank0Relay0}), 0, status);
    module.bus().busError = -50004;  // the write of the reset pulse fails
    tStatus2 failed;
    primitive->loadCommands(listOf({kBank0Relay1}), 0, failed);
    EXPECT_EQ(failed.getCode(), -50004);
    module.bus().busError = 0;
    // Empties the log so that the loop below sees the writes of stop alone.
    module.registers.clearLog();
    primitive->stop(status);
    // Without a write to look at, the loop would pass having checked nothing.
    ASSERT_FALSE(module.registers.writesTo(tPXIA1Registers::kControl).empty());
    for (u32 value : module.registers.writesTo(tPXIA1Registers::kControl))
        EXPECT_EQ(value & 1, 0u) << "the reset bit went with a later write";
    EXPECT_EQ(status.getCode(), 0);
}

TEST(PXIA1FIFOPrimitiveSimulated, WritesOnlyTheEndWordAndIsDoneAtOnce)
{
    tLeakCheck leaks;
    tPXIA1ScanModule module(tMode::kSimulated);
    tStatus2 status;
    tOwned<tPXIA1FIFOPrimitive> primitive(module.makePrimitive(status));
    primitive->loadCommands(listOf({kBank0Relay0, kPXIA1Wait}), 0, status);
    u32 loaded = 0, free = 0, bits = 0;
    primitive->getFIFOSpace(loaded, free, bits, status);
    // Neither the relay word nor the wait is counted, only the end word.
    EXPECT_EQ(loaded, 1u);
    primitive->start(status);
    EXPECT_EQ(primitive->isDone(status), 1u);
    EXPECT_EQ(status.getCode(), 0);
    // The bench's model exists in simulated mode too, but the factory got no device, so nothing
    // may reach it.
    EXPECT_TRUE(module.registers.log().empty());
}

// Kind 2 in the top three bits: select(5) is 0x40000005. The channel is not masked, so it must
// stay within bits 0 to 8, at most 511, or it spills into other fields.
constexpr u32 select(u32 channel) { return 0x40000000 | channel; }
constexpr u32 kDelayStep = 0x60000000;
constexpr u32 kWaitPoint = 0x80000000;
constexpr u32 kSettleMarker = 0xA0000000;

// A command that encodes each relay action as one word and keeps the names it was given.
class tNamingCommand final : public nQVULM100::tBrokerClass<tNamingCommand, iCommand> {
public:
    static constexpr const char* kClassName = "nQVTest::tNamingCommand";
    void getImmediateCommands(u32, u32, u32, tSwitchState&, tCommandList&, tStatus2&) noexcept override { }
    u32 getImmediateCommands(
        const tRelayActions& actions, tCommandList& commands, tSwitchState&, u32, tStatus2& status) noexcept override
    {
        for (const tRelayAction& action : actions) {
            names.emplace_back(action.relay.str());
            // The word is numbered by the names kept so far, so the first relay gives 0x04000001.
            // Numbering runs on across calls until a test clears names.
            commands.pushBack(0x04000000 | static_cast<u32>(names.size()));
            // The error comes after the word is appended, which leaves the caller a half-built
            // list, as a real failure part way would.
            if (failWith != 0) {
                setError(status, failWith);
                break;
            }
        }
        return 0;
    }
    void getScanningCommands(
        const tRelayActions&, tActionTableSpecification*, tCommandList&, tSwitchState&, tStatus2&) noexcept override
    {
    }
    void getSwitchStateTransitionCommands(tCommandList&, tSwitchState&, tSwitchStateTransition,
        tSwitchStateTransitionOptimizationType, tStatus2&) noexcept override
    {
    }
    std::vector<std::u16string> names;
    i32 failWith = 0;  // set after the first word
};

const tGUID kVOLXA2GUID(std::array<u8, 16>{0xA2, 1});

// Counts the driver GUIDs attached to an error. A status without a description counts as 0.
u64 guidItems(const tStatus2& status)
{
    const auto* description = status.getDescription();
    u64 count = 0;
    for (u64 i = 0; description != nullptr && i < description->itemCount(); ++i)
        count += description->usageAt(i) == nUsage::kDriverGUID ? 1 : 0;
    return count;
}

class VOLXA2FIFOPrimitive : public ::testing::Test {
protected:
    VOLXA2FIFOPrimitive() { primitive.reset(module.makePrimitive(&command, status)); }
    std::optional<u32> selected() const { return module.registers.selected(); }
    // A failed ASSERT returns from this helper only; the calling test goes on.
    void trigger()
    {
        primitive->softwareTrigger(status);
        ASSERT_EQ(status.getCode(), 0);
    }

    tRegistriesWarm ready;
    tLeakCheck leaks;
    tVOLXA2ScanModule module{kVOLXA2GUID};
    tNamingCommand command;
    tStatus2 status;
    tOwned<tVOLXA2FIFOPrimitive> primitive;
};

TEST_F(VOLXA2FIFOPrimitive, StepsItsSelectsOneSoftwareTriggerAtATime)
{
    primitive->loadCommands(listOf({select(3), kWaitPoint, kSettleMarker, select(5), kWaitPoint}), 1, status);
    primitive->start(status);
    ASSERT_EQ(status.getCode(), 0);
    // Only selects reach the module's list. Wait points and the settle marker shape the stepping
    // and take no place in it, hence 2 loaded and 512 - 2 = 510 free below; the 9 bits are those
    // of a channel number.
    EXPECT_EQ(module.registers.selects(), (tWords{3, 5}));
    EXPECT_EQ(primitive->isArmed(status), 1u);
    EXPECT_EQ(selected(), 3u);
    trigger();
    EXPECT_EQ(selected(), 5u);
    trigger();
    EXPECT_EQ(selected(), 3u) << "from the last back to the first";
    EXPECT_EQ(primitive->isDone(status), 0u) << "a VOLXA2 scan never ends";
    u32 loaded = 0, free = 0, bits = 0;
    primitive->getFIFOSpace(loaded, free, bits, status);
    EXPECT_EQ(loaded, 2u);
    EXPECT_EQ(free, 510u);
    EXPECT_EQ(bits, 9u);

    // A list that starts at a wait point passes its delay step on the first trigger.
    u64 delay = 0;
    {
        tStatus2 own;
        module.timing.getTimingInfoRef(own).setScanConDelay(2500, own);
    }
    primitive->loadCommands(listOf({kWaitPoint, kDelayStep, select(7), kWaitPoint}), 1, status);
    primitive->start(status);
    u64 before = tVirtualClock::nowUs();
    trigger();
    delay = tVirtualClock::nowUs() - before;
    // The delay is rounded up to whole milliseconds: 3499 / 1000 gives 3, so the clock must move
    // by at least 3000 microseconds.
    EXPECT_GE(delay, 3000u) << "(2500 + 999) / 1000 milliseconds";
    EXPECT_EQ(selected(), 7u);
    trigger();
    EXPECT_EQ(selected(), 7u) << "one select: the step comes back to it";

    primitive->stop(status);
    tStatus2 stopped;
    primitive->softwareTrigger(stopped);
    EXPECT_EQ(stopped.getCode(), kStatusFIFONotReady);
    tStatus2 query;
    primitive->isWaitingForTrigger(query);
    EXPECT_EQ(query.getCode(), kStatusNoTriggerWaitQuery);
}

TEST_F(VOLXA2FIFOPrimitive, RefusesListsItCannotScan)
{
    struct tCase {
        tWords words;
        u32 continuous;
        i32 code;
    };
    tWords tooMany;
    // One select more than the 512 that fit. The remainder keeps the channels within 0 to 63, so
    // the count is the only ground for refusal.
    for (u32 i = 0; i < 513; ++i) tooMany.push_back(select(i % 64));
    const tCase cases[] = {
        {{select(1), kWaitPoint}, 0, kStatusFIFOLoadMode},
        {{select(1), 0x20000000}, 1, kStatusInvalidArgument},  // a trigger output has no place here
        {{select(1), 0xE0000000}, 1, kStatusInvalidArgument},
        {tooMany, 1, kStatusFIFOWordLimit},
    };
    primitive->loadCommands(listOf({select(3), kWaitPoint, select(5), kWaitPoint}), 1, status);
    for (const tCase& c : cases) {
        tStatus2 refused;
        primitive->loadCommands(listOf(c.words), c.continuous, refused);
        EXPECT_EQ(refused.getCode(), c.code);
        // The load mode and word limit errors carry the driver's GUID; the invalid argument error
        // does not.
        EXPECT_EQ(guidItems(refused), c.code == kStatusInvalidArgument ? 0u : 1u);
        // A refused load leaves the primitive as it was: the list loaded before is the one that starts.
        u32 loaded = 0, free = 0, bits = 0;
        primitive->getFIFOSpace(loaded, free, bits, status);
        EXPECT_EQ(loaded, 2u);
        primitive->start(status);
        EXPECT_EQ(module.registers.selects(), (tWords{3, 5}));
        // Ends the scan so that the next round's start has to write the list again.
        primitive->stop(status);
        ASSERT_EQ(status.getCode(), 0);
    }
}

TEST_F(VOLXA2FIFOPrimitive, OnlyACleanStartArms)
{
    primitive->loadCommands(listOf({select(1), kWaitPoint}), 1, status);
    // The module never reports idle, so the start times out after its list was written and has to
    // take that list back.
    module.registers.faults.staysBusy = true;
    tStatus2 start;
    primitive->start(start);
    EXPECT_EQ(start.getCode(), kStatusTimeout);
    EXPECT_EQ(primitive->isArmed(status), 0u);
    EXPECT_TRUE(module.registers.selects().empty()) << "the failed start stopped the list it loaded";
    tStatus2 step;
    primitive->softwareTrigger(step);
    EXPECT_EQ(step.getCode(), kStatusFIFONotReady) << "no step after a failed start";
}

TEST_F(VOLXA2FIFOPrimitive, AShorterListStartsAtItsFirstWord)
{
    primitive->loadCommands(listOf({select(1), kWaitPoint, select(2), kWaitPoint, select(3), kWaitPoint}), 1, status);
    primitive->start(status);
    trigger();
    trigger();  // the cursor stands on the third select
    // Loaded without a stop, while the cursor is at index 2. A cursor kept from the old list would
    // point past the end of this one, which has a single select.
    primitive->loadCommands(listOf({select(9), kWaitPoint}), 1, status);
    primitive->start(status);
    trigger();
    trigger();
    EXPECT_EQ(selected(), 9u);
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(VOLXA2FIFOPrimitive, ConnectsTheAnalogBusOnlyWhenAskedTo)
{
    tCallLog log;
    tStatus2 made;
    auto* immediate = new tRecordingImmediate(log);
    // Registered under the GUID the primitive was made with, which is how its analog-bus words
    // find this recorder.
    immediateModePrimitiveRegistry().add(
        new tPrimitivePoolEntry<iImmediateModePrimitive>(kVOLXA2GUID, immediate, made), made);
    struct tCase {
        u32 flag;
        std::u16string topology;
        std::vector<std::u16string> relays;
    };
    const tCase cases[] = {
        {0, u"K31/4-Wire 16x1 Mux", {}},
        {1, u"K31/1-Wire 64x1 Mux", {u"ab0"}},
        {1, u"k32/4-WIRE 16x1 mux", {u"ab0", u"ab2"}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.relays.size());
        nQVHost::tTopology device;
        device.topologyName(c.topology);
        tSwitchStatePtr state = load(device);
        command.names.clear();
        log.clear();
        primitive->setAnalogBusFlag(c.flag);
        primitive->prepareScanSwitchState(*state, status);
        EXPECT_EQ(command.names, c.relays);
        primitive->loadCommands(listOf({select(1), kWaitPoint}), 1, status);
        primitive->start(status);
        // One entry for each start with the flag set, however many relays: the 4-wire case sends
        // both of its words in a single call.
        EXPECT_EQ(log.size(), c.flag) << "through the device's immediate-mode primitive";
        EXPECT_EQ(status.getCode(), 0);
    }
    // The registry outlives the test, but the recorder was built on the local log, so the entry
    // must go before the test returns.
    immediateModePrimitiveRegistry().remove(kVOLXA2GUID);
}

// The analog-bus words of a preparation that failed part way are not sent: the start that follows,
// with the flag still set, is refused and writes nothing, rather than run without the bus.
TEST_F(VOLXA2FIFOPrimitive, AFailedPreparationLeavesNoAnalogBusToStartWith)
{
    tCallLog log;
    tStatus2 made;
    immediateModePrimitiveRegistry().add(
        new tPrimitivePoolEntry<iImmediateModePrimitive>(kVOLXA2GUID, new tRecordingImmediate(log), made), made);
    nQVHost::tTopology device;
    device.topologyName(u"K31/4-Wire 16x1 Mux");
    tSwitchStatePtr state = load(device);
    primitive->setAnalogBusFlag(1);
    primitive->prepareScanSwitchState(*state, status);
    ASSERT_EQ(status.getCode(), 0);
    // This preparation breaks off after one relay word. Neither that partial list nor the words of
    // the good preparation before it may be used by the start.
    command.failWith = kStatusRelayUnknown;
    tStatus2 failed;
    primitive->prepareScanSwitchState(*state, failed);
    EXPECT_EQ(failed.getCode(), kStatusRelayUnknown);
    primitive->loadCommands(listOf({select(1), kWaitPoint}), 1, status);
    module.registers.clearLog();
    tStatus2 start;
    primitive->start(start);
    EXPECT_EQ(start.getCode(), kStatusInvalidArgument);
    EXPECT_TRUE(log.empty()) << "no part of the analog bus";
    EXPECT_TRUE(module.registers.log().empty());
    EXPECT_EQ(primitive->isArmed(status), 0u);
    command.failWith = 0;
    primitive->prepareScanSwitchState(*state, status);
    // Started without another load: the refused start has kept the select list.
    primitive->start(status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(log.size(), 1u) << "a clean preparation connects the bus again";
    immediateModePrimitiveRegistry().remove(kVOLXA2GUID);
}

TEST(VOLXA2FIFOPrimitiveTiming, UnsetSettlingTimesAreNotWaitedFor)
{
    tLeakCheck leaks;
    tVOLXA2ScanModule module(kVOLXA2GUID, tTimingInfo());
    tNamingCommand command;
    tStatus2 status;
    tOwned<tVOLXA2FIFOPrimitive> primitive(module.makePrimitive(&command, status));
    primitive->loadCommands(listOf({select(1), kWaitPoint}), 1, status);
    u64 before = tVirtualClock::nowUs();
    primitive->start(status);
    primitive->waitUntilIdle(0, status);
    EXPECT_EQ(status.getCode(), 0);
    // An unset time taken literally would be about 4295 seconds; the limit here is a tenth of a
    // second.
    EXPECT_LT(tVirtualClock::nowUs() - before, 100000u) << "not 0xFFFFFFFF microseconds";
}

TEST(UnsupportedFIFOPrimitive, RefusesEveryOperationWithTheDriversGUID)
{
    tLeakCheck leaks;
    tUnsupportedFIFOPrimitive primitive(kVOLXA2GUID);
    tCommandList words;
    u32 a = 0, b = 0, c = 0;
    tSwitchStatePtr state = load(nQVHost::tTopology());
    const std::function<void(tStatus2&)> operations[] = {
        [&](tStatus2& s) { primitive.prepareScanSwitchState(*state, s); },
        [&](tStatus2& s) { primitive.loadCommands(words, 1, s); }, [&](tStatus2& s) { primitive.start(s); },
        [&](tStatus2& s) { primitive.isArmed(s); }, [&](tStatus2& s) { primitive.stop(s); },
        [&](tStatus2& s) { primitive.waitUntilIdle(0, s); }, [&](tStatus2& s) { primitive.endScan(s); },
        [&](tStatus2& s) { primitive.hasHardwareFIFO(s); }, [&](tStatus2& s) { primitive.isWaitingForTrigger(s); },
        [&](tStatus2& s) { primitive.isDone(s); }, [&](tStatus2& s) { primitive.softwareTrigger(s); },
        [&](tStatus2& s) { primitive.getFIFOSpace(a, b, c, s); }};
    for (const auto& operation : operations) {
        // A new status for each call, so that a code left by one operation cannot pass for the
        // refusal of the next.
        tStatus2 status;
        operation(status);
        EXPECT_EQ(status.getCode(), kStatusUnsupported);
        EXPECT_EQ(guidItems(status), 1u);
    }
}

}  // namespace
