/*
 * Builds the word lists that bring the latching relays of two models to their recorded state, and
 * raises a status when a scan is requested in an independent topology with relays still closed and
 * the reset check switched on. Both transitions start by releasing all coils, then append bank
 * words with settle delays between steps. The banked one works from the relay state alone; the
 * independent one also reads bank values back from the hardware, repairs pairs that disagree, and
 * picks a short or a long ending by comparing the result with the relay state.
 */
#include "command/tCommonK54AndM42Command.h"

#include "command/commandList.h"
#include "command/tRelayStateEdit.h"
#include "connectionState/tSwitchState.h"
#include "interfaces/iReadHWRelayState.h"
#include "registry/registries.h"
#include "status/raisers.h"

#include <span>

namespace nQVKOR100 {

using namespace nCA2BankWord;
using nCA1And2Words::kReleaseAll;
using nCA1And2Words::wordOf;

namespace {

// The drive limit is the only difference: 24 relays here, no limit below.
constexpr tCommandParameters kK54Parameters = {24, 4000, 416, 0x2A1F0000};
constexpr tCommandParameters kM42Parameters = {-1, 4000, 416, 0x2A1F0000};

struct tPair {
    std::u16string_view first;
    std::u16string_view second;
};

// Relays whose hardware states are read out of one bank value: that of the anchor's bank.
struct tPairGroup {
    std::u16string_view anchor;
    tPair pairs[2];
};

struct tModelData {
    std::u16string_view independentTopology;
    std::span<const u32> breakBanks;  // break before they make in the banked transition
    std::span<const u32> switchBanks;  // switch in one word in the banked transition
    std::span<const u32> independentBanks;  // the banks of the independent transition's second step
    std::span<const tPairGroup> groups;
    std::span<const std::u16string_view> selectors;  // opened while the pairs are repaired
    std::span<const std::u16string_view> partners;
};

constexpr u32 kK54BreakBanks[] = {0, 1, 6, 7};
constexpr u32 kK54SwitchBanks[] = {2, 3, 4, 5, 8, 9, 10, 11};
// Banks 5 and 11 of the switch list are absent, so the independent transition sends them no word
// from its bank lists.
constexpr u32 kK54IndependentBanks[] = {2, 3, 8, 9, 4, 10};
constexpr tPairGroup kK54Groups[] = {
    {u"kd0", {{u"kd0", u"kd1"}, {u"kd4", u"kd5"}}},
    {u"kd6", {{u"kd6", u"kd7"}, {u"kd10", u"kd11"}}},
};
constexpr std::u16string_view kK54Selectors[] = {u"kd2", u"kd8"};
constexpr std::u16string_view kK54Partners[] = {u"kd3", u"kd9"};

constexpr u32 kM42BreakBanks[] = {0, 1};
constexpr u32 kM42SwitchBanks[] = {2, 3, 4, 5};
constexpr u32 kM42IndependentBanks[] = {2, 3, 4};
constexpr tPairGroup kM42Groups[] = {{u"kd0", {{u"kd0", u"kd1"}, {u"kd4", u"kd5"}}}};
constexpr std::u16string_view kM42Selectors[] = {u"kd2"};
constexpr std::u16string_view kM42Partners[] = {u"kd3"};

// Indexed by model_, so the order must match the values of kK54 and kM42.
constexpr tModelData kModels[] = {
    {u"K54/Independent", kK54BreakBanks, kK54SwitchBanks, kK54IndependentBanks, kK54Groups, kK54Selectors,
        kK54Partners},
    {u"M42/Independent", kM42BreakBanks, kM42SwitchBanks, kM42IndependentBanks, kM42Groups, kM42Selectors,
        kM42Partners},
};

// Accepts the name of either model, whereas the transition below compares only with its own
// model's name.
bool isIndependentTopology(std::u16string_view topology) noexcept
{
    for (const tModelData& model : kModels)
        if (sameName(topology, model.independentTopology)) return true;
    return false;
}

// The device's read-back primitive, borrowed from its registry for one transition; giving it back
// is merged into the caller's status.
class tBorrowedReadBack {
public:
    // With a fatal status nothing is borrowed, primitive_ stays null and the destructor has
    // nothing to give back.
    tBorrowedReadBack(const tGUID& device, tStatus2& status) noexcept : device_(device), status_(status)
    {
        if (status.isFatal()) return;
        primitive_ = readHWRelayStateRegistry().get(device, nullptr, status);
        // An entry without a primitive lends nothing.
        if (primitive_ == nullptr && status.isNotFatal()) setErrorWithGUID(status, kStatusNoEntry, device);
    }
    ~tBorrowedReadBack()
    {
        if (primitive_ != nullptr)
            runAlways(status_, [&](tStatus2& own) { readHWRelayStateRegistry().release(device_, primitive_, own); });
    }
    // A copy would give the same primitive back twice.
    tBorrowedReadBack(const tBorrowedReadBack&) = delete;
    tBorrowedReadBack& operator=(const tBorrowedReadBack&) = delete;

