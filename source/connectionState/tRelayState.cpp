#include "connectionState/tRelayState.h"

#include "connectionState/tRelayNamesAndID.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

using nQVULM100::iCloneable;
using nQVULM100::iObjectReader;
using nQVULM100::iObjectWriter;
using nQVULM100::setBrokerCode;

namespace {

constexpr u32 kNoBank = 0xFFFFFFFF;

// The bank that an operation names. The loaded state holds every bank its relays fall into, so a
// bank it lacks is a caller's fault: -223100.
template <class Map> auto* findBank(Map& banks, u32 bank, tStatus2& status) noexcept
{
    auto* found = banks.map().find(bank);
    if (found == nullptr) setError(status, kStatusInvalidArgument);
    return found;
}

bool bitOf(u32 bits, u32 i) noexcept { return i < 32 && ((bits >> i) & 1) != 0; }

// Loops over the relays of a bank run over the indices below the relays per bank, asked again on each
// step, and skip indices the bank lacks: a relay at a higher index is kept and streamed, never counted.
template <class Bank, class F>
void forEachRelay(const tRelayState& state, Bank& bank, tStatus2& status, F&& work) noexcept
{
    // The map is in index order: its entries are the indices it holds, without a search for each.
    for (auto& relay : bank.relays.map()) {
        if (status.isFatal() || relay.key >= state.getRelaysPerBank(status)) return;
        work(relay.key, relay.value);
    }
}

// The data of a relay named in the relay directory; the shared default on any error.
const tRelayStateData& findRelay(
    const tRelayState& state, tNameView relay, const tRelayNamesAndID& relays, tStatus2& status) noexcept
{
    u32 number = relays.getRelayNumber(relay, status);
    u32 bank = state.getBankOfRelay(number, status);
    u32 index = state.getIndexInBank(number, status);
    if (status.isFatal()) return defaultRelayStateData();
    const tRelayBankState* found = findBank(state.getBanks(), bank, status);
    if (found == nullptr) return defaultRelayStateData();
    return found->getRelayStateData(index, status);
}

}  // namespace

tRelayState::tRelayState(const tRelayState& other) noexcept
    : nQVULM100::tObject(other),
      tBrokerClass(other),
      banks_(other.banks_),
      openCount_(other.openCount_),
      closedCount_(other.closedCount_),
      drivenCount_(other.drivenCount_),
      usageCounting_(other.usageCounting_)
{
}

void tRelayState::countChange(bool closing) noexcept
{
    if (closing) {
        ++closedCount_;
        --openCount_;
    } else {
        --closedCount_;
        ++openCount_;
    }
}

u32 tRelayState::getClosedRelaysOfBank(u32 bank, tStatus2& status) const noexcept
{
    if (status.isFatal()) return 0;
    const tRelayBankState* found = findBank(banks_, bank, status);
    return found == nullptr ? 0 : found->getClosedRelays(status);
}

void tRelayState::setClosedRelaysOfBank(u32 bank, u32 closedBits, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tRelayBankState* found = findBank(banks_, bank, status);
    if (found == nullptr) return;
    forEachRelay(*this, *found, status, [&](u32 i, tRelayStateData& data) {
        bool wasClosed = data.closed != 0;
        data.closed = bitOf(closedBits, i) ? 1 : 0;
        if (wasClosed != (data.closed != 0)) countChange(!wasClosed);
    });
}

void tRelayState::setRelaysOfBankWithUsageCount(u32 bank, u32 values, u32 mask, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (usageCounting_ == 0) return setError(status, kStatusInvalidArgument);
    if (findBank(banks_, bank, status) == nullptr) return;
    for (u32 i = 0; status.isNotFatal() && i < getRelaysPerBank(status); ++i)
        if (bitOf(mask, i)) setStateOfRelayInBank(bank, i, bitOf(values, i) ? kClosed : kOpen, 1, status);
}

