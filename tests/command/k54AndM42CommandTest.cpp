// The K54 and M42 transitions: every relay latching, the banks in the models' own order, and in the
// independent topology the relays kd0 to kd11 read back from the module and repaired pair by pair.
#include "connectionState/tRelayNamesAndID.h"
#include "interfaces/readHWRelayStateLender.h"
#include "tests/command/commandTesting.h"
#include "tests/support/leakCheck.h"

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

class tLender final : public iReadHWRelayStateLender {
public:
    iReadHWRelayState* borrow(const nQVULM100::tGUID&, tStatus2& status) noexcept override
    {
        if (borrowCode != 0) {
            status.setCode(borrowCode, "lender", __FILE__, __LINE__);
            return nullptr;
        }
        ++lent;
        return &readBack;
    }
    void giveBack(const nQVULM100::tGUID&, iReadHWRelayState* primitive, tStatus2& status) noexcept override
    {
        EXPECT_EQ(primitive, &readBack);
        --lent;
        if (giveBackCode != 0) status.setCode(giveBackCode, "lender", __FILE__, __LINE__);
    }

    tReadBack readBack;
    i32 borrowCode = 0;
    i32 giveBackCode = 0;
    int lent = 0;
};

// Every bank's state word with all eight relays open.
u32 allOpen() { return 0222222222 & 0xFFFFFF; }

class K54AndM42 : public ::testing::Test {
protected:
    ~K54AndM42() override { installReadHWRelayStateLender(nullptr); }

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
        if (adjust) adjust(device);
        state = load(device);
        command = createCommand("nQVKOR100::tCA2M42Command");
        lender.readBack.banks[6] = allOpen();
    }
    std::vector<u32> transition(tSwitchStateTransition transition = tSwitchStateTransition::kFromKnownState)
    {
        command->getSwitchStateTransitionCommands(
            words, *state, transition, tSwitchStateTransitionOptimizationType::kReset, status);
        return wordsOf(words);
    }

    tLeakCheck leaks;
    tLender lender;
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
    installReadHWRelayStateLender(&lender);
    tWords made = transition();
    u32 present = 0xF;
    auto word = [&](u32 bank) { return bank << 16 | (0xFFFF & ~present) | 2 | 2 << 2; };
    EXPECT_EQ(made,
        (tWords{0x3D000000, word(0), word(1), kSettleWord, word(2), word(3), word(4), kSettleWord,
            bankWord(6, 3, {{2, 2}, {3, 2}}), kSettleWord}));
    EXPECT_EQ(lender.readBack.banksRead, tWords{6});
    EXPECT_EQ(lender.lent, 0);
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(K54AndM42, IndependentTransitionRepairsAPairThatDisagrees)
{
    loadM42([](tTopology& d) { d.relay(u"kd1").closed(); });
    installReadHWRelayStateLender(&lender);
    // The module has kd0 closed and kd1 open, the reverse of the record: kd0 matches neither, so
    // kd0 moves; then kd4 and kd5 are both closed on the module, which no repair touches.
    lender.readBack.banks[6] = (allOpen() & ~(7u | 7u << 12 | 7u << 15)) | 1u | 1u << 12 | 1u << 15;
    tWords made = transition(tSwitchStateTransition::kFromUnknownState);
    tWords tail(made.begin() + 7, made.end());
    EXPECT_EQ(tail,
        (tWords{bankWord(6, 3, {{0, 2}}), kSettleWord, bankWord(6, 3, {{2, 2}, {3, 2}}), kSettleWord,
            bankWord(6, 3, {{0, 2}, {1, 1}, {4, 2}, {5, 2}}), kSettleWord, kSettleWord, bankWord(6, 3, {{2, 2}}),
            kSettleWord}));
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(K54AndM42, IndependentTransitionStopsWithoutItsReadBack)
{
    loadM42();
    words.pushBack(7);
    transition();
    EXPECT_EQ(status.getCode(), kStatusNoEntry);
    EXPECT_EQ(wordsOf(words), tWords{7});

    status.clear();
    installReadHWRelayStateLender(&lender);
    lender.borrowCode = -200193;
    transition();
    EXPECT_EQ(status.getCode(), -200193);
    EXPECT_EQ(wordsOf(words), tWords{7});

    status.clear();
    lender.borrowCode = 0;
    lender.giveBackCode = -223112;
    transition();
    EXPECT_EQ(status.getCode(), -223112);
    EXPECT_EQ(lender.lent, 0);
}

TEST_F(K54AndM42, ScansInTheIndependentTopologyOnlyFromAllOpen)
{
    loadM42([](tTopology& d) { d.relay(relayName(0)).closed(); });
    command->getScanningCommands(actionsOf({closeRelay(1)}), nullptr, words, *state, status);
    EXPECT_EQ(status.getCode(), kStatusResetBeforeScan);
    EXPECT_TRUE(words.empty());

    status.clear();
    state->getxx46MakeSureHWIsResetBeforeScanningInIndepRef(status) = 0;
    command->getScanningCommands(actionsOf({closeRelay(1)}), nullptr, words, *state, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(words.size(), 1u);
}

}  // namespace
