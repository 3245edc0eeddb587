/*
 * Writes a command list one word at a time, with the wait before each word chosen by bit 15 of the
 * word before it.
 */
#include "hwPrimitives/immediateMode/tPXIA1ImmediateModePrimitive.h"

namespace nQVKOR100 {

void tPXIA1ImmediateModePrimitive::setCommands(const tCommandList& commands, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    beginList(commands.size());
    for (u64 next = 0; next < commands.size(); ++next) {
        if (status.isFatal()) return;
        u32 word = commands[next];
        if (settlePending_ != 0)
            status_.waitUntilSettled(status);
        else
            status_.waitUntilReady(status);
        command_.set32(0, 16, word & 0xFFFF, status);
        command_.write(status);
        status_.restartSettleTimer(status);
        noteWritten(next, status);
        // The mark outlives the call: after a list that ends in 0x8005, the first word of the next
        // list waits for settling too. An error leaves the earlier mark standing.
        if (status.isNotFatal()) settlePending_ = (word & kSettleMark) != 0 ? 1 : 0;
    }
    if (settlePending_ != 0) status_.waitUntilSettled(status);
}

}  // namespace nQVKOR100
