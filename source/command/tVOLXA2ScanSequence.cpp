// The scan lists of the A2 multiplexers. At any moment one channel is connected to the common, and
// a scan entry releases it before it connects the next one. The generator walks the actions as a
// state machine that accepts only that pattern, in one of the six multiplexer topologies, and
// encodes every connected channel as one channel-select word; the opens produce no word of their
// own, since the next select replaces the previous channel.
#include "command/commandList.h"
#include "command/tActionTableSpecification.h"
#include "command/tVOLXA2Command.h"
#include "connectionState/tSwitchState.h"
#include "status/raisers.h"

#include <algorithm>

namespace nQVKOR100 {

using namespace nVOLXA2Words;

namespace {

using tTracking = tVOLXA2Command::tScanTracking;

struct tTopology {
    std::u16string_view name;
    tVOLXA2Command::tWireMode mode;
};

// The topology name alone decides the wire mode, and a K31 and a K32 entry of the same shape share
// one. A name that is not listed here ends the build in readTopology.
constexpr tTopology kTopologies[] = {
    {u"K31/1-Wire 64x1 Mux", tVOLXA2Command::kOneWire},
    {u"K32/1-Wire 64x1 Mux", tVOLXA2Command::kOneWire},
    {u"K31/2-Wire 32x1 Mux", tVOLXA2Command::kTwoWire},
    {u"K32/2-Wire 32x1 Mux", tVOLXA2Command::kTwoWire},
    {u"K31/4-Wire 16x1 Mux", tVOLXA2Command::kFourWire},
    {u"K32/4-Wire 16x1 Mux", tVOLXA2Command::kFourWire},
};

// The two break modes that the scan check tells apart; any other gets one code of its own.
constexpr nQVMARL100::tBreakMode kBreakBeforeMake = 10110;  // the scan settings' default
constexpr nQVMARL100::tBreakMode kBreakModeSettleRequired = 10227;

// One-wire mode reaches 64 channels with these same 32 relays, so channel numbers 32 to 63 appear
// only in the encoded word and never as a channel relay's number.
constexpr u32 kChannelRelays = 32;  // relays 0 to 31 are channel relays
constexpr u32 kPairOffset = 16;  // four-wire channel k is the relay pair k, k + 16
constexpr u32 kUnknown = tVOLXA2Command::kTrackedUnknown;

// Sorts a step by the part its relay plays. A failed relay lookup also gives kOther, so the status
// has to be tested before kOther is taken for a foreign relay.
enum class tRelayKind : u32 {
    kNotRelayAction,
    kHlselect,
    kOneWire,
    kChannel,  // a channel relay or "cjtemp"
    kOther,
};

// One action of the working copy, with its relay number once it has been looked up.
struct tStep {
    // Points into the caller's action list, which must outlive the walk. Reordering the steps
    // moves these small records and leaves the caller's list as it was.
    const tRelayAction* action;
    u32 relay = 0;
    bool resolved = false;
};

// States of the walk: what the current action is expected to be.
enum tScanState : u32 {
    // Kept apart from kWait because the two lead to opposite things: this wait ends an entry, so
    // an open or the end of the list follows, while kWait comes before a channel is connected.
    kWaitAfterTrigger = 0,
    kTriggerOutput = 1,
    kDelay = 2,
    kWait = 3,
    kSettle = 4,
    kOpenChannel = 5,
    kOneWireAction = 6,
    kHlselectAction = 7,
    kCloseChannel = 8,
};

// Its own inverse: 3 gives 19 and 19 gives 3. It has a meaning only for the channel relays 0 to
// 31.
u32 partnerOf(u32 relay) noexcept { return relay < kPairOffset ? relay + kPairOffset : relay - kPairOffset; }

// Walks the steps once. The handler of the current state checks step i, appends its word if it
// makes one, and looks at step i + 1 to set state_ for the next call. A step is therefore checked
// twice: roughly by its predecessor, then in full by its own handler. The first error makes the
// status fatal and stops further handling.
class tScanSequence {
public:
    tScanSequence(tTracking& tracking, tSwitchState& switchState, tCommandList& commands, tStatus2& status) noexcept
        : tracking_(tracking),
          switchState_(switchState),
          commands_(commands),
          status_(status),
          device_(switchState.getDeviceGUID(status))
    {
    }

