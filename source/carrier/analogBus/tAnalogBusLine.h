// One line of a shared analog bus and the claims on it. A line is free, claimed by one owner
// exclusively, or shared by any number of owners who all claim it in the same shared mode. Each
// owner keeps a count of the claims it has not given back. The line has no lock: its pool's lock
// covers every call.
#pragma once

#include "interfaces/iAnalogBusReservation.h"
#include "platform/ulm/tGUID.h"
#include "platform/vek/tMap.h"
#include "status/tStatus.h"

namespace nQVTESSEL100 {

using nQVKOR100::tLineConflict;
using nQVKOR100::tReservationMode;
using nQVKOR100::tStatus2;
using tOwner = nQVULM100::tGUID;  // a device, told apart by the 16 bytes of its GUID

// The state values are the modes of the claims that hold the line.
enum class tLineState : u32 { kFree = 0, kExclusive = 1, kSharedOneLine = 2, kSharedTwoLines = 3 };

class tAnalogBusLine {
public:
    using tOwners = nQVVEK100::tMap<tOwner, u32>;  // owner -> claims not given back

    bool failed() const noexcept { return owners_.failed(); }

    // A tLineConflict for a claim by the owner in the mode; a mode outside 1 to 3: -225400 and
    // 0xFFFFFFFF.
    u32 query(const tOwner& owner, tReservationMode mode, tStatus2& status) const noexcept;
    // A claim that query does not allow: -201352.
    void reserve(const tOwner& owner, tReservationMode mode, tStatus2& status) noexcept;
    // Gives one claim back; the line is free when its last claim is back. A free line: -225424; an
    // owner without a claim: -225425.
    void unreserve(const tOwner& owner, tStatus2& status) noexcept;
    // Drops every claim of the owner, whatever its count.
    void releaseOwner(const tOwner& owner) noexcept;
    // Takes over the claims of the other line; claims that cannot stand together: -225400.
    void merge(const tAnalogBusLine& other, tStatus2& status) noexcept;

private:
    void reserveExclusive(const tOwner& owner, tStatus2& status) noexcept;
    void reserveShared(const tOwner& owner, tReservationMode mode, tStatus2& status) noexcept;
    // Adds a claim count for an owner not yet present; -50352 when it cannot be stored.
    void addOwner(const tOwner& owner, u32 count, tStatus2& status) noexcept;

    tLineState state_ = tLineState::kFree;
    tOwners owners_;
};

}  // namespace nQVTESSEL100