void tRelayState::setDrivenRelaysOfBank(
    u32 bank, u32 mask, u32 values, i32 driveLimit, u32& limitExceeded, tStatus2& status) noexcept
{
    limitExceeded = 0;
    if (status.isFatal() || mask == 0) return;
    tRelayBankState* found = findBank(banks_, bank, status);
    if (found == nullptr) return;
    // The count moves for every masked relay whatever its flag was: callers mask only the relays
    // whose driven flag changes.
    forEachRelay(*this, *found, status, [&](u32 i, tRelayStateData& data) {
        if (!bitOf(mask, i)) return;
        if (!bitOf(values, i)) {
            data.driven = 0;
            --drivenCount_;
            return;
        }
        data.driven = 1;
        ++drivenCount_;
        if (isDriveLimitExceeded(driveLimit, status) != 0) {
            clearDrivenRelaysOfOtherBanks(bank, status);
            limitExceeded = 1;
        }
    });
}

u32 tRelayState::setStateOfRelayInBank(u32 bank, u32 index, tState state, u32 countUsage, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    tRelayBankState* found = findBank(banks_, bank, status);
    if (found == nullptr) return 0;
    tRelayStateData* data = found->relays.map().find(index);
    if (data == nullptr) return 0;
    bool wasClosed = data->closed != 0;
    switch (state) {
    case kClosed: data->close(countUsage, status); break;
    case kOpen: data->open(countUsage, status); break;
    default: setError(status, kStatusInvalidArgument); break;
    }
    // A refused open or close changed nothing, so no count moves.
    if (status.isFatal() || wasClosed == (data->closed != 0)) return 0;
    countChange(!wasClosed);
    return 1;
}

u32 tRelayState::isDriveLimitExceeded(i32 driveLimit, tStatus2& status) const noexcept
{
    return status.isNotFatal() && driveLimit != kNoDriveLimit && static_cast<i32>(drivenCount_) > driveLimit ? 1 : 0;
}

void tRelayState::clearDrivenRelays(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    for (auto& entry : banks_.map())
        forEachRelay(*this, entry.value, status, [](u32, tRelayStateData& data) { data.driven = 0; });
    drivenCount_ = 0;
}

void tRelayState::clearDrivenRelaysOfOtherBanks(u32 bank, tStatus2& status) noexcept
{
    if (status.isFatal() || findBank(banks_, bank, status) == nullptr) return;
    for (auto& entry : banks_.map()) {
        if (entry.key == bank) continue;
        u32 driven = entry.value.getDrivenRelays(status);
        forEachRelay(*this, entry.value, status, [&](u32 i, tRelayStateData& data) {
            if (bitOf(driven, i)) --drivenCount_;
            data.driven = 0;
        });
    }
}

tState tRelayState::getStateOfRelay(tNameView relay, const tRelayNamesAndID& relays, tStatus2& status) const noexcept
{
    if (status.isFatal()) return kUndetermined;
    const tRelayStateData& data = findRelay(*this, relay, relays, status);
    if (status.isFatal()) return kOpen;
    return data.closed != 0 ? kClosed : kOpen;
}

i32 tRelayState::getUsageCountOfRelay(tNameView relay, const tRelayNamesAndID& relays, tStatus2& status) const noexcept
{
    if (status.isFatal()) return -1;
    if (relay.empty()) {
        setError(status, kStatusInvalidArgument);
        return -1;
    }
    const tRelayStateData& data = findRelay(*this, relay, relays, status);
    return status.isFatal() ? -1 : static_cast<i32>(data.usageCount);
}

// A map assigned over keeps an earlier failed growth, so both take a fresh copy: a reset or snapshot
// that ran out of memory once must not fail every later one.
void tRelayState::copyBankStatesTo(tRelayBankStateMap& target, tStatus2& status) const noexcept
{
    if (status.isFatal()) return;
    target = tRelayBankStateMap(banks_);
    failedToGrow(target, status);
}

void tRelayState::assignBankStates(const tRelayBankStateMap& source, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    openCount_ = 0;
    closedCount_ = 0;
    if (&source != &banks_) banks_ = tRelayBankStateMap(source);
    if (failedToGrow(banks_, status)) return;
    for (auto& entry : banks_.map()) {
        forEachRelay(*this, entry.value, status, [&](u32, const tRelayStateData& data) {
            if (data.closed != 0)
                ++closedCount_;
            else
                ++openCount_;
        });
    }
    drivenCount_ = 0;
}