    void run(const tRelayActions& actions, tActionTableSpecification* specification) noexcept;

private:
    // Has to run before copySteps, because the wire mode and the relay numbers it stores are what
    // isOneWire and kindOf compare against.
    bool readTopology() noexcept;
    bool copySteps(const tRelayActions& actions) noexcept;
    bool matchesPattern(u64 i, tRelayKind second, tRelayKind third) noexcept;
    void chooseStart() noexcept;
    void handle(u64 i) noexcept;

    void onWaitAfterTrigger(u64 i) noexcept;
    void onTriggerOutput(u64 i) noexcept;
    void onDelay(u64 i) noexcept;
    void onWait(u64 i) noexcept;
    void onSettle(u64 i) noexcept;
    void onOpenChannel(u64 i) noexcept;
    void onOneWire(u64 i) noexcept;
    void onHlselect(u64 i) noexcept;
    void onCloseChannel(u64 i) noexcept;

    // What may follow a timing step: `delayNext` and `waitNext` allow those types, `otherRelay` is
    // the code for a relay that is neither a channel nor, in one-wire mode, a select relay.
    void enterAfterTiming(u64 i, bool delayNext, bool waitNext, i32 otherRelay) noexcept;
    // What may follow a select relay or a one-wire channel close.
    void enterAfterSelect(u64 i, bool triggerReady, bool channelNext, bool hlselectNext, bool oneWireNext) noexcept;
    void checkSettleAfterOpen(u64 i) noexcept;
    void clearTracking() noexcept;
    void appendOneWireSelect(u32 channel, bool hlselectClosed) noexcept;

    // Handlers test this before they read step i + 1. The list may end after a wait, a delay or a
    // settle, but not after a trigger output or a relay action.
    bool isEnd(u64 i) const noexcept { return i + 1 >= steps_.size(); }
    bool isOneWire() const noexcept { return tracking_.wireMode == tVOLXA2Command::kOneWire; }
    bool isFourWire() const noexcept { return tracking_.wireMode == tVOLXA2Command::kFourWire; }
    u32 typeOf(u64 i) const noexcept { return steps_[i].action->type; }
    u32 relayOf(u64 i) noexcept;
    tRelayKind kindOf(u64 i) noexcept;
    bool isChannelClose(u64 i) noexcept
    {
        return typeOf(i) == tAction::kCloseRelay && kindOf(i) == tRelayKind::kChannel;
    }

    void fail(i32 code) noexcept { setError(status_, code); }
    void append(u32 word) noexcept { appendWord(commands_, word, status_); }

