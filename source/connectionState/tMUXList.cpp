/*
 * Keeps the input channels of each common channel and tells whether a channel is one of them, by
 * name or by matrix index. Lists arrive as comma-separated text or from the stream and live in a
 * map by name; storing a new one or reading a state empties the sorted index. isInputAt looks only
 * at that index, so it answers false until indexInputs has run again with a matrix that holds the
 * names. Reserving and unreserving walk the same list, which lets a search release every hop it
 * blocked.
 */
#include "connectionState/tMUXList.h"

#include "connectionState/tConnectionStateMatrix.h"
#include "lib/utils/streamLimits.h"
#include "lib/utils/tWideStringTokenizer.h"
#include "status/tStatus.h"

#include <algorithm>
#include <utility>

namespace nQVKOR100 {

using nQVULM100::iObjectReader;
using nQVULM100::iObjectWriter;
using nQVULM100::setBrokerCode;

namespace {

constexpr std::u16string_view kListDelimiters = u",";

}  // namespace

void tMUXList::addMUXList(tNameView common, tNameView inputs, tStatus2& status) noexcept
{
    // A common channel already present returns here, before the index is dropped, because neither
    // its list nor the index changes.
    if (status.isFatal() || map_.find(common) != nullptr) return;
    indexed_.clear();
    tInputs list;
    for (tWideStringTokenizer tokens(inputs, kListDelimiters); tokens.hasMoreTokens();) {
        if (!list.pushBack(tName(tokens.nextToken()))) break;
    }
    // The insertion copies the list, so it can fail too. The map's flag is cleared once the
    // failure is in the status; otherwise failed() would go on reporting it.
    if (list.failed() || map_.insert(common, list) == nullptr) {
        map_.clearFailed();
        setOutOfMemory(status);
    }
}

u32 tMUXList::isMUXCommonChannel(tNameView name, tStatus2& status) const noexcept
{
    return status.isNotFatal() && map_.find(name) != nullptr ? 1 : 0;
}

u32 tMUXList::isMUXInputChannelInList(tNameView common, tNameView channel, tStatus2& status) const noexcept
{
    if (status.isFatal()) return 0;
    const tInputs* inputs = map_.find(common);
    if (inputs == nullptr) return 0;
    for (const tName& input : *inputs)
        if (sameName(input, channel)) return 1;
    return 0;
}

void tMUXList::indexInputs(const tConnectionStateMatrix& matrix, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    indexed_.clear();
    u64 pairs = 0;
    // Counting first lets one reservation cover the whole index, which is why the pushBack below
    // needs no check. Names the matrix lacks make this an upper bound.
    for (auto& entry : map_) pairs += entry.value().size();
    if (!indexed_.reserve(pairs)) {
        indexed_.clearFailed();
        return setOutOfMemory(status);
    }
    for (auto& entry : map_) {
        const i64 common = matrix.indexOf(entry.name().str());
        if (common < 0) continue;
        for (const tName& input : entry.value()) {
            const i64 channel = matrix.indexOf(input);
            if (channel >= 0) indexed_.pushBack({static_cast<u32>(common), static_cast<u32>(channel)});
        }
    }
    // Orders by common index, then by input index, as binary_search requires: common 7 with inputs
    // 9 and 3 gives (7, 3), (7, 9).
    std::ranges::sort(indexed_);
}

bool tMUXList::isInputAt(u64 common, u64 channel) const noexcept
{
    // The index stores u32, so a larger value is refused before the cast; otherwise 0x100000005
    // would be looked up as channel 5. An index of -1 passed as u64 is refused here too.
    if (common > 0xFFFFFFFF || channel > 0xFFFFFFFF) return false;
    return std::ranges::binary_search(indexed_, tIndexedInput{static_cast<u32>(common), static_cast<u32>(channel)});
}

// The three operations that need a common channel refuse any other name at this one site.
const tMUXList::tInputs* tMUXList::inputsOf(tNameView common, tStatus2& status) const noexcept
{
    const tInputs* inputs = map_.find(common);
    if (inputs == nullptr) setError(status, kStatusNotMUXCommon);
    return inputs;
}

void tMUXList::getMUXInputChannels(tNameView common, tInputs& out, tStatus2& status) const noexcept
{
    if (status.isFatal()) return;
    const tInputs* inputs = inputsOf(common, status);
    if (inputs == nullptr) return;
    // Replaces what the caller had in out; a copy that ran out of memory is emptied so that no
    // partial list gets out. After a refusal above, out is untouched.
    out = *inputs;
    if (out.failed()) {
        out.clear();
        out.clearFailed();
        setOutOfMemory(status);
    }
}

// A reservation that fails part way is released in full by the unreserve that follows it: releasing
// a pair that is not reserved does nothing, so every count still ends where it began.
void tMUXList::reserveMUXInputChannels(
    tNameView common, tConnectionStateMatrix& matrix, tStatus2& status) const noexcept
{
    if (status.isFatal()) return;
    const tInputs* inputs = inputsOf(common, status);
    if (inputs == nullptr) return;
    for (const tName& input : *inputs) {
        if (!matrix.reservePair(common, input)) {
            setOutOfMemory(status);
            return;
        }
    }
}

void tMUXList::unreserveMUXInputChannels(
    tNameView common, tConnectionStateMatrix& matrix, tStatus2& status) const noexcept
{
    const tInputs* inputs = inputsOf(common, status);
    if (inputs == nullptr) return;
    for (const tName& input : *inputs) matrix.releasePair(common, input);
}

void tMUXList::serialize(nQVFENRA100::iControlParameterBlock& block, tStatus2& status) const noexcept
{
    if (status.isFatal() || countTooLarge(map_.size(), status)) return;
    iObjectWriter& writer = block.getWriter();
    withBrokerCode(status, [&](i32& code) { writer.writeU32(static_cast<u32>(map_.size()), code); });
    for (auto& entry : map_) {
        const tInputs& inputs = entry.value();
        if (status.isFatal() || countTooLarge(inputs.size(), status)) return;
        withBrokerCode(status, [&](i32& code) {
            writer.writeWString(entry.name().str(), code);
            writer.writeU32(static_cast<u32>(inputs.size()), code);
            for (u64 i = 0; i < inputs.size() && code >= 0; ++i) writer.writeWString(inputs[i].str(), code);
        });
    }
}

void tMUXList::deserialize(nQVFENRA100::iControlParameterBlock& block, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    map_.clear();
    indexed_.clear();
    iObjectReader& reader = block.getReader();
    withBrokerCode(status, [&](i32& code) {
        u32 count = reader.readU32(code);
        for (u32 c = 0; c < count && code >= 0; ++c) {
            tName common;
            reader.readWString(common, code);
            u32 length = reader.readU32(code);
            // Leaves only the lambda, so the clearFailed at the end still runs.
            if (code < 0) return;
            tInputs inputs;
            if (!inputs.reserve(backedCount(length, reader, kStringItemBytes))) {
                setBrokerCode(code, kStatusOutOfMemory);
                return;
            }
            for (u32 i = 0; i < length && code >= 0; ++i) {
                tName input;
                reader.readWString(input, code);
                if (code >= 0) inputs.pushBack(std::move(input));
            }
            // A common name that repeats in the stream keeps its first list. A null result needs
            // no check here, since the map's failure flag is tested once after the loop.
            if (code >= 0) map_.insert(common.str(), inputs);
        }
        if (map_.failed()) setBrokerCode(code, kStatusOutOfMemory);
    });
    map_.clearFailed();
}

}  // namespace nQVKOR100
