// A MUX is a group of channels of which only one at a time may be connected to a common channel.
// The list records each common channel's inputs; while the route search steps between a common
// channel and one of its inputs, it blocks every input hop of that MUX in the matrix.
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

    // Splits the text at "," and stores the inputs in text order; an existing list stays.
    void addMUXList(tNameView common, tNameView inputs, nQVTESK100::tStatus2& status) noexcept;
    u32 isMUXCommonChannel(tNameView name, nQVTESK100::tStatus2& status) const noexcept;
    u32 isMUXInputChannelInList(tNameView common, tNameView channel, nQVTESK100::tStatus2& status) const noexcept;
    void getMUXInputChannels(tNameView common, tInputs& out, nQVTESK100::tStatus2& status) const noexcept;
    void reserveMUXInputChannels(
        tNameView common, tConnectionStateMatrix& matrix, nQVTESK100::tStatus2& status) const noexcept;
    // Runs whatever the status holds, so that a search that failed leaves no pair blocked.
    void unreserveMUXInputChannels(
        tNameView common, tConnectionStateMatrix& matrix, nQVTESK100::tStatus2& status) const noexcept;

    void serialize(nQVFENRA100::iControlParameterBlock& block, nQVTESK100::tStatus2& status) const noexcept;
    void deserialize(nQVFENRA100::iControlParameterBlock& block, nQVTESK100::tStatus2& status) noexcept;

    const tNameHashMap<tInputs>& getMapRef() const noexcept { return map_; }

private:
    // The inputs of a common channel; null, with -223113, for a name that is no common channel.
    const tInputs* inputsOf(tNameView common, nQVTESK100::tStatus2& status) const noexcept;

    tNameHashMap<tInputs> map_;
};

}  // namespace nQVKOR100