    // Refers to the command object's own record, so a channel left closed by one build is still
    // known when the next build on that object opens it.
    tTracking& tracking_;
    tSwitchState& switchState_;
    tCommandList& commands_;
    tStatus2& status_;
    tGUID device_;
    nQVVEK100::tVector<tStep> steps_;
    u32 state_ = kWait;
};

void tScanSequence::run(const tRelayActions& actions, tActionTableSpecification* specification) noexcept
{
    // chooseStart reads step 0 without a check of its own, so an empty list has to be turned away
    // here.
    if (actions.empty()) {
        fail(kStatusEmptyScanList);
        return;
    }
    if (!readTopology() || !copySteps(actions)) return;
    chooseStart();
    if (status_.isFatal()) return;
    tActionTableSpecificationCommandAdaptor adaptor(specification, commands_);
    for (u64 i = 0; i < steps_.size(); ++i) {
        if (status_.isNotFatal()) handle(i);
        // Called for every step, including those that append no word and those left unhandled
        // after an error, so the adaptor's count of actions keeps pace with the steps.
        adaptor.actionProcessed(status_);
    }
}

bool tScanSequence::readTopology() noexcept
{
    const tRelayNamesAndID& names = switchState_.getRelayNamesAndIDRef(status_);
    u32 hlselect = names.getRelayNumber(u"hlselect", status_);
    u32 cjtemp = names.getRelayNumber(u"cjtemp", status_);
    u32 oneWire = names.getRelayNumber(u"1wire", status_);
    if (status_.isFatal()) return false;
    // The three numbers are stored together, after all the lookups have succeeded, so a failed
    // lookup leaves the former set in place.
    tracking_.hlselectRelay = hlselect;
    tracking_.cjtempRelay = cjtemp;
    tracking_.oneWireRelay = oneWire;
    const tName& topology = switchState_.getTopologyNameRef(status_);
    for (const tTopology& known : kTopologies) {
        if (sameName(topology.str(), known.name)) {
            tracking_.wireMode = known.mode;
            return true;
        }
    }
    raiseStatus200205(device_, topology.str(), status_);
    return false;
}

// In one-wire mode two orders of the select relays are put right before the walk: an open of
// "hlselect" before a channel and "1wire", or before "1wire" and "cjtemp".
bool tScanSequence::copySteps(const tRelayActions& actions) noexcept
{
    for (const tRelayAction& action : actions)
        if (!steps_.pushBack(tStep{&action})) {
            setOutOfMemory(status_);
            return false;
        }
    if (!isOneWire()) return true;
    for (u64 i = 0; i + 2 < steps_.size() && status_.isNotFatal(); ++i) {
        if (typeOf(i) != tAction::kOpenRelay || kindOf(i) != tRelayKind::kHlselect) continue;
        if (matchesPattern(i, tRelayKind::kChannel, tRelayKind::kOneWire)) {
            // A channel relay only, "cjtemp" is the other pattern.
            if (relayOf(i + 1) >= kChannelRelays) continue;
            // Moves the "hlselect" open behind the other two: "hlselect", channel 5, "1wire"
            // becomes channel 5, "1wire", "hlselect". If the tracking was cleared before, the
            // channel close then finds the state of "hlselect" unknown and appends nothing, and
            // the select word comes from the "hlselect" step.
            std::rotate(steps_.begin() + i, steps_.begin() + i + 1, steps_.begin() + i + 3);
            // Together with the loop's own increment this skips the three steps just arranged, so
            // the moved open is not matched again as the start of another pattern.
            i += 2;
        } else if (matchesPattern(i, tRelayKind::kOneWire, tRelayKind::kChannel) &&
            relayOf(i + 2) == tracking_.cjtempRelay) {
            // Brings the last step to the front: "hlselect", "1wire", "cjtemp" becomes "cjtemp",
            // "hlselect", "1wire". The cold-junction select word then comes from the "hlselect"
            // step.
            std::rotate(steps_.begin() + i, steps_.begin() + i + 2, steps_.begin() + i + 3);
            i += 2;
        }
    }
    return status_.isNotFatal();
}

// The caller guarantees that step i + 2 exists. Opens and closes both match; whether the direction
// is right is left to the walk.
bool tScanSequence::matchesPattern(u64 i, tRelayKind second, tRelayKind third) noexcept
{
    for (u64 j : {i + 1, i + 2})
        if (typeOf(j) != tAction::kOpenRelay && typeOf(j) != tAction::kCloseRelay) return false;
    return kindOf(i + 1) == second && status_.isNotFatal() && kindOf(i + 2) == third;
}

u32 tScanSequence::relayOf(u64 i) noexcept
{
    tStep& step = steps_[i];
    // The name is looked up once per step, however often the handlers ask. With a status that is
    // already fatal, an unresolved step answers 0, which is also a valid channel relay, so the
    // number means nothing until the status has been tested.
    if (!step.resolved && status_.isNotFatal()) {
        step.relay = switchState_.getRelayNamesAndIDRef(status_).getRelayNumber(step.action->relay.str(), status_);
        step.resolved = status_.isNotFatal();
    }
    return step.relay;
}

tRelayKind tScanSequence::kindOf(u64 i) noexcept
{
    // Timing steps leave here before the lookup, since they are not relay actions and their relay
    // name must not be resolved.
    if (typeOf(i) != tAction::kOpenRelay && typeOf(i) != tAction::kCloseRelay) return tRelayKind::kNotRelayAction;
    u32 relay = relayOf(i);
    if (status_.isFatal()) return tRelayKind::kOther;
    if (relay == tracking_.hlselectRelay) return tRelayKind::kHlselect;
    if (relay == tracking_.oneWireRelay) return tRelayKind::kOneWire;
    if (relay < kChannelRelays || relay == tracking_.cjtempRelay) return tRelayKind::kChannel;
    return tRelayKind::kOther;
}

// A list may begin with a wait, a channel relay or, in one-wire mode, a select relay. A settle, a
// delay or a trigger output at the start is out of pattern, as no entry has been opened for it to
// belong to.
void tScanSequence::chooseStart() noexcept
{
    u32 type = typeOf(0);
    if (type == tAction::kWaitForTrigger) {
        state_ = kWait;
        return;
    }
    if (type != tAction::kOpenRelay && type != tAction::kCloseRelay) {
        fail(kStatusScanOutOfPattern);
        return;
    }
    switch (kindOf(0)) {
    case tRelayKind::kHlselect:
    case tRelayKind::kOneWire:
        if (!isOneWire()) fail(kStatusScanOutOfPattern);
        state_ = kindOf(0) == tRelayKind::kHlselect ? kHlselectAction : kOneWireAction;
        break;
    case tRelayKind::kChannel: state_ = type == tAction::kOpenRelay ? kOpenChannel : kCloseChannel; break;
    default: raiseStatus200377(device_, status_); break;
    }
}

void tScanSequence::handle(u64 i) noexcept
{
    switch (state_) {
    case kWaitAfterTrigger: onWaitAfterTrigger(i); break;
    case kTriggerOutput: onTriggerOutput(i); break;
    case kDelay: onDelay(i); break;
    case kWait: onWait(i); break;
    case kSettle: onSettle(i); break;
    case kOpenChannel: onOpenChannel(i); break;
    case kOneWireAction: onOneWire(i); break;
    case kHlselectAction: onHlselect(i); break;
    case kCloseChannel: onCloseChannel(i); break;
    default: break;
    }
}

void tScanSequence::onWaitAfterTrigger(u64 i) noexcept
{
    append(kWaitPoint);
    if (isEnd(i)) return;
    // Only the action type is tested here. An open of a select relay gets past this line and is
    // refused by onOpenChannel, so an entry's release has to start with its channel.
    if (typeOf(i + 1) == tAction::kOpenRelay)
        state_ = kOpenChannel;
    else
        raiseStatus200639(device_, status_);
}

// Appends no word; it only makes sure that a wait follows the trigger output.
void tScanSequence::onTriggerOutput(u64 i) noexcept
{
    if (isEnd(i))
        raiseStatus200196(device_, status_);
    else if (typeOf(i + 1) == tAction::kWaitForTrigger)
        state_ = kWaitAfterTrigger;
    else
        fail(kStatusScanOutOfPattern);
}

void tScanSequence::onDelay(u64 i) noexcept
{
    tTimingInfo& timing = switchState_.getTimingInfoRef(status_);
    // The timing info holds a single scan delay. The first delay step supplies it if none is set;
    // once it is set, the time of a later delay step is not used, although that step still appends
    // its word.
    if (timing.getScanConDelay() == tTimingInfo::kNotSet) timing.setScanConDelay(steps_[i].action->time, status_);
    append(kDelayStep);
    enterAfterTiming(i, false, false, kStatusScanOutOfPattern);
}

void tScanSequence::onWait(u64 i) noexcept
{
    append(kWaitPoint);
    enterAfterTiming(i, true, true, kStatusScanOutOfPattern);
}

// Serves pass-through steps as well as settles, since checkSettleAfterOpen sends both here; both
// give the same settle marker.
void tScanSequence::onSettle(u64 i) noexcept
{
    append(kSettleMarker);
    enterAfterTiming(i, false, true, kStatusNotAChannel);
}

// After a timing step the previous channel is already released, so a channel relay may only close
// here; an open is out of pattern. A delay is reachable only from a wait, since onWait alone
// passes `delayNext` as true.
void tScanSequence::enterAfterTiming(u64 i, bool delayNext, bool waitNext, i32 otherRelay) noexcept
{
    if (isEnd(i) || status_.isFatal()) return;
    u32 type = typeOf(i + 1);
    tRelayKind kind = kindOf(i + 1);
    if (status_.isFatal()) return;
    if (type == tAction::kDelay && delayNext) {
        state_ = kDelay;
    } else if (type == tAction::kWaitForTrigger && waitNext) {
        state_ = kWait;
    } else if (kind == tRelayKind::kChannel) {
        if (type == tAction::kCloseRelay)
            state_ = kCloseChannel;
        else
            fail(kStatusScanOutOfPattern);
    } else if (isOneWire() && (kind == tRelayKind::kHlselect || kind == tRelayKind::kOneWire)) {
        state_ = kind == tRelayKind::kHlselect ? kHlselectAction : kOneWireAction;
    } else if (kind != tRelayKind::kNotRelayAction) {
        // This code also selects the way of reporting: it goes through the raiser that takes the
        // device, while other codes are set directly.
        if (otherRelay == kStatusNotAChannel)
            raiseStatus200377(device_, status_);
        else
            fail(otherRelay);
    } else {
        fail(kStatusScanOutOfPattern);
    }
}

void tScanSequence::onOpenChannel(u64 i) noexcept
{
    if (typeOf(i) != tAction::kOpenRelay || kindOf(i) != tRelayKind::kChannel) {
        if (status_.isNotFatal()) fail(kStatusScanOutOfPattern);
        return;
    }
    if (isEnd(i)) {
        raiseStatus200196(device_, status_);
        return;
    }
    u32 relay = relayOf(i);
    // Opens and closes of a pair share this flag. They cannot mix, because the first relay of a
    // pair demands that the next step has the same direction.
    if (tracking_.pairPending != 0) {
        // The second open of a four-wire channel: the partner of the first.
        bool partner = i > 0 && (typeOf(i - 1) == tAction::kOpenRelay || typeOf(i - 1) == tAction::kCloseRelay) &&
            relay == partnerOf(relayOf(i - 1));
        if (!partner) {
            fail(kStatusScanOutOfPattern);
            return;
        }
        tracking_.pairPending = 0;
        clearTracking();
        checkSettleAfterOpen(i);
        return;
    }
    bool pairs = isFourWire() && relay != tracking_.cjtempRelay;
    if (tracking_.channelState == tVOLXA2Command::kTrackedClosed) {
        u32 closed = tracking_.closedChannel;
        // With channel 3 closed, opening 19 matches since 3 + 16 is 19. Opening 5 computes 3 - 16,
        // which wraps to a huge unsigned number and matches no relay below 16.
        bool partner = isFourWire() && relay == (relay < kPairOffset ? closed - kPairOffset : closed + kPairOffset);
        if (relay != closed && !partner) {
            raiseStatus200639(device_, status_);
            return;
        }
    }
    // The first open of a pair keeps the tracking, and the second open clears it. Opening 3 and
    // then 19 therefore counts as one release, and the settle is demanded only after 19.
    if (pairs) {
        tracking_.pairPending = 1;
        if (typeOf(i + 1) == tAction::kOpenRelay)
            state_ = kOpenChannel;
        else
            fail(kStatusScanOutOfPattern);
        return;
    }
    if (tracking_.channelState == tVOLXA2Command::kTrackedClosed) clearTracking();
    checkSettleAfterOpen(i);
}

// An open must be followed by a settle or a pass-through step. The break mode does not change
// that; it only selects the error for a list that breaks the rule. In break-before-make, for
// instance, an open followed directly by a wait raises 200638. Step i + 1 exists, because
// onOpenChannel has refused an open at the end of the list.
void tScanSequence::checkSettleAfterOpen(u64 i) noexcept
{
    u32 next = typeOf(i + 1);
    if (next == tAction::kSettle || next == tAction::kPassThrough) {
        state_ = kSettle;
        return;
    }
    nQVMARL100::tBreakMode mode = switchState_.getBreakMode(status_);
    if (mode == kBreakModeSettleRequired) {
        raiseStatus200637(device_, status_);
    } else if (mode == kBreakBeforeMake) {
        if (next == tAction::kGenerateTrigger)
            raiseStatus200640(device_, status_);
        else if (next == tAction::kWaitForTrigger)
            raiseStatus200638(device_, status_);
        else
            fail(kStatusScanOutOfPattern);
    } else {
        fail(kStatusUnknownBreakMode);
    }
}

void tScanSequence::clearTracking() noexcept
{
    // Unknown rather than open: the next one-wire entry has to state its channel, "1wire" and
    // "hlselect" anew, because enterAfterSelect allows the trigger output only when all three are
    // known. closedChannel keeps its old number, which no longer counts.
    tracking_.channelState = kUnknown;
    tracking_.hlselectState = kUnknown;
    tracking_.oneWireState = kUnknown;
}

void tScanSequence::onOneWire(u64 i) noexcept
{
    if (isEnd(i)) {
        raiseStatus200196(device_, status_);
        return;
    }
    u32 type = typeOf(i);
    if (type != tAction::kOpenRelay && type != tAction::kCloseRelay) {
        fail(kStatusScanOutOfPattern);
        return;
    }
    // "1wire" open serves only the cold-junction channel, closed only the channel relays.
    bool open = type == tAction::kOpenRelay;
    tracking_.oneWireState = open ? tVOLXA2Command::kTrackedOpen : tVOLXA2Command::kTrackedClosed;
    // With "cjtemp" closed and "1wire" opened both sides are true and the step passes; with
    // channel 5 closed and "1wire" opened they differ and it fails. If no channel is closed yet,
    // onCloseChannel makes the same check later.
    if (tracking_.channelState == tVOLXA2Command::kTrackedClosed &&
        (tracking_.closedChannel == tracking_.cjtempRelay) != open) {
        fail(kStatusScanOutOfPattern);
        return;
    }
    // The last argument is false, so "1wire" cannot be named twice in a row. The other flags admit
    // just those parts of the entry that are still unknown.
    enterAfterSelect(i, tracking_.channelState != kUnknown && tracking_.hlselectState != kUnknown,
        tracking_.channelState == kUnknown, tracking_.hlselectState == kUnknown, false);
}

void tScanSequence::onHlselect(u64 i) noexcept
{
    if (isEnd(i)) {
        raiseStatus200196(device_, status_);
        return;
    }
    u32 type = typeOf(i);
    if (type != tAction::kOpenRelay && type != tAction::kCloseRelay) {
        fail(kStatusScanOutOfPattern);
        return;
    }
    bool closed = type == tAction::kCloseRelay;
    tracking_.hlselectState = closed ? tVOLXA2Command::kTrackedClosed : tVOLXA2Command::kTrackedOpen;
    // The word needs both the channel and the state of "hlselect", so whichever of the two becomes
    // known second appends it: this step, or onCloseChannel when the channel comes last.
    if (tracking_.channelState == tVOLXA2Command::kTrackedClosed) appendOneWireSelect(tracking_.closedChannel, closed);
    if (status_.isFatal()) return;
    enterAfterSelect(i, tracking_.channelState != kUnknown && tracking_.oneWireState != kUnknown,
        tracking_.channelState == kUnknown, false, tracking_.oneWireState == kUnknown);
}

void tScanSequence::onCloseChannel(u64 i) noexcept
{
    if (!isChannelClose(i)) {
        if (status_.isNotFatal()) raiseStatus200377(device_, status_);
        return;
    }
    if (isEnd(i)) {
        raiseStatus200196(device_, status_);
        return;
    }
    u32 relay = relayOf(i);
    bool cjtemp = relay == tracking_.cjtempRelay;
    // Skipped for the second relay of a four-wire pair, so closedChannel still names the first one
    // when the partner check compares against it.
    if (tracking_.pairPending == 0) {
        tracking_.closedChannel = relay;
        tracking_.channelState = tVOLXA2Command::kTrackedClosed;
    }
    bool triggerNext = typeOf(i + 1) == tAction::kGenerateTrigger;
    switch (tracking_.wireMode) {
    // Channel 7 gives 0x40000007 and the cold-junction channel 0x40000040.
    case tVOLXA2Command::kTwoWire: append(kChannelSelect | (cjtemp ? kColdJunctionSelect : relay)); break;
    case tVOLXA2Command::kFourWire:
        // "cjtemp" is a single relay even in four-wire mode, so it skips the pairing and gets its
        // word at once.
        if (tracking_.pairPending == 0 && !cjtemp) {
            tracking_.pairPending = 1;
            if (typeOf(i + 1) == tAction::kCloseRelay)
                state_ = kCloseChannel;
            else
                fail(kStatusScanOutOfPattern);
            return;
        }
        if (tracking_.pairPending != 0) {
            if (relay != partnerOf(tracking_.closedChannel)) {
                fail(kStatusScanOutOfPattern);
                return;
            }
            // The lower relay of the pair is the channel number, so 3 then 19 and 19 then 3 both
            // give 0x40000103.
            append(kChannelSelect | kFourWireSelect | std::min(relay, tracking_.closedChannel));
            tracking_.pairPending = 0;
        } else {
            append(kChannelSelect | kColdJunctionSelect);
        }
        break;
    default: {
        if (tracking_.hlselectState != kUnknown)
            appendOneWireSelect(relay, tracking_.hlselectState == tVOLXA2Command::kTrackedClosed);
        u32 oneWire = tracking_.oneWireState;
        // Catches a "1wire" action that came before the channel: it must have been an open for
        // "cjtemp" and a close for a channel relay. While its state is unknown, the check is left
        // to onOneWire.
        if (status_.isNotFatal() && oneWire != kUnknown && cjtemp != (oneWire == tVOLXA2Command::kTrackedOpen))
            fail(kStatusScanOutOfPattern);
        if (status_.isFatal()) return;
        enterAfterSelect(i, tracking_.hlselectState != kUnknown && tracking_.oneWireState != kUnknown, false,
            tracking_.hlselectState == kUnknown, tracking_.oneWireState == kUnknown);
        return;
    }
    }
    if (status_.isFatal()) return;
    // Reached in two-wire and four-wire mode only, where the channel is complete now and the
    // trigger output has to follow directly. One-wire mode has left above, since its select relays
    // may still be due.
    if (triggerNext)
        state_ = kTriggerOutput;
    else
        raiseStatus200636(device_, status_);
}

// Reads step i + 1 without a check, so its callers must have refused the end of the list first.
// The flags say which parts of the entry are still missing; the trigger output is refused until
// none is.
void tScanSequence::enterAfterSelect(
    u64 i, bool triggerReady, bool channelNext, bool hlselectNext, bool oneWireNext) noexcept
{
    u32 type = typeOf(i + 1);
    if (type == tAction::kGenerateTrigger) {
        if (triggerReady)
            state_ = kTriggerOutput;
        else
            fail(kStatusScanOutOfPattern);
        return;
    }
    if (type != tAction::kOpenRelay && type != tAction::kCloseRelay) {
        raiseStatus200636(device_, status_);
        return;
    }
    tRelayKind kind = kindOf(i + 1);
    if (status_.isFatal()) return;
    if (kind == tRelayKind::kChannel && type == tAction::kCloseRelay && channelNext)
        state_ = kCloseChannel;
    else if (kind == tRelayKind::kHlselect && hlselectNext)
        state_ = kHlselectAction;
    else if (kind == tRelayKind::kOneWire && oneWireNext)
        state_ = kOneWireAction;
    else
        fail(kStatusScanOutOfPattern);
}

// Channels 0 to 31 with "hlselect" open, 32 to 63 with it closed; the cold-junction channel only
// with it open.
void tScanSequence::appendOneWireSelect(u32 channel, bool hlselectClosed) noexcept
{
    if (channel == tracking_.cjtempRelay) {
        if (hlselectClosed)
            fail(kStatusScanOutOfPattern);
        else
            append(kChannelSelect | kColdJunctionSelect);
        return;
    }
    // Relay 5 with "hlselect" closed is channel 37, or 0x25, and gives 0x400000A5; with "hlselect"
    // open it gives 0x40000085.
    append(kChannelSelect | kOneWireSelect | (channel + (hlselectClosed ? kHighChannels : 0)));
}

}  // namespace

void tVOLXA2Command::getScanningCommands(const tRelayActions& actions, tActionTableSpecification* specification,
    tCommandList& commands, tSwitchState& switchState, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // The sequence lives for this one call, with its steps and its state. Only tracking_ carries
    // over to the next call on this object.
    tScanSequence(tracking_, switchState, commands, status).run(actions, specification);
}

}  // namespace nQVKOR100
