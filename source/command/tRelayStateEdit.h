// The relay-state changes of one command call. Every change goes through this object, which saves a
// bank the first time the call changes it (closed and driven flags, usage counts), so that a call
// that fails or is refused for the drive limit can put the relay state back as it found it. Undoing
// costs what the call touched: only saved banks are put back. It also refuses a relay whose bank the
// relay state does not hold.
//
// It lives on the stack of the call and refers to the switch state's relay state, which the caller
// holds alone.
#pragma once

#include "connectionState/tRelayState.h"
#include "platform/vek/tVector.h"
#include "status/tStatus.h"

#include <array>

namespace nQVKOR100 {

class tRelayStateEdit {
public:
    explicit tRelayStateEdit(tRelayState& relays) noexcept : relays_(relays) { }
    tRelayStateEdit(const tRelayStateEdit&) = delete;
    tRelayStateEdit& operator=(const tRelayStateEdit&) = delete;

    const tRelayState& relays() const noexcept { return relays_; }
    // The bank; null, with -223100, when the relay state does not hold it.
    const tRelayBankState* findBank(u32 bank, tStatus2& status) const noexcept;
    u32 closedRelaysOf(u32 bank, tStatus2& status) const noexcept;

    void setClosedRelaysOfBank(u32 bank, u32 closed, tStatus2& status) noexcept;
    void setRelaysOfBankWithUsageCount(u32 bank, u32 values, u32 mask, tStatus2& status) noexcept;
    // Non-zero when the drive limit was exceeded (the relay state then stopped counting the coils of
    // every other bank as driven).
    u32 setDrivenRelaysOfBank(u32 bank, u32 mask, u32 values, i32 driveLimit, tStatus2& status) noexcept;
    u32 setStateOfRelayInBank(u32 bank, u32 index, tState state, u32 countUsage, tStatus2& status) noexcept;

    // Puts every saved bank back as it was; runs whatever the status holds.
    void undo(tStatus2& status) noexcept;

private:
    static constexpr u32 kMostRelaysPerBank = 32;  // bank masks have one bit per relay index
    struct tSavedBank {
        u32 bank;
        u32 closed;
        u32 driven;
        std::array<u32, kMostRelaysPerBank> usage;
    };

    // Saves the bank unless it is saved already; false, with -50352, when it cannot be saved.
    bool save(u32 bank, tStatus2& status) noexcept;
    void saveBanksWithDrivenRelays(tStatus2& status) noexcept;
    void restore(const tSavedBank& saved, tStatus2& status) noexcept;

    tRelayState& relays_;
    nQVVEK100::tVector<tSavedBank> saved_;
};

// Runs one call that changes the relay state: when it fails, or `generate` answers non-zero
// (refused for the drive limit), the relay state is put back, and a refused call leaves the list
// empty. Returns the answer of `generate`.
template <class F>
u32 editRelayState(tRelayState& relays, nQVVEK100::tVector<u32>& commands, tStatus2& status, F&& generate) noexcept
{
    if (status.isFatal()) return 0;
    tRelayStateEdit edit(relays);
    u32 refused = generate(edit);
    if (refused != 0 || status.isFatal()) runAlways(status, [&](tStatus2& own) { edit.undo(own); });
    if (refused != 0) commands.clear();
    return refused;
}

}  // namespace nQVKOR100
