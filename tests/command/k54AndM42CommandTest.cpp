// The K54 and M42 transitions: every relay latching, the banks in the models' own order, and in the
// independent topology the relays kd0 to kd11 read back from the module and repaired pair by pair.
#include "connectionState/tRelayNamesAndID.h"
#include "interfaces/iReadHWRelayState.h"
#include "registry/registries.h"
#include "tests/command/commandTesting.h"
#include "tests/support/leakCheck.h"

#include <array>
#include <map>

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVHost::tTopology;
using tWords = std::vector<u32>;

constexpr u32 kSettleWord = 0x2F000000 | 416;  // close settling 4000 - command time 4000 + 416
constexpr u32 kHold = 0x3C000000 | 4000;

// Codes 1 (close), 2 (latch open) or 3 for the indices of a bank word.
u32 bankWord(u32 bank, u32 codeForAll, std::initializer_list<std::pair<u32, u32>> codes = {})
{
    u32 word = 0;
    for (u32 i = 0; i < 8; ++i) word |= codeForAll << (2 * i);
    for (auto [index, code] : codes) word = (word & ~(3u << (2 * index))) | code << (2 * index);
    return bank << 16 | word;
}

// The module's read-back: three bits per relay of a bank, code 1 closed, 2 open.
class tReadBack final : public iReadHWRelayState {
public:
    u32 getStateOfBank(u32 bank, tStatus2& status) noexcept override
    {
        if (status.isFatal()) return 0;
        banksRead.push_back(bank);
        return banks[bank];
    }
    tState getStateOfRelay(tNameView, const tRelayNamesAndID&, tStatus2&) noexcept override { return kUndetermined; }
    tState getStateOfRelayFromBankState(
        tNameView relay, const tRelayNamesAndID& names, u32 bankState, tStatus2& status) noexcept override
    {
        u32 k = names.getRelayNumber(relay, status) & 7;
        if (status.isFatal()) return kUndetermined;
        u32 code = bankState >> (3 * k) & 3;
        return code == 1 ? kClosed : code == 2 ? kOpen : kUndetermined;
    }
    void setStateOfRelayOnBankState(tNameView relay, const tRelayNamesAndID& names, u32& bankState, tState state,
        tStatus2& status) noexcept override
    {
        u32 k = names.getRelayNumber(relay, status) & 7;
        if (status.isFatal()) return;
        bankState = (bankState & ~(7u << (3 * k))) | (state == kOpen ? 2u : state == kClosed ? 1u : 0u) << (3 * k);
    }

    std::map<u32, u32> banks;
    std::vector<u32> banksRead;
};

constexpr std::array<u8, 16> kDevice = {4, 2, 4, 2, 4, 2, 4, 2, 4, 2, 4, 2, 4, 2, 4, 2};

// The registry keeps the table it grew for its first entry; growing it before a test's leak check
// keeps that static table out of the count.
struct tRegistryTableGrown {
    tRegistryTableGrown()
    {
        tStatus2 own;
        readHWRelayStateRegistry().add(new tPrimitivePoolEntry<iReadHWRelayState>(tGUID(), nullptr, own), own);
        readHWRelayStateRegistry().remove(tGUID());
    }
};

// Every bank's state word with all eight relays open.
u32 allOpen() { return 0222222222 & 0xFFFFFF; }

class K54AndM42 : public ::testing::Test {
protected:
    ~K54AndM42() override { readHWRelayStateRegistry().remove(tGUID(kDevice)); }

    // The M42: banks 0 to 5 with two relays each, kd0 to kd5 in bank 6.
    void loadM42(const std::function<void(tTopology&)>& adjust = {})
    {
        for (u32 bank = 0; bank < 6; ++bank) {
            device.relay(relayName(8 * bank), 8 * bank);
            device.relay(relayName(8 * bank + 1), 8 * bank + 1);
        }
        for (u32 kd = 0; kd < 6; ++kd) device.relay(nQVHost::numbered(u"kd", kd), 48 + kd);
        device.timing().closeSettling = 4000;
        device.nonLatchingSwitch(1);  // transitions treat the relays as latching anyway
        device.topologyName(u"M42/Independent");
        device.deviceGUID(kDevice);
        if (adjust) adjust(device);
        state = load(device);
        command = createCommand("nQVKOR100::tCA2M42Command");
    }
    // The device's read-back primitive, registered as its driver would; the registry owns it.
    tReadBack& registerReadBack()
    {
        auto* readBack = new tReadBack;
        readBack->banks[6] = allOpen();
        readBack->banks[7] = allOpen();
        tStatus2 own;
        readHWRelayStateRegistry().add(new tPrimitivePoolEntry<iReadHWRelayState>(tGUID(kDevice), readBack, own), own);
        EXPECT_EQ(own.getCode(), 0);
        return *readBack;
    }
    std::vector<u32> transition(tSwitchStateTransition transition = tSwitchStateTransition::kFromKnownState)
    {
        command->getSwitchStateTransitionCommands(
            words, *state, transition, tSwitchStateTransitionOptimizationType::kReset, status);
        return wordsOf(words);
    }

