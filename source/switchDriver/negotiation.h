// The one size negotiation of the answers whose size the caller cannot know. The answer is either
// u32 1 and the payload, or u32 0 and the u32 number of bytes that the output block must offer for
// the whole answer; the caller then asks again with a block of that size.
//
// The payload is written once into a scratch block to learn its size, and once more into the
// output when it fits: whatever produces it must give the same bytes twice.
#pragma once

#include "lib/utils/blockItems.h"
#include "platform/fenra/iControlParameterBlock.h"

namespace nQVKOR100 {

enum tNegotiatedAnswer : u32 {
    kAnswerNeedsRoom = 0,
    kAnswerFollows = 1,
};

template <class WritePayload>
void negotiate(iControlParameterBlock& out, tStatus2& status, WritePayload&& writePayload) noexcept
{
    if (status.isFatal()) return;
    nQVFENRA100::tParameterBlock scratch;
    writeU32(scratch, kAnswerFollows, status);
    writePayload(scratch, status);
    if (status.isFatal()) return;
    u64 needed = scratch.getSize();
    if (out.getCapacity() < needed) {
        if (countTooLarge(needed, status)) return;
        writeU32(out, kAnswerNeedsRoom, status);
        writeU32(out, static_cast<u32>(needed), status);
        return;
    }
    writeU32(out, kAnswerFollows, status);
    writePayload(out, status);
}

}  // namespace nQVKOR100
