// The command class of the CA2 architecture, on the main road of a connect request: relay actions,
// raw register writes and switch-state transitions become CA2 bank words, and the relay state of the
// switch state follows them (closed flags, usage counts when counting is on, the driven flags of
// latching relays), within the module's relay drive limit.
//
// The class is abstract: each CA2 model is a seed that only sets the four parameters. The CA3, the
// latching microwave and the K54/M42 classes derive from it; they share the relay word, the merge
// and the relay-state update below, and bring timing branches or transitions of their own.
#pragma once

#include "command/tCommonCA1AndCA2Command.h"

namespace nQVKOR100 {

class tActionTableSpecificationCommandAdaptor;
class tRelayState;
class tRelayStateEdit;

// A CA2 bank word drives up to eight relays of one bank: bits 16 to 22 the bank, bits 0 to 15 one
// two-bit code per relay index.
namespace nCA2BankWord {

enum tCode : u32 {
    kRelease = 0,  // a non-latching relay opens (de-energised); a latching one is left alone
    kClose = 1,  // energise; for a latching relay the set coil
    kLatchOpen = 2,  // energise a latching relay's reset coil
    kLeave = 3,
};

inline constexpr u32 kBankShift = 16;
inline constexpr u32 kHighestBank = 0x7F;
inline constexpr u32 kCodeMask = 3;
inline constexpr u32 kLeaveAll = 0xFFFF;

constexpr u32 codeShift(u32 index) noexcept { return 2 * index; }
constexpr u32 codeAt(u32 word, u32 index) noexcept { return word >> codeShift(index) & kCodeMask; }
constexpr u32 bankOf(u32 word) noexcept { return word >> kBankShift & kHighestBank; }
constexpr u32 bankWord(u32 bank, u32 codes) noexcept { return bank << kBankShift | codes; }
constexpr u32 withCode(u32 codes, u32 index, tCode code) noexcept
{
    return (codes & ~(kCodeMask << codeShift(index))) | code << codeShift(index);
}
constexpr u32 singleRelayWord(u32 bank, u32 index, tCode code) noexcept
{
    return bankWord(bank, withCode(kLeaveAll, index, code));
}

}  // namespace nCA2BankWord

class tCA2Command : public nQVULM100::tBrokerClass<tCA2Command, tCommonCA1AndCA2Command> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tCA2Command";

    // Abstract: only the seeds of its models are created.
    ~tCA2Command() override = 0;

    // Refused (-223100) while the relay state counts usage; the closed count is not checked here.
    void getImmediateCommands(u32 registerWord, u32 mask, u32 values, tSwitchState& switchState, tCommandList& commands,
        nQVTESK100::tStatus2& status) noexcept override;
    u32 getImmediateCommands(const tRelayActions& actions, tCommandList& commands, tSwitchState& switchState,
        u32 usageCounting, nQVTESK100::tStatus2& status) noexcept override;
    // Counts usage when the relay state does; a close beyond the drive limit is -200671.
    void getScanningCommands(const tRelayActions& actions, tActionTableSpecification* specification,
        tCommandList& commands, tSwitchState& switchState, nQVTESK100::tStatus2& status) noexcept override;
    // Optimisation type 1 first opens the open relays bank by bank; any other value releases or
    // resets every relay at once. Then the closed relays are closed bank by bank.
    void getSwitchStateTransitionCommands(tCommandList& commands, tSwitchState& switchState,
        tSwitchStateTransition transition, tSwitchStateTransitionOptimizationType optimization,
        nQVTESK100::tStatus2& status) noexcept override;
    u32 getMaxTypicalImmediateCommandExecuteTimeInMicroseconds(nQVTESK100::tStatus2& status) noexcept override;

protected:
    explicit tCA2Command(const tCommandParameters& parameters) noexcept : tBrokerClass(parameters) { }

    enum class tMode : u32 {
        kImmediate = 0,
        kScanning = 1,  // driven flags are not kept
    };

    // One run of a generator over a relay-action list.
    struct tRun {
        tMode mode;
        u32 usageCounting;
        bool latching;  // set by the generator
        tSwitchState& switchState;
        tRelayStateEdit& edit;
        tCommandList& commands;
        tActionTableSpecificationCommandAdaptor& adaptor;
    };

