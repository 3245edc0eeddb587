/*
 * Runs a continuous scan list in which the module holds only the channel selects, while the waits
 * and delays are stepped through in software. prepareScanSwitchState builds the words that connect
 * the analog bus, loadCommands checks and copies the list, and start writes the selects and arms.
 * From then on each softwareTrigger moves cursor_ through the list and sets the run level to
 * match. The bus setting at the start must equal the one the words were built for. Several fields
 * share the image of r1, so the order of its writes matters.
 */
#include "hwPrimitives/fifo/tVOLXA2FIFOPrimitive.h"

#include "connectionState/tSwitchState.h"
#include "interfaces/iImmediateModePrimitive.h"
#include "registry/registries.h"
#include "status/raisers.h"
#include "utility/tAdaptivePollInterval.h"

#include <utility>

namespace nQVKOR100 {

namespace {

constexpr u64 kBusyLimit = 10000;
constexpr u32 kSelectBits = 9;

// The relays that connect the analog bus, and the topologies that need the second one too.
constexpr std::u16string_view kAnalogBusRelay = u"ab0";
constexpr std::u16string_view kSecondAnalogBusRelay = u"ab2";
constexpr std::u16string_view kFourWireTopologies[] = {u"K31/4-Wire 16x1 Mux", u"K32/4-Wire 16x1 Mux"};

// Adds one close action without trigger or delay. False means the list could not grow, which the
// caller reports as out of memory.
bool appendClose(tRelayActions& actions, std::u16string_view relay) noexcept
{
    tRelayAction action;
    action.type = tAction::kCloseRelay;
    action.trigger = 0;
    action.time = 0;
    action.relay.assign(relay);
    return actions.pushBack(std::move(action)) && !actions.failed();
}

}  // namespace

tVOLXA2FIFOPrimitive::tVOLXA2FIFOPrimitive(tModuleStatus& moduleStatus, iHWStorage* r1, iHWStorage* r2, iHWStorage* r3,
    iHWStorage* r4, const tGUID& deviceGUID, iCommand* command, tStatus2& status) noexcept
    : moduleStatus_(moduleStatus),
      r1_(r1),
      r2_(r2),
      r3_(r3),
      r4_(r4),
      deviceGUID_(deviceGUID),
      command_(command),
      run_(r1, 0, 1),
      enable_(r1, 1, 1),
      multipleChannels_(r1, 2, 1),
      listReset_(r1, 18, 1),
      advance_(r1, 15, 1),
      load_(r3, 7, 1),
      handover_(r1, 10, 1),
      power_(r4, 8, 1),
      hold_(r4, 9, 1)
{
    stop(status);
}

// Prefers the close settling time, falls back to the maximum, and gives 0 when neither is set, so
// the kNotSet marker is never used as a wait.
u32 tVOLXA2FIFOPrimitive::settlingTime() const noexcept
{
    const tTimingInfo& timing = moduleStatus_.timingInfo();
    u32 time = timing.getCloseSettlingTime();
    if (time == tTimingInfo::kNotSet) time = timing.getMaxSettlingTime();
    return time == tTimingInfo::kNotSet ? 0 : time;
}

void tVOLXA2FIFOPrimitive::prepareScanSwitchState(tSwitchState& state, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    analogBusWords_.clear();
    analogBusWords_.clearFailed();
    // The reading is kept only with words built whole: after a failed build it is 0, which differs
    // from the flag, so that the start is refused rather than run without the bus.
    preparedAnalogBus_ = 0;
    // With the bus off there are no words to build, and the prepared value of 0 matches the flag,
    // so start accepts it.
    if (analogBus_ == 0) return;
    tRelayActions actions;
    bool fourWire = false;
    for (std::u16string_view topology : kFourWireTopologies)
        fourWire = fourWire || sameName(state.getTopologyNameRef(status).str(), topology);
    if (!appendClose(actions, kAnalogBusRelay) || (fourWire && !appendClose(actions, kSecondAnalogBusRelay))) {
        setOutOfMemory(status);
        return;
    }
    // The words are only built here. connectAnalogBus sends them during the start, once the
    // selects are in place.
    command_->getImmediateCommands(actions, analogBusWords_, state, 0, status);
    if (failedToGrow(analogBusWords_, status) || status.isFatal()) {
        analogBusWords_.clear();
        analogBusWords_.clearFailed();
        return;
    }
    preparedAnalogBus_ = analogBus_;
}

void tVOLXA2FIFOPrimitive::loadCommands(const tCommandList& commands, u32 continuous, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // Exactly 1 is accepted, so a list that should run once is refused before anything else is
    // looked at.
    if (continuous != 1) {
        raiseStatus200192(deviceGUID_, status);
        return;
    }
    // The list is checked before it replaces the loaded one: a refused load leaves the primitive as
    // it was.
    u32 selects = 0;
    for (u32 word : commands) {
        u32 kind = kindOf(word);
        if (kind < kChannelSelect || kind > kSettleMarker) {
            setError(status, kStatusInvalidArgument);
            return;
        }
        if (kind == kChannelSelect) ++selects;
    }
    // Only selects are written to the module, so waits, delays and settle markers do not count
    // against the depth.
    if (selects > kDepth) {
        raiseStatus200201(deviceGUID_, kDepth, status);
        return;
    }
    // The copy is made first and moved in afterwards, so running out of memory leaves the old
    // list, cursor and count as they were.
    tCommandList copy(commands);
    if (failedToGrow(copy, status)) return;
    // A new list starts at its first word, whatever the last one left.
    list_ = std::move(copy);
    cursor_ = 0;
    selectCount_ = selects;
}

void tVOLXA2FIFOPrimitive::start(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // The scan's words were built for the analog bus as it was then; started with another setting it
    // would run without the bus the driver reports, or with relays its words do not know of.
    if (analogBus_ != preparedAnalogBus_) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    runList(status);
    // Only a clean start arms; a failed one stops what it began, so that no select list stays
    // enabled on a scan that is not armed.
    if (status.isNotFatal()) {
        armed_ = 1;
        return;
    }
    tStatus2 own;
    stop(own);
}

// The hardware part of start. It resets the select list, switches the power bit on and waits for
// settling, writes the selects, enables the run, connects the analog bus if one was prepared, and
// hands over to triggering. It does not arm, and it leaves the cleanup after an error to start.
void tVOLXA2FIFOPrimitive::runList(tStatus2& status) noexcept
{
    listReset_.set(0, status);
    r1_->write(status);
    listReset_.set(1, status);
    r1_->write(status);
    power_.set(1, status);
    r4_->flush(status);
    if (status.isFatal()) return;
    tAdaptivePollInterval wait;
    wait.waitFor(settlingTime(), status);

    // Becomes true when a wait point stands before any select: wait, select gives true, and
    // select, wait gives false. It chooses the run level at the end of the start.
    bool waitBeforeFirstSelect = false;
    bool selectSeen = false;
    for (u32 word : list_) {
        if (status.isFatal()) return;
        switch (kindOf(word)) {
        case kChannelSelect:
            // Only the low 9 bits of the word go into the register, so the kind is not sent.
            r2_->set32(0, kSelectBits, word, status);
            r2_->write(status);
            selectSeen = true;
            break;
        case kWaitPoint: waitBeforeFirstSelect = waitBeforeFirstSelect || !selectSeen; break;
        case kDelayStep:
        case kSettleMarker: break;
        default: setError(status, kStatusInvalidArgument); return;
        }
    }
    // A list that was stepped through earlier starts again at its first word, as the selects have
    // just been written anew.
    cursor_ = 0;
    hold_.set(0, status);
    r4_->flush(status);
    // Cleared for a list with a single select: one gives 0, two give 1.
    multipleChannels_.set(selectCount_ != 1 ? 1 : 0, status);
    run_.set(1, status);
    enable_.set(1, status);
    r1_->flush(status);
    moduleStatus_.waitUntilNotBusy(kBusyLimit, status);
    if (preparedAnalogBus_ != 0) {
        connectAnalogBus(status);
        // Sending the bus words can make the module busy again, so the handover waits a second
        // time.
        moduleStatus_.waitUntilNotBusy(kBusyLimit, status);
    }
    handover_.set(1, status);
    r1_->write(status);
    // Written as 0 and then as 1, so the module sees a rising edge whatever level the bit had
    // before.
    load_.set(0, status);
    r3_->write(status);
    load_.set(1, status);
    r3_->write(status);
    if (endOfStart_ != 0) {
        enable_.set(0, status);
        run_.set(waitBeforeFirstSelect ? 0 : 1, status);
        r1_->flush(status);
    }
}

// Borrows the immediate-mode primitive of the same device to close the bus relays. The release
// runs even when sending the words failed, so that each get is paired with one.
void tVOLXA2FIFOPrimitive::connectAnalogBus(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    iImmediateModePrimitive* immediate = immediateModePrimitiveRegistry().get(deviceGUID_, nullptr, status);
    if (immediate != nullptr) immediate->setCommands(analogBusWords_, status);
    runAlways(status, [&](tStatus2& own) { immediateModePrimitiveRegistry().release(deviceGUID_, immediate, own); });
}

// Disables the select list and resets it with a low and a high write. armed_ is cleared whatever
// the status says, so a failed stop does not leave the scan armed. The constructor and a failed
// start use it too.
void tVOLXA2FIFOPrimitive::stop(tStatus2& status) noexcept
{
    enable_.set(0, status);
    multipleChannels_.set(0, status);
    r1_->flush(status);
    listReset_.set(0, status);
    r1_->write(status);
    listReset_.set(1, status);
    r1_->write(status);
    armed_ = 0;
}

// Being armed is a software flag here, not a register bit. The module check can still turn the
// answer into 0 with an error.
u32 tVOLXA2FIFOPrimitive::isArmed(tStatus2& status) noexcept
{
    if (status.isFatal() || armed_ == 0) return 0;
    moduleStatus_.checkModule(status);
    return status.isNotFatal() ? 1 : 0;
}

// Only continuous lists are loaded, so an armed scan is never done. The call still reports a scan
// that is not armed.
u32 tVOLXA2FIFOPrimitive::isDone(tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    if (isArmed(status) == 0) raiseStatus200177(deviceGUID_, status);
    return 0;
}

u32 tVOLXA2FIFOPrimitive::isWaitingForTrigger(tStatus2& status) noexcept
{
    setError(status, kStatusNoTriggerWaitQuery);
    return 0;
}

// Waits the fixed settling time. The caller's limit is not used and the module is not asked.
void tVOLXA2FIFOPrimitive::waitUntilIdle(u32, tStatus2& status) noexcept
{
    tAdaptivePollInterval wait;
    wait.waitFor(settlingTime(), status);
}

// Writes the opposite level and then the original one, so it makes a pulse from either resting
// level: 0 goes 1, 0 and 1 goes 0, 1.
void tVOLXA2FIFOPrimitive::toggle(tRegisterField& bit, tStatus2& status) noexcept
{
    u32 level = bit.get(status);
    bit.set(level ^ 1, status);
    r1_->write(status);
    bit.set(level, status);
    r1_->write(status);
}

// Each call handles the word at cursor_ and those that belong to it. With the list wait, delay,
// select, wait, settle marker, wait, the first call sleeps, moves from 0 to 2 and clears the run
// bit. The second pulses the advance bit, passes the wait and the marker, stops at 5 and sets the
// run bit.
void tVOLXA2FIFOPrimitive::softwareTrigger(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (isArmed(status) == 0) {
        raiseStatus200177(deviceGUID_, status);
        return;
    }
    if (list_.empty()) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    switch (kindOf(list_[cursor_])) {
    case kChannelSelect: {
        toggle(advance_, status);
        u64 next = after(cursor_);
        // A select and the wait point after it are used up by one trigger. Without that wait the
        // cursor stays on the select and the call fails.
        if (kindOf(list_[next]) != kWaitPoint) {
            setError(status, kStatusInvalidArgument);
            return;
        }
        cursor_ = after(next);
        if (kindOf(list_[cursor_]) == kSettleMarker) cursor_ = after(cursor_);
        if (kindOf(list_[cursor_]) == kWaitPoint) {
            run_.set(1, status);
            r1_->flush(status);
        }
        break;
    }
    case kWaitPoint:
        cursor_ = after(cursor_);
        if (kindOf(list_[cursor_]) == kDelayStep) {
            // Kept in 32 bits as the hardware's users expect.
            u32 milliseconds = (moduleStatus_.timingInfo().getScanConDelay() + 999) / 1000;
            nQVVEK100::tThreadUtility::sleep(milliseconds, nQVVEK100::tTimeUnit::kMilliseconds);
            cursor_ = after(cursor_);
        }
        if (kindOf(list_[cursor_]) == kChannelSelect) {
            run_.set(0, status);
            r1_->flush(status);
        }
        break;
    default: setError(status, kStatusInvalidArgument); break;
    }
}

void tVOLXA2FIFOPrimitive::getFIFOSpace(u32& wordsLoaded, u32& wordsFree, u32& bitsPerWord, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // Reports selects, not list words, because only they take space in the module.
    wordsLoaded = selectCount_;
    wordsFree = selectCount_ >= kDepth ? 0 : kDepth - selectCount_;
    bitsPerWord = kBitsPerWord;
}

}  // namespace nQVKOR100
