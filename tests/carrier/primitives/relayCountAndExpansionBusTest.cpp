// The carrier's relay-count commands and its end of the expansion bus, on carrier models: the
// strobes and waits of the commands, reported failures with their slots, and carriers that learn
// their neighbours' ids over joined links.
#include "carrier/primitives/tExpansionBusPrimitive.h"
#include "carrier/primitives/tRelayCountPrimitive.h"
#include "status/tIntrinsicTypeReportable.h"
#include "tests/support/carrierBench.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using namespace nQVTESSEL100;

template <class F> i32 codeOf(F&& operation)
{
    // Errors that a test expects land here and leave the test's own status at 0 for its later
    // steps.
    tStatus2 status;
    operation(status);
    return status.getCode();
}

constexpr u32 kRelayCountTimeout = 3000;

TEST(RelayCount, CommandsAreStrobesAndTheLastWaitsForTheLogic)
{
    nQVTest::tLeakCheck leaks;
    nQVTest::tCarrierBench bench;
    tStatus2 status;
    tBaseRegisterMap base(bench.bus, status);
    tRelayCountPrimitive counts;
    // A primitive that has no register map yet refuses its commands with a code and does not fail
    // in some other way.
    EXPECT_EQ(codeOf([&](tStatus2& s) { counts.relayCountCommand0(s); }), kStatusCarrierRefused);
    counts.initialize(&base, 0, kRelayCountTimeout, status);
    // Emptied after the setup, so that the log compared below holds the commands' writes alone.
    bench.model.clearLog();
    counts.relayCountCommand1(status);
    // A strobe bit left standing in the register's shadow would go out again with this flush and
    // start the command twice.
    base.flushRegister(nBaseRegister::kReg40, status, 0);
    EXPECT_EQ(bench.writesAt(0x40), std::vector<u32>{1u << 1}) << "written once, not repeated";
    counts.relayCountCommand2(status);
    // The second write is bit 2 alone. Bit 1 of the earlier command is not carried along, so each
    // command starts just its own action.
    EXPECT_EQ(bench.writesAt(0x40), (std::vector<u32>{1u << 1, 1u << 2}));
    EXPECT_EQ(status.getCode(), 0);

    bench.model.setStatus(0x40, 1u << 9);  // the logic stays busy
    // Command 1 returned without looking at the logic; command 2 waits for bit 9 of register 0x40
    // to clear and gives up with the timeout code.
    EXPECT_EQ(codeOf([&](tStatus2& s) { counts.relayCountCommand2(s); }), kStatusRelayCountTimeout);

    tRelayCountPrimitive simulated;
    // The simulated primitive shares the register map of the real one, so any access it made would
    // appear in the log. Bit 9 is still set from above, and command 2 succeeds all the same
    // because it does not wait.
    simulated.initialize(&base, 1, kRelayCountTimeout, status);
    bench.model.clearLog();
    simulated.relayCountCommand0(status);
    simulated.relayCountCommand2(status);
    simulated.checkRelayCountResult(status);
    EXPECT_TRUE(bench.model.accesses().empty());
    EXPECT_EQ(status.getCode(), 0);
}

TEST(RelayCount, AReportedFailureNamesTheSlotsThatDidNotCount)
{
    nQVTest::tLeakCheck leaks;
    nQVTest::tCarrierBench bench;
    tStatus2 status;
    tBaseRegisterMap base(bench.bus, status);
    tRelayCountPrimitive counts;
    counts.initialize(&base, 0, kRelayCountTimeout, status);
    bench.model.setStatus(0x44, 0x1B);
    bench.model.setStatus(0x40, 1u << 11 | 1u << 12);
    // The failure bits are already in place in 0x40 and 0x44, but the check goes by register 0x14
    // first and stays silent without its bit 18.
    counts.checkRelayCountResult(status);
    EXPECT_EQ(status.getCode(), 0) << "no failure while register 0x14 bit 18 is clear";

    bench.model.setStatus(0x14, 1u << 18);
    counts.relayCountCommand2(status);  // its wait reads 0x40
    // Bits 11 and 12 do not hold up the wait or make the command fail; the failure is reported by
    // the check that follows.
    EXPECT_EQ(status.getCode(), 0);
    counts.checkRelayCountResult(status);
    EXPECT_EQ(status.getCode(), kStatusRelayCountFailure12);
    const nQVTESK100::tStatus2Description* description = status.getDescription();
    ASSERT_NE(description, nullptr);
    std::vector<i32> slots;
    // The description holds one item for each failing slot, marked kFailingSlot, with the slot
    // number as a signed value. The cast gives null for an item of another type, so it is asserted
    // before the value is read.
    for (u64 i = 0; i < description->itemCount(); ++i) {
        EXPECT_EQ(description->usageAt(i), nUsage::kFailingSlot);
        const auto* item = nQVULM100::brokerCast<nQVTESK100::tSignedReportable>(&description->itemAt(i));
        ASSERT_NE(item, nullptr);
        slots.push_back(item->values()[0]);
    }
    // The comparison covers the order as well: the slots are reported from the lower to the
    // higher.
    EXPECT_EQ(slots, (std::vector<i32>{3, 6}));
}

