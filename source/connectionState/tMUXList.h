// A MUX is a group of channels of which only one at a time may be connected to a common channel.
// The list records each common channel's inputs; while the route search steps between a common
// channel and one of its inputs, it blocks every input hop of that MUX in the matrix.
//
// The route search asks whether a channel is an input of a MUX for every pair it looks at, so the
// inputs are also indexed by the channel indices of the matrix, once the state has been read.
#pragma once

#include "connectionState/tNameHashMap.h"
#include "platform/fenra/iControlParameterBlock.h"
#include "platform/tesk/tStatus2.h"

namespace nQVKOR100 {

class tConnectionStateMatrix;

class tMUXList : public nQVVEK100::tKernelObject {
public:
    using tInputs = nQVVEK100::tVector<tName>;

    explicit tMUXList(nQVTESK100::tStatus2&) noexcept { }
    virtual ~tMUXList() = default;

    // Splits the text at "," and stores the inputs in text order; an existing list stays. The index
    // by channel is dropped until indexInputs builds it again.
    void addMUXList(tNameView common, tNameView inputs, nQVTESK100::tStatus2& status) noexcept;
    u32 isMUXCommonChannel(tNameView name, nQVTESK100::tStatus2& status) const noexcept;
    u32 isMUXInputChannelInList(tNameView common, tNameView channel, nQVTESK100::tStatus2& status) const noexcept;
    void getMUXInputChannels(tNameView common, tInputs& out, nQVTESK100::tStatus2& status) const noexcept;
    void reserveMUXInputChannels(
        tNameView common, tConnectionStateMatrix& matrix, nQVTESK100::tStatus2& status) const noexcept;
    // Runs whatever the status holds, so that a search that failed leaves no pair blocked.
    void unreserveMUXInputChannels(
        tNameView common, tConnectionStateMatrix& matrix, nQVTESK100::tStatus2& status) const noexcept;

    // Indexes every (common, input) pair whose two names the matrix holds; names it lacks are no
    // channel, and no pair of channels can be such a pair.
    void indexInputs(const tConnectionStateMatrix& matrix, nQVTESK100::tStatus2& status) noexcept;
    // isMUXInputChannelInList by the matrix indices of the two channels, as of the last indexInputs.
    bool isInputAt(u64 common, u64 channel) const noexcept;

    // Reading drops the index by channel, as addMUXList does.
    void serialize(nQVFENRA100::iControlParameterBlock& block, nQVTESK100::tStatus2& status) const noexcept;
    void deserialize(nQVFENRA100::iControlParameterBlock& block, nQVTESK100::tStatus2& status) noexcept;

    const tNameHashMap<tInputs>& getMapRef() const noexcept { return map_; }
    // True when a copy could not allocate all it copied.
    bool failed() const noexcept { return map_.failed() || indexed_.failed(); }

private:
    // The inputs of a common channel; null, with -223113, for a name that is no common channel.
    const tInputs* inputsOf(tNameView common, nQVTESK100::tStatus2& status) const noexcept;

    // A common channel and one of its inputs, by matrix index.
    struct tIndexedInput {
        u32 common;
        u32 input;
        friend auto operator<=>(const tIndexedInput&, const tIndexedInput&) = default;
    };

    tNameHashMap<tInputs> map_;
    nQVVEK100::tVector<tIndexedInput> indexed_;  // sorted
};

}  // namespace nQVKOR100