    // Words that bring relays to the recorded state; the closed flags are not changed.
    struct tTransition {
        tSwitchState& switchState;
        tRelayStateEdit& edit;
        tCommandList& commands;
        bool latching;
    };

    // Runs generateCommands under one relay-state edit; non-zero: a close was refused for the
    // drive limit, and the list is empty and the relay state as it was.
    u32 runGenerator(tMode mode, u32 usageCounting, const tRelayActions& actions,
        tActionTableSpecification* specification, tCommandList& commands, tSwitchState& switchState,
        nQVTESK100::tStatus2& status) noexcept;
    virtual u32 generateCommands(tRun& run, const tRelayActions& actions, nQVTESK100::tStatus2& status) noexcept;

    // The bank word of one open or close, merged into the list, with the relay-state update and,
    // when the latching coils passed the limit, the hold word.
    void appendRelayActionWord(tRun& run, const tRelayAction& action, nQVTESK100::tStatus2& status) noexcept;
    // The closed count of a non-latching switch against the override, or the class's limit.
    bool isDriveLimitExceeded(
        const tRelayState& relays, tSwitchState& switchState, nQVTESK100::tStatus2& status) noexcept;
    void appendHoldWord(tCommandList& commands, nQVTESK100::tStatus2& status) noexcept;
    // The settle delay, after the bank word before it is kept apart from it.
    void emitSettleDelay(
        const tTimingInfo& timing, tCommandList& commands, nQVTESK100::tStatus2& status) noexcept override;
    // A module takes its template right before a delay word as part of the delay, so a bank word
    // that equals the template (on a model whose template is a bank word) would move nothing there.
    // Called before a delay word goes in without its template, and at the end of an immediate list
    // (the next list may begin with a delay word): such a bank word at the end of the list, or before
    // trigger words that are never written, becomes two words that each leave the other half of the
    // bank alone.
    void keepBankWordApartFromDelay(tCommandList& commands, nQVTESK100::tStatus2& status) const noexcept;
    // The wait word of a wait action; in a scan, a wait that the FIFO may turn into a delay word or
    // drop before one keeps the bank word before it apart from that delay.
    void emitScanWait(
        bool scanning, const tAction& action, tCommandList& commands, nQVTESK100::tStatus2& status) noexcept;

    // Transitions: marks the coils that a word energises as driven, with the hold word when they
    // pass the limit. Nothing on a non-latching switch.
    void trackDrive(tTransition& transition, u32 bank, u32 word, nQVTESK100::tStatus2& status) noexcept;
    // A latching word (close or latch-open) for one relay, merged into the list, with drive tracking.
    void appendLatchingWordWithDriveTracking(
        tTransition& transition, u32 relay, nCA2BankWord::tCode code, nQVTESK100::tStatus2& status) noexcept;
    // The codes of a transition word for the bank's closed and its open relays.
    enum tTransitionForm : u32 {
        kCloseClosed = 0,  // closed 1, open 3
        kLatchOpenOpen = 1,  // closed 3, open 2
        kCloseAndRelease = 2,  // closed 1, open 0
        kReleaseAndLatchOpen = 3,  // closed 0, open 2
        kCloseAndLatchOpen = 4,  // closed 1, open 2
    };
    // One bank word toward the bank's recorded state, appended without merging; returns it. Any
    // other form value gives a word of all 0 codes.
    u32 appendTransitionBankWord(tTransition& transition, u32 bank, u32 form, nQVTESK100::tStatus2& status) noexcept;

    // Where a bank word went: the list entry that holds it, and that entry's word before.
    struct tMerged {
        u64 entry;
        u32 earlier;
    };
    // A run of bank words of one bank becomes one word, also across one hold word; for a relay that
    // two words drive, the later code stands.
    static tMerged appendBankWord(u32 word, tCommandList& commands, nQVTESK100::tStatus2& status) noexcept;

private:
    u32 updateRelayState(tRun& run, u32 bank, u32 word, nQVTESK100::tStatus2& status) noexcept;
};

}  // namespace nQVKOR100
