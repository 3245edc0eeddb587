#include "connectionState/tRelayBankState.h"
#include "platform/fenra/iControlParameterBlock.h"
#include "status/tStatus.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"
#include "tests/support/streams.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string_view>

namespace {

using namespace nQVKOR100;
using nQVFENRA100::tParameterBlock;
using nQVTest::tBytes;

// One relay's items after its index: usage count, driven, closed, mode.
tBytes& relay(tBytes& bytes, u32 index, u32 usage, u32 driven, u32 closed, i32 mode)
{
    return bytes.u32(index).u32(usage).u32(driven).u32(closed).i32(mode);
}

// Bank 0 (value 0x55) holds relay 0, closed and driven, and relay 3, closed by two counted closes;
// bank 2 holds relay 1, open, with a mode that takes no part in counting.
tBytes bankMapStream()
{
    tBytes bytes;
    bytes.u64(2).u32(0).u32(0x55).u64(2);
    relay(bytes, 0, 0, 1, 1, 1);
    relay(bytes, 3, 2, 0, 1, 1);
    bytes.u32(2).u32(0).u64(1);
    relay(bytes, 1, 0, 0, 0, -7);
    return bytes;
}

template <class T> void readFrom(T& object, const tBytes& bytes, i32& status)
{
    tParameterBlock block;
    nQVTest::load(block, bytes.bytes());
    object.readExternal(block.getReader(), status);
}

template <class T> std::vector<u8> bytesOf(const T& object)
{
    tParameterBlock block;
    i32 status = 0;
    object.writeExternal(block.getWriter(), status);
    EXPECT_EQ(status, 0);
    return nQVTest::contents(block);
}

void expectData(const tRelayStateData& data, u32 usage, u32 driven, u32 closed, i32 mode)
{
    EXPECT_EQ(data.usageCount, usage);
    EXPECT_EQ(data.driven, driven);
    EXPECT_EQ(data.closed, closed);
    EXPECT_EQ(data.mode, mode);
}

TEST(RelayBankStateMap, StreamsCountsKeysAndRecordsByteForByte)
{
    nQVTest::tLeakCheck leaks;
    EXPECT_EQ(bytesOf(tRelayBankStateMap()), tBytes().u64(0).bytes());

    tRelayBankStateMap banks;
    i32 status = 0;
    readFrom(banks, bankMapStream(), status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(banks.map().size(), 2u);
    const tRelayBankState& bank0 = *banks.map().find(0);
    EXPECT_EQ(bank0.bankValue, 0x55u);
    ASSERT_EQ(bank0.relays.map().size(), 2u);
    expectData(*bank0.relays.map().find(3), 2, 0, 1, 1);
    expectData(*banks.map().find(2)->relays.map().find(1), 0, 0, 0, -7);
    EXPECT_EQ(bytesOf(banks), bankMapStream().bytes());

    // An empty stream read over a full map empties it.
    readFrom(banks, tBytes().u64(0), status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(banks.map().empty());
}

TEST(RelayBankStateMap, KeepsTheFirstElementOfAKeyAndWritesInKeyOrder)
{
    nQVTest::tLeakCheck leaks;
    tBytes in;
    in.u64(3).u32(5).u32(1).u64(2);
    relay(in, 2, 0, 0, 1, 0);
    relay(in, 2, 9, 9, 9, 9);  // dropped: index 2 is there already
    in.u32(1).u32(2).u64(0);
    in.u32(5).u32(3).u64(0);  // dropped: bank 5 is there already
    tRelayBankStateMap banks;
    i32 status = 0;
    readFrom(banks, in, status);
    ASSERT_EQ(status, 0);

    tBytes out;
    out.u64(2).u32(1).u32(2).u64(0).u32(5).u32(1).u64(1);
    relay(out, 2, 0, 0, 1, 0);
    EXPECT_EQ(bytesOf(banks), out.bytes());
}

TEST(RelayBankState, MasksTakeBitZeroOfIndicesBelow32)
{
    nQVTest::tLeakCheck leaks;
    tBytes in;
    in.u32(0).u64(6);
    relay(in, 0, 0, 1, 1, 0);
    relay(in, 4, 0, 0, 0, 0);
    relay(in, 5, 0, 2, 2, 0);  // flags of 2 read from a stream: set, but bit 0 clear
    relay(in, 7, 0, 3, 3, 0);
    relay(in, 31, 0, 1, 1, 0);
    relay(in, 32, 0, 1, 1, 0);  // beyond the masks
    tRelayBankState bank;
    tStatus2 status;
    i32 code = 0;
    readFrom(bank, in, code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(bank.getClosedRelays(status), 0x80000081u);
    EXPECT_EQ(bank.getDrivenRelays(status), 0x80000081u);
    EXPECT_EQ(bank.getPresentRelays(status), 0x800000B1u);
    EXPECT_EQ(tRelayBankState().getPresentRelays(status), 0u);
    EXPECT_EQ(status.getCode(), 0);

    tStatus2 failed;
    setError(failed, -1);
    EXPECT_EQ(bank.getClosedRelays(failed), 0u);
    EXPECT_EQ(bank.getPresentRelays(failed), 0u);
}

TEST(RelayBankState, AMissingIndexGivesTheSharedDefaultThatStaysZero)
{
    nQVTest::tLeakCheck leaks;
    tRelayBankState bank;
    i32 code = 0;
    readFrom(
        bank,
        [] {
            tBytes bytes;
            bytes.u32(0).u64(1);
            return relay(bytes, 2, 1, 1, 1, 1);
        }(),
        code);
    const tRelayBankState& constBank = bank;

    tStatus2 status;
    tRelayStateData& missing = bank.getRelayStateData(3, status);
    EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
    EXPECT_EQ(&missing, &defaultRelayStateData());
    missing.close(0, status);  // skipped: the status holds the error
    expectData(defaultRelayStateData(), 0, 0, 0, 0);

    tStatus2 constStatus;
    EXPECT_EQ(&constBank.getRelayStateData(7, constStatus), &defaultRelayStateData());
    EXPECT_EQ(constStatus.getCode(), kStatusInvalidArgument);

    // An error held on entry: the default, and nothing set.
    tStatus2 held;
    setError(held, -1);
    EXPECT_EQ(&bank.getRelayStateData(2, held), &defaultRelayStateData());
    EXPECT_EQ(held.getCode(), -1);

    tStatus2 found;
    expectData(bank.getRelayStateData(2, found), 1, 1, 1, 1);
    EXPECT_EQ(found.getCode(), 0);
}

TEST(RelayStateData, OpensAndClosesWithAndWithoutUsageCounting)
{
    nQVTest::tLeakCheck leaks;
    struct tCase {
        bool close;
        u32 countUsage;
        i32 mode;
        u32 usage, closed;  // before
        u32 usageAfter, closedAfter;
        i32 code;
    };
    const tCase cases[] = {
        {true, 0, 0, 3, 0, 3, 1, 0},  // without counting any mode closes, the count stays
        {true, 1, 1, 0, 0, 1, 1, 0},
        {true, 1, 1, 1, 1, 2, 1, 0},
        {true, 1, 0, 0, 0, 0, 0, kStatusInvalidArgument},
        {true, 1, 2, 0, 0, 0, 0, kStatusInvalidArgument},
        {true, 1, -1, 4, 1, 4, 1, kStatusInvalidArgument},
        {false, 0, 1, 2, 1, 2, 0, 0},
        {false, 1, 1, 2, 1, 1, 1, 0},  // one of two counted closes taken back: still closed
        {false, 1, 1, 1, 1, 0, 0, 0},
        {false, 1, 1, 0, 1, 0, 1, 0},  // closed without counting: a counted open leaves it closed
        {false, 1, 1, 0, 2, 0, 2, 0},
        {false, 1, 0, 1, 1, 1, 1, kStatusInvalidArgument},
        {false, 1, 5, 1, 1, 1, 1, kStatusInvalidArgument},
    };
    for (const tCase& c : cases) {
        tRelayStateData data;
        data.mode = c.mode;
        data.usageCount = c.usage;
        data.closed = c.closed;
        tStatus2 status;
        if (c.close)
            data.close(c.countUsage, status);
        else
            data.open(c.countUsage, status);
        SCOPED_TRACE(testing::Message() << (c.close ? "close" : "open") << " counting " << c.countUsage << " mode "
                                        << c.mode << " usage " << c.usage << " closed " << c.closed);
        EXPECT_EQ(status.getCode(), c.code);
        EXPECT_EQ(data.usageCount, c.usageAfter);
        EXPECT_EQ(data.closed, c.closedAfter);

        tStatus2 held;
        setError(held, -1);
        tRelayStateData before = data;
        data.close(0, held);
        data.open(0, held);
        EXPECT_EQ(data.closed, before.closed);
    }
}

// Each refusal has a site of its own, so that the recorded line tells them apart.
TEST(RelayStateData, RefusalsAreSetWithSitesOfTheirOwn)
{
    nQVTest::tLeakCheck leaks;
    tRelayBankState bank;
    const tRelayBankState& constBank = bank;
    auto counted = [](bool close, i32 mode) {
        return [close, mode](tStatus2& status) {
            tRelayStateData data;
            data.mode = mode;
            if (close)
                data.close(1, status);
            else
                data.open(1, status);
        };
    };
    const std::function<void(tStatus2&)> refusals[] = {
        counted(true, 0),
        counted(true, 2),
        counted(false, 0),
        counted(false, 2),
        [&](tStatus2& status) { bank.getRelayStateData(0, status); },
        [&](tStatus2& status) { constBank.getRelayStateData(0, status); },
    };
    std::set<u32> lines;
    for (const auto& refuse : refusals) {
        tStatus2 status;
        refuse(status);
        EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
        EXPECT_NE(std::string_view(status.getFile()).find("tRelayBankState.cpp"), std::string_view::npos);
        lines.insert(status.getLine());
    }
    EXPECT_EQ(lines.size(), std::size(refusals));
}

TEST(RelayBankStateMap, CopiesAndClonesAreDeep)
{
    nQVTest::tLeakCheck leaks;
    tRelayBankStateMap banks;
    i32 status = 0;
    readFrom(banks, bankMapStream(), status);

    tRelayBankStateMap assigned;
    assigned = banks;
    assigned = assigned;  // NOLINT: self-assignment changes nothing
    assigned.map().find(0)->relays.map().find(0)->closed = 0;
    EXPECT_EQ(banks.map().find(0)->relays.map().find(0)->closed, 1u);
    EXPECT_EQ(bytesOf(tRelayBankStateMap(banks)), bankMapStream().bytes());

    auto* copy = static_cast<nQVULM100::tObject*>(banks.clone(status));
    auto* cloned = nQVULM100::brokerCast<tRelayBankStateMap>(copy);
    ASSERT_NE(cloned, nullptr);
    banks.map().clear();
    EXPECT_EQ(bytesOf(*cloned), bankMapStream().bytes());

    const tRelayBankState& bank = *cloned->map().find(0);
    auto* bankCopy = static_cast<nQVULM100::tObject*>(bank.clone(status));
    auto* dataCopy = static_cast<nQVULM100::tObject*>(bank.relays.map().find(3)->clone(status));
    auto* relaysCopy = static_cast<nQVULM100::tObject*>(bank.relays.clone(status));
    EXPECT_EQ(bytesOf(*nQVULM100::brokerCast<tRelayBankState>(bankCopy)), bytesOf(bank));
    EXPECT_EQ(bytesOf(*nQVULM100::brokerCast<tRelayStateData>(dataCopy)), tBytes().u32(2).u32(0).u32(1).i32(1).bytes());
    EXPECT_EQ(bytesOf(*nQVULM100::brokerCast<tRelayStateDataMap>(relaysCopy)), bytesOf(bank.relays));
    EXPECT_EQ(status, 0);
    delete relaysCopy;
    delete dataCopy;
    delete bankCopy;
    delete copy;

    i32 held = -1;
    EXPECT_EQ(cloned->clone(held), nullptr);
}

template <class T> void expectCreatedByName()
{
    i32 status = 0;
    auto type = nQVULM100::tClass::forName(T::kClassName, status);
    nQVULM100::tObject* object = type.newInstance(status);
    ASSERT_NE(object, nullptr) << T::kClassName;
    EXPECT_NE(nQVULM100::brokerCast<T>(object), nullptr);
    EXPECT_NE(nQVULM100::brokerCast<nQVULM100::iCloneableExternalizable>(object), nullptr);
    EXPECT_EQ(object->getClass(status), T::staticGetClass(status));
    EXPECT_EQ(bytesOf(*nQVULM100::brokerCast<T>(object)), bytesOf(T()));
    type.deleteInstance(object, status);
    EXPECT_EQ(status, 0);

    i32 held = -1;
    EXPECT_EQ(type.newInstance(held), nullptr);
}

TEST(RelayBankRecords, AreCreatedByName)
{
    nQVTest::tLeakCheck leaks;
    expectCreatedByName<tRelayStateData>();
    expectCreatedByName<tRelayStateDataMap>();
    expectCreatedByName<tRelayBankState>();
    expectCreatedByName<tRelayBankStateMap>();
}

TEST(RelayBankStateMap, EveryTruncationEndsInAnErrorWithNothingLeaked)
{
    nQVTest::tLeakCheck leaks;
    const auto bytes = bankMapStream().bytes();
    for (u64 cut = 0; cut < bytes.size(); ++cut) {
        tParameterBlock block;
        block.load(bytes.data(), cut);
        tRelayBankStateMap banks;
        i32 status = 0;
        banks.readExternal(block.getReader(), status);
        EXPECT_EQ(status, nQVULM100::kStatusEndOfData) << "cut at " << cut;
    }
    // Counts of 2^64 - 1 banks and relays, backed by one of each.
    tBytes huge;
    huge.u64(~u64{0}).u32(0).u32(0).u64(~u64{0});
    relay(huge, 0, 0, 0, 0, 0);
    tRelayBankStateMap banks;
    i32 status = 0;
    readFrom(banks, huge, status);
    EXPECT_EQ(status, nQVULM100::kStatusEndOfData);
}

TEST(RelayBankStateMap, EachFailedAllocationEndsInOutOfMemoryWithNothingLeaked)
{
    nQVTest::tLeakCheck leaks;
    // Banks out of key order, so that insertion also shifts banks already read.
    tBytes bytes;
    bytes.u64(3).u32(4).u32(0).u64(2);
    relay(bytes, 1, 0, 0, 1, 1);
    relay(bytes, 0, 0, 0, 1, 1);
    bytes.u32(1).u32(0).u64(1);
    relay(bytes, 0, 0, 0, 0, 1);
    bytes.u32(0).u32(0).u64(1);
    relay(bytes, 2, 0, 0, 0, 1);
    u64 points = nQVTest::sweepAllocations([&](const nQVTest::tFaultPoint& point) {
        nQVTest::tLeakCheck each;
        tParameterBlock block;
        nQVTest::load(block, bytes.bytes());
        tRelayBankStateMap banks;
        point.arm();
        i32 status = 0;
        banks.readExternal(block.getReader(), status);
        if (nQVVEK100::nTest::injectedFailures() != 0) {
            EXPECT_EQ(status, kStatusOutOfMemory) << "reading";
        }
        nQVULM100::iCloneable* copy = banks.clone(status);
        // No byte is written here: the armed failure may still be ahead.
        if (nQVVEK100::nTest::injectedFailures() == 0) {
            EXPECT_EQ(status, 0);
            auto* cloned = nQVULM100::brokerCast<tRelayBankStateMap>(static_cast<nQVULM100::tObject*>(copy));
            ASSERT_NE(cloned, nullptr);
            EXPECT_EQ(cloned->map().size(), 3u);
            EXPECT_EQ(cloned->map().find(4)->relays.map().size(), 2u);
        } else {
            EXPECT_EQ(status, kStatusOutOfMemory);
        }
        delete copy;
    });
    EXPECT_GT(points, 6u);
}

}  // namespace