    iReadHWRelayState* get() const noexcept { return primitive_; }

private:
    tGUID device_;
    // The destructor still writes through this reference, so the status must outlive the object.
    tStatus2& status_;
    iReadHWRelayState* primitive_ = nullptr;
};

}  // namespace

tCA2K54Command::tCA2K54Command() noexcept : tBrokerClass(kK54, kK54Parameters) { }
tCA2M42Command::tCA2M42Command() noexcept : tBrokerClass(kM42, kM42Parameters) { }

void tCommonK54AndM42Command::getScanningCommands(const tRelayActions& actions,
    tActionTableSpecification* specification, tCommandList& commands, tSwitchState& switchState,
    tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // All three must hold: the attribute is on, the topology is independent and at least one relay
    // is closed. The base class is called in either case, with the status as it then stands.
    if (switchState.getxx46MakeSureHWIsResetBeforeScanningInIndepRef(status) != 0 &&
        isIndependentTopology(switchState.getTopologyNameRef(status).str()) &&
        switchState.getRelayStateRef(status).getClosedCount() != 0)
        raiseStatus200199(switchState.getDeviceGUID(status), status);
    tCA2Command::getScanningCommands(actions, specification, commands, switchState, status);
}

// The optimisation type is ignored. An unknown starting state takes the independent path whatever
// the topology, and that path reads the hardware instead of relying on the record alone.
void tCommonK54AndM42Command::getSwitchStateTransitionCommands(tCommandList& commands, tSwitchState& switchState,
    tSwitchStateTransition transition, tSwitchStateTransitionOptimizationType, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tRelayStateEdit edit(switchState.getRelayStateRef(status));
    tTransition run{switchState, edit, commands, true};
    if (transition == tSwitchStateTransition::kFromUnknownState ||
        sameName(switchState.getTopologyNameRef(status).str(), kModels[model_].independentTopology))
        appendIndependentTransition(run, status);
    else
        appendBankedTransition(run, status);
}

void tCommonK54AndM42Command::appendBankedTransition(tTransition& transition, tStatus2& status) noexcept
{
    const tModelData& model = kModels[model_];
    transition.commands.clear();
    appendWord(transition.commands, wordOf(kReleaseAll), status);
    // The word above de-energises the coils, so the driven flags are cleared with it; left set,
    // they would still count toward the drive limit and bring hold words too early.
    transition.switchState.getRelayStateRef(status).clearDrivenRelays(status);
    // Opens come first and settle before any close. In bank 6 with eight relays and only index 0
    // closed, this step's word is 0x0006AAAB, and the closing word after the settle is 0x0006FFFD.
    appendBankWords(transition, model.breakBanks, kLatchOpenOpen, status);
    settle(transition, status);
    appendBankWords(transition, model.breakBanks, kCloseClosed, status);
    appendBankWords(transition, model.switchBanks, kCloseAndLatchOpen, status);
    settle(transition, status);
}

void tCommonK54AndM42Command::appendIndependentTransition(tTransition& transition, tStatus2& status) noexcept
{
    const tModelData& model = kModels[model_];
    tSwitchState& switchState = transition.switchState;
    tBorrowedReadBack readBack(switchState.getDeviceGUID(status), status);
    // Returns before the list is cleared, so a failed borrow keeps the caller's commands as they
    // were.
    if (status.isFatal() || readBack.get() == nullptr) return;
    const tRelayNamesAndID& names = switchState.getRelayNamesAndIDRef(status);
    tRelayState& relays = switchState.getRelayStateRef(status);
    transition.commands.clear();
    appendWord(transition.commands, wordOf(kReleaseAll), status);
    relays.clearDrivenRelays(status);
    appendBankWords(transition, model.breakBanks, kCloseAndLatchOpen, status);
    settle(transition, status);
    appendBankWords(transition, model.independentBanks, kCloseAndLatchOpen, status);

    // Sized by the K54 table, which has two groups; no model may have more groups than that.
    u32 bankStates[std::size(kK54Groups)] = {};
    for (u64 g = 0; g < model.groups.size(); ++g) {
        const tPairGroup& group = model.groups[g];
        // Eight relays share a bank: relay number 50 is bank 6, index 2.
        u32 bank = names.getRelayNumber(group.anchor, status) >> 3;
        // Every relay of the group is read out of the anchor's bank value.
        for (const tPair& pair : group.pairs)
            for (std::u16string_view relay : {pair.first, pair.second})
                if (status.isNotFatal() && names.getRelayNumber(relay, status) >> 3 != bank)
                    setError(status, kStatusInvalidArgument);
        // Read while the list is still being built, so the value cannot show the effect of words
        // appended above. repairPair then updates this copy by reference.
        if (status.isNotFatal()) bankStates[g] = readBack.get()->getStateOfBank(bank, status);
        for (const tPair& pair : group.pairs)
            repairPair(transition, *readBack.get(), pair.first, pair.second, bankStates[g], status);
    }
    settle(transition, status);

    // repairPair does nothing when both relays of a pair agree on the module, so a pair that is
    // wrong together is caught only here. Both read open but recorded closed gives false and takes
    // the long ending.
    bool agree = true;
    for (u64 g = 0; g < model.groups.size(); ++g)
        for (const tPair& pair : model.groups[g].pairs)
            for (std::u16string_view relay : {pair.first, pair.second})
                if (status.isNotFatal() &&
                    readBack.get()->getStateOfRelayFromBankState(relay, names, bankStates[g], status) !=
                        relays.getStateOfRelay(relay, names, status))
                    agree = false;
    if (agree) {
        // selectors and partners are indexed together, so both tables need the same length.
        for (u64 i = 0; i < model.selectors.size(); ++i) {
            drive(transition, model.selectors[i], status);
            drive(transition, model.partners[i], status);
        }
        settle(transition, status);
        return;
    }
    // The selectors are opened whatever their recorded state, and return to it only in the last
    // step, after every pair has been driven and settled. Moving that step earlier could close the
    // selectors while pairs are still switching.
    for (std::u16string_view selector : model.selectors)
        appendLatchingWordWithDriveTracking(transition, names.getRelayNumber(selector, status), kLatchOpen, status);
    for (std::u16string_view partner : model.partners) drive(transition, partner, status);
    settle(transition, status);
    // Runs twice for both models; with one group, the second pass adds only a settle delay.
    for (u64 g = 0; g < std::size(kK54Groups); ++g) {
        if (g < model.groups.size())
            for (const tPair& pair : model.groups[g].pairs) {
                drive(transition, pair.first, status);
                drive(transition, pair.second, status);
            }
        settle(transition, status);
    }
    for (std::u16string_view selector : model.selectors) drive(transition, selector, status);
    settle(transition, status);
}

void tCommonK54AndM42Command::appendBankWords(
    tTransition& transition, std::span<const u32> banks, u32 form, tStatus2& status) noexcept
{
    // A bank of the list that the relay state lacks has no relay to drive: it gets no word.
    const tRelayBankStateMap& held = transition.edit.relays().getBanks();
    // The bank word is appended before trackDrive gets it, so a hold word comes after the word
    // that passed the limit.
    for (u32 bank : banks)
        if (held.map().find(bank) != nullptr)
            trackDrive(transition, bank, appendTransitionBankWord(transition, bank, form, status), status);
}

// The pair's hardware states disagree: the relay that differs from its recorded state is moved
// toward it, in the bank value too, so that the check that follows sees the repair.
void tCommonK54AndM42Command::repairPair(tTransition& transition, iReadHWRelayState& readBack,
    std::u16string_view first, std::u16string_view second, u32& bankState, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    const tRelayNamesAndID& names = transition.switchState.getRelayNamesAndIDRef(status);
    const tRelayState& relays = transition.edit.relays();
    tState firstOnModule = readBack.getStateOfRelayFromBankState(first, names, bankState, status);
    tState secondOnModule = readBack.getStateOfRelayFromBankState(second, names, bankState, status);
    if (status.isFatal() || firstOnModule == secondOnModule) return;
    tState firstRecorded = relays.getStateOfRelay(first, names, status);
    tState secondRecorded = relays.getStateOfRelay(second, names, status);
    // The first relay stays if it matches its record; otherwise it is the one moved. Take first
    // closed and second open on the module: recorded both closed, the second closes; recorded open
    // and closed, the first opens, and the second's mismatch is left to the final comparison.
    bool moveSecond = firstOnModule == firstRecorded;
    std::u16string_view mover = moveSecond ? second : first;
    tState target = (moveSecond ? secondRecorded : firstRecorded) == kClosed ? kClosed : kOpen;
    readBack.setStateOfRelayOnBankState(mover, names, bankState, target, status);
    appendLatchingWordWithDriveTracking(
        transition, names.getRelayNumber(mover, status), target == kClosed ? kClose : kLatchOpen, status);
}

// Latches the relay toward its recorded state.
void tCommonK54AndM42Command::drive(tTransition& transition, std::u16string_view relay, tStatus2& status) noexcept
{
    // The hardware is not consulted here, so a relay already in its recorded state still gets its
    // word.
    const tRelayNamesAndID& names = transition.switchState.getRelayNamesAndIDRef(status);
    tState recorded = transition.edit.relays().getStateOfRelay(relay, names, status);
    appendLatchingWordWithDriveTracking(
        transition, names.getRelayNumber(relay, status), recorded == kClosed ? kClose : kLatchOpen, status);
}

void tCommonK54AndM42Command::settle(tTransition& transition, tStatus2& status) noexcept
{
    // The delay goes in behind what is already in the list, so the words of a step must be
    // appended before this call.
    emitSettleDelay(transition.switchState.getTimingInfoRef(status), transition.commands, status);
}

}  // namespace nQVKOR100
