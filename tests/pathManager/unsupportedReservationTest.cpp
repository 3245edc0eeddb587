/*
 * Checks that a reservation for an unsupported analog bus answers the lock question and refuses
 * the other operations tried here. Each case loads a status through hold, runs one operation on it
 * and compares the code left behind.
 */
#include "pathManager/tUnsupportedAnalogBusReservation.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using nQVKOR100::tReservationMode;
using nQVKOR100::tUnsupportedAnalogBusReservation;
using nQVTESK100::tStatus2;

constexpr i32 kRefused = -223100;

void hold(tStatus2& status, i32 code) { status.setCode(code, "test", __FILE__, __LINE__); }

TEST(UnsupportedAnalogBusReservation, NeedsNoLockWhateverTheStatusHolds)
{
    tUnsupportedAnalogBusReservation reservation;
    for (i32 held : {0, 7, -5}) {
        tStatus2 status;
        hold(status, held);
        EXPECT_EQ(reservation.isLockNeeded(status), 0u);
        EXPECT_EQ(status.getCode(), held);
    }
}

TEST(UnsupportedAnalogBusReservation, RefusesEveryOtherOperationUnlessAnErrorIsHeld)
{
    tUnsupportedAnalogBusReservation reservation;
    // The wrappers share one signature, so the void operations yield 0 through the comma operator.
    // getLineConflict has to stay last, because the loop recognises the one operation with an
    // answer by its position.
    const std::function<u32(tStatus2&)> operations[] = {
        [&](tStatus2& s) { return reservation.lock(s), 0u; },
        [&](tStatus2& s) { return reservation.unlock(s), 0u; },
        [&](tStatus2& s) { return reservation.reserveLine(3, tReservationMode::kExclusive, s), 0u; },
        [&](tStatus2& s) { return reservation.unreserveLine(3, s), 0u; },
        [&](tStatus2& s) { return reservation.releaseAllLines(s), 0u; },
        [&](tStatus2& s) { return reservation.getLineConflict(3, tReservationMode::kSharedOneLine, s); },
    };
    for (u64 i = 0; i < std::size(operations); ++i) {
        const bool answers = i + 1 == std::size(operations);
        // No code and a warning such as 4 both give way to the refusal, while an error such as -5
        // is kept.
        for (auto [held, after] : {std::pair{0, kRefused}, {4, kRefused}, {-5, -5}}) {
            tStatus2 status;
            hold(status, held);
            u32 answer = operations[i](status);
            EXPECT_EQ(status.getCode(), after) << "operation " << i << " on " << held;
            if (answers) {
                EXPECT_EQ(answer, 0xFFFFFFFFu) << "on " << held;
            }
        }
    }
}

}  // namespace