    tRegistryTableGrown grown;
    tLeakCheck leaks;
    tTopology device;
    tSwitchStatePtr state;
    tCommandPtr command;
    tCommandList words;
    tStatus2 status;
};

TEST_F(K54AndM42, K54BanksBreakBeforeTheyMake)
{
    declareRelays(device, 96);
    device.timing().closeSettling = 4000;
    state = load(device);
    command = createCommand("nQVKOR100::tCA2K54Command");
    // Nothing is recorded closed: every present relay latches open; more than 24 coils at once take
    // a hold word.
    EXPECT_EQ(transition(),
        (tWords{0x3D000000, bankWord(0, 2), bankWord(1, 2), bankWord(6, 2), bankWord(7, 2), kHold, kSettleWord,
            bankWord(0, 3), bankWord(1, 3), bankWord(6, 3), bankWord(7, 3), bankWord(2, 2), bankWord(3, 2),
            bankWord(4, 2), kHold, bankWord(5, 2), bankWord(8, 2), bankWord(9, 2), kHold, bankWord(10, 2),
            bankWord(11, 2), kSettleWord}));
    EXPECT_EQ(status.getCode(), 0);
}

// A K54 whose relay state holds banks 0 to 5 only: the banks it lacks (6 to 11) get no word.
TEST_F(K54AndM42, K54WithFewerBanksDrivesTheBanksItHas)
{
    declareRelays(device, 48);
    device.relay(relayName(3)).closed();
    device.timing().closeSettling = 4000;
    device.topologyName(u"K54/Matrix");
    state = load(device);
    command = createCommand("nQVKOR100::tCA2K54Command");
    // Coils: 7 + 8 latched open, k3 closed, then banks 2 and 3 pass 24 and take a hold word.
    EXPECT_EQ(transition(),
        (tWords{0x3D000000, bankWord(0, 2, {{3, 3}}), bankWord(1, 2), kSettleWord, bankWord(0, 3, {{3, 1}}),
            bankWord(1, 3), bankWord(2, 2), bankWord(3, 2), kHold, bankWord(4, 2), bankWord(5, 2), kSettleWord}));
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(K54AndM42, M42ClosesTheClosedRelaysOfItsBreakBanksAfterTheSettle)
{
    loadM42([](tTopology& d) {
        d.topologyName(u"M42/Matrix");
        d.relay(relayName(1)).closed();
        d.relay(relayName(17)).closed();
    });
    u32 present = 3 | 3 << 2;  // indices 0 and 1
    auto word = [&](u32 bank, u32 code0, u32 code1) { return bank << 16 | (0xFFFF & ~present) | code0 | code1 << 2; };
    EXPECT_EQ(transition(),
        (tWords{0x3D000000, word(0, 2, 3), word(1, 2, 2), kSettleWord, word(0, 3, 1), word(1, 3, 3), word(2, 2, 1),
            word(3, 2, 2), word(4, 2, 2), word(5, 2, 2), kSettleWord}));
}

TEST_F(K54AndM42, IndependentTransitionWithAgreeingPairs)
{
    loadM42();
    tReadBack& readBack = registerReadBack();
    tWords made = transition();
    u32 present = 0xF;
    auto word = [&](u32 bank) { return bank << 16 | (0xFFFF & ~present) | 2 | 2 << 2; };
    EXPECT_EQ(made,
        (tWords{0x3D000000, word(0), word(1), kSettleWord, word(2), word(3), word(4), kSettleWord,
            bankWord(6, 3, {{2, 2}, {3, 2}}), kSettleWord}));
    EXPECT_EQ(readBack.banksRead, tWords{6});
    EXPECT_EQ(status.getCode(), 0);
}

// The K54 drives banks 2, 3, 8, 9, 4 and 10 after its break banks, and reads its pairs out of two
// bank values: kd0 to kd5 in bank 12, kd6 to kd11 in bank 13.
TEST_F(K54AndM42, K54IndependentTransitionReadsBothPairBanks)
{
    for (u32 bank = 0; bank < 12; ++bank) {
        device.relay(relayName(8 * bank), 8 * bank);
        device.relay(relayName(8 * bank + 1), 8 * bank + 1);
    }
    for (u32 kd = 0; kd < 12; ++kd) device.relay(nQVHost::numbered(u"kd", kd), (kd < 6 ? 96 : 98) + kd);
    device.timing().closeSettling = 4000;
    device.topologyName(u"K54/Independent");
    device.deviceGUID(kDevice);
    state = load(device);
    command = createCommand("nQVKOR100::tCA2K54Command");
    tReadBack& readBack = registerReadBack();
    readBack.banks[12] = allOpen();
    readBack.banks[13] = allOpen();
    u32 present = 0xF;
    auto word = [&](u32 bank) { return bank << 16 | (0xFFFF & ~present) | 2 | 2 << 2; };
    EXPECT_EQ(transition(),
        (tWords{0x3D000000, word(0), word(1), word(6), word(7), kSettleWord, word(2), word(3), word(8), word(9),
            word(4), word(10), kSettleWord, bankWord(12, 3, {{2, 2}, {3, 2}}), bankWord(13, 3, {{2, 2}, {3, 2}}),
            kSettleWord}));
    EXPECT_EQ(readBack.banksRead, (tWords{12, 13}));
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(K54AndM42, IndependentTransitionRepairsAPairThatDisagrees)
{
    loadM42([](tTopology& d) { d.relay(u"kd1").closed(); });
    tReadBack& readBack = registerReadBack();
    // The module has kd0 closed and kd1 open, the reverse of the record: kd0 matches neither, so
    // kd0 moves; then kd4 and kd5 are both closed on the module, which no repair touches.
    readBack.banks[6] = (allOpen() & ~(7u | 7u << 12 | 7u << 15)) | 1u | 1u << 12 | 1u << 15;
    tWords made = transition(tSwitchStateTransition::kFromUnknownState);
    tWords tail(made.begin() + 7, made.end());
    EXPECT_EQ(tail,
        (tWords{bankWord(6, 3, {{0, 2}}), kSettleWord, bankWord(6, 3, {{2, 2}, {3, 2}}), kSettleWord,
            bankWord(6, 3, {{0, 2}, {1, 1}, {4, 2}, {5, 2}}), kSettleWord, kSettleWord, bankWord(6, 3, {{2, 2}}),
            kSettleWord}));
    EXPECT_EQ(status.getCode(), 0);
}

// The read-back primitive comes from its registry: without an entry, or with the entry held by
// another user, the registry's code stands and nothing is appended; after a transition the entry
// is free again.
TEST_F(K54AndM42, IndependentTransitionBorrowsItsReadBackFromTheRegistry)
{
    loadM42();
    words.pushBack(7);
    transition();
    EXPECT_EQ(status.getCode(), kStatusNoEntry);
    EXPECT_EQ(wordsOf(words), tWords{7});

    status.clear();
    tStatus2 own;
    readHWRelayStateRegistry().add(new tPrimitivePoolEntry<iReadHWRelayState>(tGUID(kDevice), nullptr, own), own);
    transition();  // an entry that holds no primitive
    EXPECT_EQ(status.getCode(), kStatusNoEntry);
    EXPECT_EQ(wordsOf(words), tWords{7});
    readHWRelayStateRegistry().remove(tGUID(kDevice));

    status.clear();
    tReadBack& readBack = registerReadBack();
    iReadHWRelayState* held = readHWRelayStateRegistry().get(tGUID(kDevice), nullptr, own);
    ASSERT_EQ(held, &readBack);
    transition();
    EXPECT_EQ(status.getCode(), kStatusEntryHeld);
    EXPECT_EQ(wordsOf(words), tWords{7});
    readHWRelayStateRegistry().release(tGUID(kDevice), held, own);
    EXPECT_EQ(own.getCode(), 0);

    status.clear();
    transition();
    transition();
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(readBack.banksRead, (tWords{6, 6}));
}

// Either model's independent topology counts for both classes, its name compared without case.
TEST_F(K54AndM42, ScansInTheIndependentTopologyOnlyFromAllOpen)
{
    for (const char16_t* topology : {u"M42/Independent", u"k54/INDEPENDENT"}) {
        device = tTopology();
        loadM42([&](tTopology& d) {
            d.topologyName(topology);
            d.relay(relayName(0)).closed();
        });
        status.clear();
        command->getScanningCommands(actionsOf({closeRelay(1)}), nullptr, words, *state, status);
        EXPECT_EQ(status.getCode(), kStatusResetBeforeScan);
        EXPECT_TRUE(words.empty());
    }

    status.clear();
    state->getxx46MakeSureHWIsResetBeforeScanningInIndepRef(status) = 0;
    command->getScanningCommands(actionsOf({closeRelay(1)}), nullptr, words, *state, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(words.size(), 1u);
}

}  // namespace
