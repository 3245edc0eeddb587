/*
 * Decides which claims on one bus line can stand together and counts them per owner. reserve asks
 * query first and then takes the exclusive or the shared path, while merge applies the same kind
 * of rules to a whole second line. The state and the owner map move together: after a successful
 * call the line is kFree exactly when the map is empty, and kExclusive means a single owner. Paths
 * that add an owner therefore store it before they change the state.
 */
#include "carrier/analogBus/tAnalogBusLine.h"

namespace nQVTESSEL100 {

using namespace nQVKOR100;

namespace {

constexpr u32 kQueryFailed = 0xFFFFFFFF;

bool isMode(tReservationMode mode) noexcept
{
    return mode == tReservationMode::kExclusive || mode == tReservationMode::kSharedOneLine ||
        mode == tReservationMode::kSharedTwoLines;
}

// The cast relies on both enums using the same numbers, so mode 2 becomes state kSharedOneLine;
// isMode must have accepted the mode first.
tLineState stateOf(tReservationMode mode) noexcept { return static_cast<tLineState>(static_cast<u32>(mode)); }

u32 answer(tLineConflict conflict) noexcept { return static_cast<u32>(conflict); }

}  // namespace

u32 tAnalogBusLine::query(const tOwner& owner, tReservationMode mode, tStatus2& status) const noexcept
{
    if (status.isFatal()) return kQueryFailed;
    if (!isMode(mode)) {
        setError(status, kStatusCarrierRefused);
        return kQueryFailed;
    }
    switch (state_) {
    case tLineState::kFree: return answer(tLineConflict::kFree);
    case tLineState::kExclusive:
        // An exclusive owner may claim its own line again, in no other mode.
        return answer(mode == tReservationMode::kExclusive && owners_.find(owner) != nullptr
                ? tLineConflict::kFree
                : tLineConflict::kExclusive);
    case tLineState::kSharedOneLine:
    case tLineState::kSharedTwoLines:
        // Sharing needs no earlier claim by the owner, only the same mode: on a kSharedOneLine
        // line a kSharedTwoLines claim gets kMode.
        if (mode == tReservationMode::kExclusive) return answer(tLineConflict::kExclusive);
        return answer(stateOf(mode) == state_ ? tLineConflict::kFree : tLineConflict::kMode);
    }
    setError(status, kStatusCarrierRefused);
    return kQueryFailed;
}

void tAnalogBusLine::reserve(const tOwner& owner, tReservationMode mode, tStatus2& status) noexcept
{
    u32 conflict = query(owner, mode, status);
    if (status.isFatal()) return;
    if (conflict != answer(tLineConflict::kFree)) return setError(status, kStatusLineExclusive);
    if (mode == tReservationMode::kExclusive)
        reserveExclusive(owner, status);
    else
        reserveShared(owner, mode, status);
}

void tAnalogBusLine::reserveExclusive(const tOwner& owner, tStatus2& status) noexcept
{
    if (state_ == tLineState::kFree) {
        addOwner(owner, 1, status);
        if (status.isNotFatal()) state_ = tLineState::kExclusive;
        return;
    }
    u32* count = owners_.find(owner);
    if (state_ != tLineState::kExclusive || count == nullptr) return setError(status, kStatusCarrierRefused);
    ++*count;
}

void tAnalogBusLine::reserveShared(const tOwner& owner, tReservationMode mode, tStatus2& status) noexcept
{
    if (mode == tReservationMode::kExclusive) return setError(status, kStatusCarrierRefused);
    // An owner already here must be in the line's mode, since query let the claim through, so only
    // its count grows.
    if (u32* count = owners_.find(owner)) {
        ++*count;
        return;
    }
    addOwner(owner, 1, status);
    if (status.isNotFatal()) state_ = stateOf(mode);
}

void tAnalogBusLine::unreserve(const tOwner& owner, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (state_ == tLineState::kFree) return setError(status, kStatusLineFree);
    u32* count = owners_.find(owner);
    if (count == nullptr) return setError(status, kStatusClaimNotHeld);
    // With a count of 2 the first call leaves 1 and the line stays claimed; the second erases the
    // owner, and the line becomes free if nobody else shares it.
    if (--*count == 0) owners_.erase(owner);
    if (owners_.empty()) state_ = tLineState::kFree;
}

void tAnalogBusLine::releaseOwner(const tOwner& owner) noexcept
{
    owners_.erase(owner);
    if (owners_.empty()) state_ = tLineState::kFree;
}

void tAnalogBusLine::merge(const tAnalogBusLine& other, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    switch (other.state_) {
    case tLineState::kFree: return;
    case tLineState::kExclusive: {
        // An exclusive line has exactly one owner, so the first entry is the whole map. The same
        // owner on both sides adds up: 2 claims here and 1 there make 3.
        const auto& [owner, count] = *other.owners_.begin();
        if (state_ == tLineState::kFree) {
            addOwner(owner, count, status);
            if (status.isNotFatal()) state_ = tLineState::kExclusive;
            return;
        }
        u32* mine = owners_.find(owner);
        if (state_ != tLineState::kExclusive || mine == nullptr) return setError(status, kStatusCarrierRefused);
        *mine += count;
        return;
    }
    case tLineState::kSharedOneLine:
    case tLineState::kSharedTwoLines:
        if (state_ != tLineState::kFree && state_ != other.state_) return setError(status, kStatusCarrierRefused);
        // An owner present on both lines keeps the count it has here.
        for (const auto& [owner, count] : other.owners_)
            if (owners_.find(owner) == nullptr) addOwner(owner, count, status);
        // A store that fails midway can leave some owners added under the old state; the pool
        // merges into a copy and discards it on an error.
        if (status.isNotFatal()) state_ = other.state_;
        return;
    }
    setError(status, kStatusCarrierRefused);
}

void tAnalogBusLine::addOwner(const tOwner& owner, u32 count, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (owners_.insert(owner, count) == nullptr) setOutOfMemory(status);
}

}  // namespace nQVTESSEL100
