// For every ordered pair of a device's channels one byte: whether the pair is a hop of an
// established connection, whether the two are the ends of one, whether a direct connection between
// them is possible at all; and the marks the route search sets while it explores. Channels are
// addressed by their index in the name table. The matrix also records the established paths.
#pragma once

#include "connectionState/linear_hash_table.h"
#include "connectionState/tChannelNamesVector.h"
#include "connectionState/tNameHashMap.h"
#include "parser/tAction.h"
#include "platform/fenra/iControlParameterBlock.h"
#include "platform/tesk/tStatus2.h"

#include <utility>

namespace nQVKOR100 {

class tSwitchChannels;

// Bits of a pair byte.
namespace nPairBit {
inline constexpr u8 kDirectlyConnected = 1;  // (a, b) is a hop of an established connection
inline constexpr u8 kConnected = 2;  // a and b are the two ends of an established connection
inline constexpr u8 kNoDirectConnection = 4;
inline constexpr u8 kVisited = 8;  // only in byte (i, 0): the search has entered channel i
}  // namespace nPairBit

class tConnectionStateMatrix : public nQVVEK100::tKernelObject {
public:
    using tPairBytes = nQVVEK100::tVector<nQVVEK100::tVector<u8>>;
    using tPaths = nQVVEK100::tVector<nQVVEK100::tVector<u32>>;
    using tPathTexts = tNameHashMap<u32>;

    explicit tConnectionStateMatrix(nQVTESK100::tStatus2& status) noexcept;
    tConnectionStateMatrix(const tConnectionStateMatrix& other) noexcept = default;
    tConnectionStateMatrix& operator=(const tConnectionStateMatrix& other) noexcept = default;
    virtual ~tConnectionStateMatrix() = default;

    void initializeMatrix(const tSwitchChannels& channels, nQVTESK100::tStatus2& status) noexcept;
    // 1 when the channel is a hop end of some established connection.
    u32 isDirectlyConnected(tNameView channel) const noexcept;

    void serialize(nQVFENRA100::iControlParameterBlock& block, nQVTESK100::tStatus2& status) const noexcept;
    void deserialize(nQVFENRA100::iControlParameterBlock& block, nQVTESK100::tStatus2& status) noexcept;

    static constexpr u64 kNoPath = ~u64{0};
    void addPath(const tRoute& path, nQVTESK100::tStatus2& status) noexcept;
    // Records the path before the one at `position` (at the end when there is none), so that undoing
    // a removal puts the path back where it was; the later paths move up by one.
    void addPath(const tRoute& path, u64 position, nQVTESK100::tStatus2& status) noexcept;
    // The same with the indices of the path's channels, which the caller has looked up: fewer
    // indices than channels means a channel the table does not hold, and nothing changes.
    void addPath(
        const tRoute& path, nQVVEK100::tVector<u32>&& indices, u64 position, nQVTESK100::tStatus2& status) noexcept;
    // The position the path had, or kNoPath when neither it nor its reverse was recorded.
    u64 removePath(const tRoute& path, nQVTESK100::tStatus2& status) noexcept;

    // Pair bits. A name the table does not hold reads as "not connected, not connectable", and
    // changes to it do nothing.
    u32 areDirectlyConnected(tNameView a, tNameView b) const noexcept;
    u32 areConnected(tNameView a, tNameView b) const noexcept;
    u32 canConnectDirectly(tNameView a, tNameView b) const noexcept;
    u32 isNotVisited(tNameView c) const noexcept;
    void setDirectlyConnected(tNameView a, tNameView b) noexcept;
    void clearDirectlyConnected(tNameView a, tNameView b) noexcept;
    void setConnected(tNameView a, tNameView b) noexcept;
    void clearConnected(tNameView a, tNameView b) noexcept;
    void setVisited(tNameView c) noexcept;
    void clearVisited(tNameView c) noexcept;
    // The same by index (see indexOf), for a caller that looks each channel up once; an index below 0
    // is a name the table does not hold.
    u32 areDirectlyConnected(i64 a, i64 b) const noexcept
    {
        return (pairByte(a, b) & nPairBit::kDirectlyConnected) != 0 ? 1 : 0;
    }
    u32 areConnected(i64 a, i64 b) const noexcept { return (pairByte(a, b) & nPairBit::kConnected) != 0 ? 1 : 0; }
    u32 canConnectDirectly(i64 a, i64 b) const noexcept;
    void setDirectlyConnected(i64 a, i64 b) noexcept { changePair(a, b, nPairBit::kDirectlyConnected, 0); }
    void clearDirectlyConnected(i64 a, i64 b) noexcept { changePair(a, b, 0, nPairBit::kDirectlyConnected); }
    void setConnected(i64 a, i64 b) noexcept { changePair(a, b, nPairBit::kConnected, 0); }
    void clearConnected(i64 a, i64 b) noexcept { changePair(a, b, 0, nPairBit::kConnected); }
    u32 isNotVisited(i64 c) const noexcept { return c >= 0 && (pairBytes_[c][0] & nPairBit::kVisited) == 0 ? 1 : 0; }
    void setVisited(i64 c) noexcept
    {
        if (c >= 0) pairBytes_[c][0] |= nPairBit::kVisited;
    }
    void clearVisited(i64 c) noexcept
    {
        if (c >= 0) pairBytes_[c][0] &= static_cast<u8>(~nPairBit::kVisited);
    }