// The copy is made by the object's own class, so that a clone keeps the bank geometry.
iCloneable* tRelayState::clone(i32& status) const noexcept
{
    if (status < 0) return nullptr;
    nQVULM100::tClass type = const_cast<tRelayState*>(this)->getClass(status);
    nQVULM100::tObject* object = type.newInstance(status);
    if (status < 0) return nullptr;
    if (object == nullptr) {
        setBrokerCode(status, kStatusInvalidArgument);
        return nullptr;
    }
    auto* copy = nQVULM100::brokerCast<tRelayState>(object);
    if (copy == nullptr) {
        i32 own = 0;
        type.deleteInstance(object, own);
        setBrokerCode(status, kStatusWrongClass);
        return nullptr;
    }
    copy->banks_ = banks_;
    copy->openCount_ = openCount_;
    copy->closedCount_ = closedCount_;
    copy->drivenCount_ = drivenCount_;
    copy->usageCounting_ = usageCounting_;
    if (copy->banks_.failed()) {
        i32 own = 0;
        type.deleteInstance(object, own);
        setBrokerCode(status, kStatusOutOfMemory);
        return nullptr;
    }
    return copy;
}

void tRelayState::writeExternal(iObjectWriter& writer, i32& status) const noexcept
{
    if (status < 0) return;
    writer.writeU32(openCount_, status);
    writer.writeU32(closedCount_, status);
    writer.writeU32(drivenCount_, status);
    writer.writeU32(usageCounting_, status);
    banks_.writeExternal(writer, status);
}

// The numbers are taken as read; they are not checked against the banks.
void tRelayState::readExternal(iObjectReader& reader, i32& status) noexcept
{
    if (status < 0) return;
    openCount_ = reader.readU32(status);
    closedCount_ = reader.readU32(status);
    drivenCount_ = reader.readU32(status);
    usageCounting_ = reader.readU32(status);
    banks_.readExternal(reader, status);
}

// --- the two geometries ---

// Word w holds banks 4w to 4w + 3, bank 4w + k in bits 8k to 8k + 7. Banks are numbered from 0
// without gaps, so packing stops at the number of banks.
void tRegisterBasedRelayState::getClosedRelaysRegisterWord(
    u32 wordIndex, u32 mask, u32& word, tStatus2& status) const noexcept
{
    if (status.isFatal()) return;
    u32 perBank = getRelaysPerBank(status);
    u32 banksPerWord = 32 / perBank;
    u32 collected = 0;
    for (u32 k = 0; k < banksPerWord; ++k) {
        u64 bank = u64{banksPerWord} * wordIndex + k;  // 64 bits: a large word index must not wrap
        if (bank >= getBanks().map().size()) break;
        const tRelayBankState* found = findBank(getBanks(), static_cast<u32>(bank), status);
        if (found == nullptr) return;
        // Only the bank's own bits: a relay beyond the geometry must not show as the next bank's.
        u32 bankBits = found->getClosedRelays(status) & ((u32{1} << perBank) - 1);
        collected |= bankBits << (perBank * k);
    }
    word = (word & ~mask) | (collected & mask);
}

u32 tRegisterBasedRelayState::getBankOfRelay(u32 relay, tStatus2& status) const noexcept
{
    return status.isFatal() ? kNoBank : relay >> 3;
}

u32 tRegisterBasedRelayState::getIndexInBank(u32 relay, tStatus2& status) const noexcept
{
    return status.isFatal() ? kNoBank : relay & 7;
}

// The cards of a carrier have no register words of closed relays.
void tTesselRelayState::getClosedRelaysRegisterWord(u32, u32, u32&, tStatus2& status) const noexcept
{
    if (status.isFatal()) return;
    setError(status, kStatusInvalidArgument);
}

u32 tTesselRelayState::getBankOfRelay(u32 relay, tStatus2& status) const noexcept
{
    return status.isFatal() ? kNoBank : relay >> 2;
}

u32 tTesselRelayState::getIndexInBank(u32 relay, tStatus2& status) const noexcept
{
    return status.isFatal() ? kNoBank : relay & 3;
}

}  // namespace nQVKOR100