// A second carrier on a bus of its own, closed before the bench checks for open buses.
struct tNeighbour {
    tNeighbour()
    {
        tStatus2 status;
        bus = nQVVEK100::openModelBus(model, status);
    }
    ~tNeighbour() { nQVVEK100::closeBus(bus); }
    // The destructor's body closes the bus before the members are destroyed, so the model is still
    // there while its bus is being closed.
    nQVHost::tCarrierModel model;
    nQVVEK100::iBus* bus = nullptr;
};

class ExpansionBus : public ::testing::Test {
protected:
    // The order of the members matters. They are destroyed from the last to the first: the
    // primitives go before the register maps, the maps before the carriers they reach, and the
    // leak check ends when all of them are gone.
    nQVTest::tLeakCheck leaks;
    nQVTest::tCarrierBench bench;
    tNeighbour neighbour;
    tStatus2 status;
    // The maps take the buses and the status in their initializers, so they must stay declared
    // after bench, neighbour and status.
    tBaseRegisterMap base{bench.bus, status};
    tBaseRegisterMap neighbourBase{neighbour.bus, status};
    tExpansionBusPrimitive expansion;
    tExpansionBusPrimitive neighbourExpansion;
};

TEST_F(ExpansionBus, LinkedCarriersLearnEachOthersIds)
{
    // The link is joined before either side is initialized, since initialize stores the link
    // states that checkLinks compares against later. Link 1 of the bench meets link 0 of the
    // neighbour.
    nQVHost::tCarrierModel::join(bench.model, 1, neighbour.model, 0);
    expansion.initialize(&base, 4, 0, 1, status);
    neighbourExpansion.initialize(&neighbourBase, 7, 0, 1, status);
    EXPECT_EQ(expansion.getFirstLink(status), 0u);
    EXPECT_EQ(expansion.getSecondLink(status), 1u);
    u16 first = kNoCarrierID;
    u16 second = kNoCarrierID;
    expansion.readNeighbourIDs(first, second, status);
    EXPECT_EQ(first, kNoCarrierID) << "as preset";
    // The bench's joined link is its second, so the neighbour's id 7 arrives there. Seen from the
    // neighbour the same link is its first, and the bench's id 4 comes back in first.
    EXPECT_EQ(second, 7);
    neighbourExpansion.readNeighbourIDs(first, second, status);
    EXPECT_EQ(first, 4);
    expansion.checkLinks(status);
    EXPECT_EQ(status.getCode(), 0);

    neighbourExpansion.close(status);
    // Closing withdraws the id: the low 16 bits of register 0x10, where initialize published it,
    // go to 0xFFFF.
    EXPECT_EQ(neighbour.model.peek(0x10) & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(codeOf([&](tStatus2& s) { neighbourExpansion.getFirstLink(s); }), kStatusCarrierRefused);
}

TEST_F(ExpansionBus, UnlinkedAndSimulatedCarriersAskNobody)
{
    expansion.initialize(&base, 4, 0, 1, status);
    bench.model.clearLog();
    // Preset to numbers that no carrier here has, which shows that the call itself writes
    // kNoCarrierID for a link without a neighbour.
    u16 first = 1;
    u16 second = 2;
    expansion.readNeighbourIDs(first, second, status);
    EXPECT_EQ(first, kNoCarrierID);
    EXPECT_EQ(second, kNoCarrierID);
    EXPECT_TRUE(bench.model.writes().empty());

    tExpansionBusPrimitive simulated;
    bench.model.setLinkState(0, 1);
    simulated.initialize(&neighbourBase, 9, 1, 1, status);
    EXPECT_EQ(neighbour.model.peek(0x10), 9u) << "the id is published all the same";
    EXPECT_EQ(simulated.getFirstLink(status), 0u);
    simulated.checkLinks(status);
    neighbour.model.clearLog();
    // A simulated close does not withdraw the id as a real one does: with no write made, the 9
    // stays in register 0x10.
    simulated.close(status);
    EXPECT_TRUE(neighbour.model.writes().empty());
    // Each initialize needs a close before it. The first call follows one and succeeds, the second
    // finds the primitive already set up.
    EXPECT_EQ(codeOf([&](tStatus2& s) { simulated.initialize(&neighbourBase, 9, 1, 1, s); }), 0) << "after a close";
    EXPECT_EQ(codeOf([&](tStatus2& s) { simulated.initialize(&neighbourBase, 9, 1, 1, s); }), kStatusCarrierRefused);
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(ExpansionBus, BadAnswersAndAStuckBusEndTheRequest)
{
    bench.model.setLinkState(0, 2);
    expansion.initialize(&base, 4, 0, 1, status);
    u16 first = kNoCarrierID;
    u16 second = kNoCarrierID;
    // The first answer carries 5 in its low 16 bits and 2 above them, and that upper part makes it
    // a bad one. The 6 behind it must stay in the queue, so its size goes from 2 to 1.
    bench.model.pendingAnswers() = {5 | 2u << 16, 6};
    EXPECT_EQ(codeOf([&](tStatus2& s) { expansion.readNeighbourIDs(first, second, s); }), kStatusExpansionState);
    EXPECT_EQ(bench.model.pendingAnswers().size(), 1u) << "no answer read after the bad one";

    // The leftover 6 is dropped first. Both failures give the same code, so a stale answer would
    // hide which of them ended the request.
    bench.model.pendingAnswers().clear();
    bench.model.answerStuck = true;
    EXPECT_EQ(codeOf([&](tStatus2& s) { expansion.readNeighbourIDs(first, second, s); }), kStatusExpansionState);
}

TEST_F(ExpansionBus, TheLinkCheckSeesFaultsAndChangedLinks)
{
    bench.model.setLinkState(0, 1);
    expansion.initialize(&base, 4, 0, 1, status);
    struct tCase {
        u32 faultDetail;
        i32 code;
    };
    // Bit 16 of register 0x14 announces a fault and register 0x184 tells which: bit 29 gives fault
    // A, bit 28 fault B, and neither of them the general code.
    bench.model.setStatus(0x14, 1u << 16);
    for (const tCase& c : {tCase{1u << 29, kStatusExpansionFaultA}, tCase{1u << 28, kStatusExpansionFaultB},
             tCase{0, kStatusExpansionFault}}) {
        bench.model.setStatus(0x184, c.faultDetail);
        EXPECT_EQ(codeOf([&](tStatus2& s) { expansion.checkLinks(s); }), c.code);
    }
    // With the fault gone the check comes to the links: 1 was stored at initialize and 0 is read
    // now, which counts as changed. State 3 is refused as a state in itself, not reported as a
    // change.
    bench.model.setStatus(0x14, 0);
    bench.model.setLinkState(0, 0);
    EXPECT_EQ(codeOf([&](tStatus2& s) { expansion.checkLinks(s); }), kStatusLinksChanged);
    bench.model.setLinkState(0, 3);
    EXPECT_EQ(codeOf([&](tStatus2& s) { expansion.checkLinks(s); }), kStatusExpansionState);
    EXPECT_EQ(expansion.getFirstLink(status), 1u) << "the stored link is kept";

    // A request on a bus that was held stopped or closed.
    tStatus2 own;
    base.at(nBaseRegister::kReg180).setBits(30, 1, 1, own);
    // The link goes back to 1, because the state 3 left by the check above is an error of its own
    // and could end the request first.
    bench.model.setLinkState(0, 1);
    u16 first = 0;
    u16 second = 0;
    EXPECT_EQ(codeOf([&](tStatus2& s) { expansion.readNeighbourIDs(first, second, s); }), kStatusExpansionClosed);
    // The earlier setting at 30 is not taken back here, and the request still answers stopped, so
    // stopped goes ahead of closed.
    base.at(nBaseRegister::kReg180).setBits(28, 1, 1, own);
    EXPECT_EQ(codeOf([&](tStatus2& s) { expansion.readNeighbourIDs(first, second, s); }), kStatusExpansionStopped);
}

}  // namespace
