#include "command/tRelayStateEdit.h"

namespace nQVKOR100 {

namespace {

u32 countOf(u32 bits) noexcept
{
    u32 count = 0;
    for (; bits != 0; bits &= bits - 1) ++count;
    return count;
}

template <class F> void forEachRelay(const tRelayBankState& bank, u32 below, F&& visit) noexcept
{
    for (const auto& relay : bank.relays.map())
        if (relay.key < below) visit(relay.key, relay.value);
}

}  // namespace

const tRelayBankState* tRelayStateEdit::findBank(u32 bank, tStatus2& status) const noexcept
{
    if (status.isFatal()) return nullptr;
    const tRelayBankState* found = relays_.getBanks().map().find(bank);
    if (found == nullptr) setError(status, kStatusInvalidArgument);
    return found;
}

u32 tRelayStateEdit::closedRelaysOf(u32 bank, tStatus2& status) const noexcept
{
    const tRelayBankState* found = findBank(bank, status);
    return found == nullptr ? 0 : found->getClosedRelays(status);
}

void tRelayStateEdit::setClosedRelaysOfBank(u32 bank, u32 closed, tStatus2& status) noexcept
{
    if (save(bank, status)) relays_.setClosedRelaysOfBank(bank, closed, status);
}

void tRelayStateEdit::setRelaysOfBankWithUsageCount(u32 bank, u32 values, u32 mask, tStatus2& status) noexcept
{
    if (save(bank, status)) relays_.setRelaysOfBankWithUsageCount(bank, values, mask, status);
}

u32 tRelayStateEdit::setDrivenRelaysOfBank(u32 bank, u32 mask, u32 values, i32 driveLimit, tStatus2& status) noexcept
{
    const tRelayBankState* found = findBank(bank, status);
    if (found == nullptr || !save(bank, status)) return 0;
    // Passing the limit makes the relay state stop counting every other bank's coils as driven, so
    // those banks are saved first.
    u32 newlyDriven = countOf(mask & values & found->getPresentRelays(status));
    if (driveLimit != tRelayState::kNoDriveLimit &&
        i64{static_cast<i32>(relays_.getDrivenCount())} + newlyDriven > driveLimit)
        saveBanksWithDrivenRelays(status);
    u32 limitExceeded = 0;
    if (status.isNotFatal()) relays_.setDrivenRelaysOfBank(bank, mask, values, driveLimit, limitExceeded, status);
    return limitExceeded;
}

u32 tRelayStateEdit::setStateOfRelayInBank(u32 bank, u32 index, tState state, u32 countUsage, tStatus2& status) noexcept
{
    if (findBank(bank, status) == nullptr || !save(bank, status)) return 0;
    return relays_.setStateOfRelayInBank(bank, index, state, countUsage, status);
}

bool tRelayStateEdit::save(u32 bank, tStatus2& status) noexcept
{
    if (status.isFatal()) return false;
    // A bank saved already was found then: the relay state holds it.
    for (const tSavedBank& saved : saved_)
        if (saved.bank == bank) return true;
    const tRelayBankState* found = findBank(bank, status);
    if (found == nullptr) return false;
    tSavedBank saved{bank, found->getClosedRelays(status), found->getDrivenRelays(status), {}};
    forEachRelay(*found, kMostRelaysPerBank,
        [&](u32 index, const tRelayStateData& data) { saved.usage[index] = data.usageCount; });
    if (!saved_.pushBack(saved)) setOutOfMemory(status);
    return status.isNotFatal();
}

void tRelayStateEdit::saveBanksWithDrivenRelays(tStatus2& status) noexcept
{
    for (const auto& bank : relays_.getBanks().map())
        if (bank.value.getDrivenRelays(status) != 0) save(bank.key, status);
}

void tRelayStateEdit::undo(tStatus2& status) noexcept
{
    for (const tSavedBank& saved : saved_) restore(saved, status);
    saved_.clear();
}

// Usage counts go back through counted opens and closes, which also move the closed flags; the
// closed and driven flags are then set as saved, and the relay state keeps its counts on the way.
void tRelayStateEdit::restore(const tSavedBank& saved, tStatus2& status) noexcept
{
    const tRelayBankState* found = findBank(saved.bank, status);
    if (found == nullptr) return;
    forEachRelay(*found, kMostRelaysPerBank, [&](u32 index, const tRelayStateData& data) {
        for (u32 count = data.usageCount; count > saved.usage[index] && status.isNotFatal(); --count)
            relays_.setStateOfRelayInBank(saved.bank, index, kOpen, 1, status);
        for (u32 count = data.usageCount; count < saved.usage[index] && status.isNotFatal(); ++count)
            relays_.setStateOfRelayInBank(saved.bank, index, kClosed, 1, status);
    });
    relays_.setClosedRelaysOfBank(saved.bank, saved.closed, status);
    u32 changed = found->getDrivenRelays(status) ^ saved.driven;
    u32 limitExceeded = 0;
    relays_.setDrivenRelaysOfBank(saved.bank, changed, saved.driven, tRelayState::kNoDriveLimit, limitExceeded, status);
}

}  // namespace nQVKOR100