    // MUX blocking during a search: the pair cannot be used as a hop while it is reserved. A
    // reservation and its release leave every byte as they found it, and reservations nest.
    // reservePair is false when the reservation could not be recorded (nothing changed then);
    // releasing a pair that is not reserved does nothing.
    bool reservePair(tNameView common, tNameView input) noexcept;
    void releasePair(tNameView common, tNameView input) noexcept;

    // The index of a channel, or -1 when the table does not hold it.
    i64 indexOf(tNameView channel) const noexcept;
    u64 channelCount() const noexcept { return pairBytes_.size(); }

    // The driver's snapshot after loading, written back on reset.
    const tPairBytes& getPairBytes() const noexcept { return pairBytes_; }
    const tPaths& getPaths() const noexcept { return paths_; }
    const tPathTexts& getPathTexts() const noexcept { return pathTexts_; }
    void restoreSnapshot(
        const tPairBytes& bytes, const tPaths& paths, const tPathTexts& texts, nQVTESK100::tStatus2& status) noexcept;
    const tChannelNamesVector& getNames() const noexcept { return names_; }
    const linear_hash_table& getNameTable() const noexcept { return nameTable_; }

    // True when a copy could not allocate all it copied.
    bool failed() const noexcept;

private:
    // A pair of channel indices, the smaller first, that a MUX step has blocked `count` times.
    struct tReservation {
        u32 low;
        u32 high;
        u32 count;
    };

    linear_hash_table::tFound findByFold(tNameView channel) const noexcept;
    u8 pairByte(i64 i, i64 j) const noexcept
    {
        return i < 0 || j < 0 ? nPairBit::kNoDirectConnection : pairBytes_[i][j];
    }
    void changePair(i64 i, i64 j, u8 set, u8 clear) noexcept;
    void changeVisited(tNameView c, u8 set, u8 clear) noexcept;
    u64 reservationSlot(std::pair<u64, u64> pair) const noexcept;
    bool holdsReservation(u64 slot, std::pair<u64, u64> pair) const noexcept;
    bool isReserved(u64 a, u64 b) const noexcept;
    bool resizePairBytes(u64 n, nQVTESK100::tStatus2& status) noexcept;
    void indexTable(nQVTESK100::tStatus2& status) noexcept;
    void readPairBytes(nQVULM100::iObjectReader& reader, nQVTESK100::tStatus2& status) noexcept;
    void readNameTable(nQVULM100::iObjectReader& reader, nQVTESK100::tStatus2& status) noexcept;
    void readPaths(nQVULM100::iObjectReader& reader, nQVTESK100::tStatus2& status) noexcept;
    void readPathTexts(nQVULM100::iObjectReader& reader, nQVTESK100::tStatus2& status) noexcept;
    void checkIndices(nQVTESK100::tStatus2& status) const noexcept;
    // Adds `by` to the position of every path text at `from` or later.
    void renumberPathTexts(u64 from, i32 by) noexcept;

    linear_hash_table nameTable_;
    tPairBytes pairBytes_;  // always square
    tPaths paths_;
    tPathTexts pathTexts_;
    tChannelNamesVector names_;
    // Kept apart from the pair bytes, which the stream and the driver's snapshot carry.
    nQVVEK100::tVector<tReservation> reservations_;  // sorted by (low, high)
    // Table entries whose keys fold a unit to several (see findByFold).
    nQVVEK100::tVector<linear_hash_table::tIterator> multiUnitKeys_;
};

}  // namespace nQVKOR100
