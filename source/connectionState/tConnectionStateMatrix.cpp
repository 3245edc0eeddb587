/*
 * Tracks which channels of a switch are connected, may be connected or are visited, together with
 * the paths recorded between them. The name table turns a channel name into an index, and that
 * index selects the row and column of a square byte matrix whose cells hold flags per pair. Paths
 * are kept as lists of indices, and a map from each path's text to its position must be renumbered
 * whenever a path is inserted or removed before others. Reservations are counted apart from the
 * matrix and are dropped when the names are rebuilt or a snapshot is restored. serialize and
 * deserialize handle the same items in the same order.
 */
#include "connectionState/tConnectionStateMatrix.h"

#include "connectionState/tSwitchChannels.h"
#include "lib/utils/streamLimits.h"
#include "status/tStatus.h"

#include <algorithm>
#include <utility>

namespace nQVKOR100 {

using nQVULM100::iObjectReader;
using nQVULM100::iObjectWriter;
using nQVULM100::kStatusEndOfData;
using nQVULM100::setBrokerCode;
using nQVVEK100::tVector;
using namespace nPairBit;

namespace {

constexpr std::u16string_view kPathSeparator = u"->";

bool hasMultiUnitFold(tNameView name) noexcept
{
    return std::ranges::any_of(name, [](char16_t unit) { return nQVCALD100::foldedUnitCount(unit) > 1; });
}

// The table hash of a key that equals `name` and folds every unit to one: each unit of each fold
// of `name` enters it.
u32 wholeFoldHash(tNameView name) noexcept
{
    // The seed and multiplier have to agree with the table's own hash, or the lookup in findByFold
    // lands in the wrong bucket. "Straße" enters seven units here, s t r a s s e, just as
    // "STRASSE" does in the table.
    u32 hash = 5381;
    for (char16_t unit : name) {
        char16_t folded[3];
        u32 count = nQVCALD100::foldCase(unit, folded);
        for (u32 k = 0; k < count; ++k) hash = hash * 33 + folded[k];
    }
    return hash;
}

// The text of a path: its names joined by the separator, forwards or backwards.
bool pathText(const tRoute& path, bool reversed, tName& text) noexcept
{
    text.clear();
    // For the names A, BC and D this is 2 * 2 for the separators plus 4 for the names, 8 units. An
    // empty path is handled apart because size() - 1 would wrap.
    u64 length = path.empty() ? 0 : (path.size() - 1) * kPathSeparator.size();
    for (const tName& name : path) length += name.size();
    if (!text.reserve(length)) return false;
    for (u64 k = 0; k < path.size(); ++k) {
        // Only the order of the names is reversed, not their letters: A->BC becomes BC->A.
        const tName& name = path[reversed ? path.size() - 1 - k : k];
        if ((k != 0 && !text.append(kPathSeparator)) || !text.append(name.str())) return false;
    }
    return true;
}

template <class T> bool copyRows(tVector<tVector<T>>& to, const tVector<tVector<T>>& from) noexcept
{
    // The target is emptied first, so the two lists must be different objects. On a false return
    // it may hold just the rows copied so far, and the caller has to deal with them.
    to.clear();
    if (!to.reserve(from.size())) return false;
    for (const tVector<T>& row : from) {
        tVector<T> copy;
        if (!copy.reserve(row.size())) return false;
        for (const T& value : row) copy.pushBack(value);
        to.pushBack(std::move(copy));
    }
    return true;
}

}  // namespace

tConnectionStateMatrix::tConnectionStateMatrix(tStatus2& status) noexcept
{
    // The table's constructor cannot report through a status, so its stored code is passed on
    // here.
    if (nameTable_.statusCode() != 0) setOutOfMemory(status);
}

bool tConnectionStateMatrix::failed() const noexcept
{
    return nameTable_.failed() || pairBytes_.failed() || paths_.failed() || pathTexts_.failed() ||
        names_.elements().failed() || reservations_.failed() || multiUnitKeys_.failed();
}

// The table hashes only the first unit of each fold, so a name and an equal one that folds a unit to
// several ("STRASSE", "Straße") can hash apart. Keys with such units are few and are compared one by
// one; a name with such units is also looked up under the hash that an equal key without them has.
linear_hash_table::tFound tConnectionStateMatrix::findByFold(tNameView channel) const noexcept
{
    // The stored iterators are bucket and position pairs, valid only as long as the table does not
    // change; indexTable collects them anew after a build.
    for (linear_hash_table::tIterator at : multiUnitKeys_)
        if (sameName(nameTable_.at(at).key, channel)) return {true, at.bucket, at.position};
    // A name whose units all fold to one was already looked up under its full hash, so a second
    // lookup would find nothing new.
    if (!hasMultiUnitFold(channel)) return {false, 0, 0};
    return nameTable_.find(channel, wholeFoldHash(channel));
}

i64 tConnectionStateMatrix::indexOf(tNameView channel) const noexcept
{
    // The hashed lookup comes first, and the slower comparison by folds runs just for names it
    // misses.
    linear_hash_table::tFound found = nameTable_.find(channel);
    if (!found.found) found = findByFold(channel);
    if (!found.found) return -1;
    u32 index = nameTable_.at({found.bucket, found.position}).value;
    return index < pairBytes_.size() ? index : -1;
}

void tConnectionStateMatrix::changePair(i64 i, i64 j, u8 set, u8 clear) noexcept
{
    if (i < 0 || j < 0) return;
    // Both cells are written so that the matrix stays symmetric; other code reads either one. A
    // bit in both masks ends up cleared, because clear is applied last. For i == j the second
    // write repeats the first.
    pairBytes_[i][j] = static_cast<u8>((pairBytes_[i][j] | set) & ~clear);
    pairBytes_[j][i] = static_cast<u8>((pairBytes_[j][i] | set) & ~clear);
}

void tConnectionStateMatrix::changeVisited(tNameView c, u8 set, u8 clear) noexcept
{
    i64 i = indexOf(c);
    if (i < 0) return;
    // The visited mark lives in column 0 of the channel's own row and, unlike pair flags, is not
    // mirrored into row 0. serialize writes each row from the diagonal on, so for rows after the
    // first this mark is not part of the block.
    pairBytes_[i][0] = static_cast<u8>((pairBytes_[i][0] | set) & ~clear);
}

u32 tConnectionStateMatrix::isDirectlyConnected(tNameView channel) const noexcept
{
    i64 c = indexOf(channel);
    if (c < 0) return 0;
    // Walks the channel's column, which by symmetry holds the same pair flags as its row. Rows are
    // as long as the matrix is high, so the column exists in each.
    for (const tVector<u8>& row : pairBytes_)
        if ((row[c] & kDirectlyConnected) != 0) return 1;
    return 0;
}

u32 tConnectionStateMatrix::areDirectlyConnected(tNameView a, tNameView b) const noexcept
{
    return areDirectlyConnected(indexOf(a), indexOf(b));
}

u32 tConnectionStateMatrix::areConnected(tNameView a, tNameView b) const noexcept
{
    return areConnected(indexOf(a), indexOf(b));
}

u32 tConnectionStateMatrix::canConnectDirectly(tNameView a, tNameView b) const noexcept
{
    return canConnectDirectly(indexOf(a), indexOf(b));
}

u32 tConnectionStateMatrix::canConnectDirectly(i64 i, i64 j) const noexcept
{
    if ((pairByte(i, j) & kNoDirectConnection) != 0) return 0;
    // A reservation blocks the pair without touching its byte, so releasing it brings back the
    // answer the byte gives.
    return isReserved(i, j) ? 0 : 1;
}

// An unknown channel is never a fresh candidate.
u32 tConnectionStateMatrix::isNotVisited(tNameView c) const noexcept
{
    i64 i = indexOf(c);
    return i >= 0 && (pairBytes_[i][0] & kVisited) == 0 ? 1 : 0;
}

void tConnectionStateMatrix::setDirectlyConnected(tNameView a, tNameView b) noexcept
{
    setDirectlyConnected(indexOf(a), indexOf(b));
}
void tConnectionStateMatrix::clearDirectlyConnected(tNameView a, tNameView b) noexcept
{
    clearDirectlyConnected(indexOf(a), indexOf(b));
}
void tConnectionStateMatrix::setConnected(tNameView a, tNameView b) noexcept { setConnected(indexOf(a), indexOf(b)); }
void tConnectionStateMatrix::clearConnected(tNameView a, tNameView b) noexcept
{
    clearConnected(indexOf(a), indexOf(b));
}
void tConnectionStateMatrix::setVisited(tNameView c) noexcept { changeVisited(c, kVisited, 0); }
void tConnectionStateMatrix::clearVisited(tNameView c) noexcept { changeVisited(c, 0, kVisited); }

namespace {

// Puts the smaller index first, so that (7, 3) and (3, 7) share one reservation.
std::pair<u64, u64> orderedPair(u64 a, u64 b) noexcept { return a < b ? std::pair(a, b) : std::pair(b, a); }

}  // namespace

// The position of the pair's reservation in the sorted list, or where it would go.
u64 tConnectionStateMatrix::reservationSlot(std::pair<u64, u64> pair) const noexcept
{
    // Orders by low and then by high. With {1,4} and {2,3} in the list, the pair (2, 1) gets slot
    // 1, between the two. lower_bound needs the list sorted this way at all times.
    auto before = [](const tReservation& r, std::pair<u64, u64> p) {
        return r.low != p.first ? r.low < p.first : r.high < p.second;
    };
    return std::lower_bound(reservations_.begin(), reservations_.end(), pair, before) - reservations_.begin();
}

bool tConnectionStateMatrix::holdsReservation(u64 slot, std::pair<u64, u64> pair) const noexcept
{
    // The slot may be one past the last entry, hence the bound check before the entry is read.
    return slot < reservations_.size() && reservations_[slot].low == pair.first &&
        reservations_[slot].high == pair.second;
}

bool tConnectionStateMatrix::isReserved(u64 a, u64 b) const noexcept
{
    if (reservations_.empty()) return false;
    std::pair<u64, u64> pair = orderedPair(a, b);
    return holdsReservation(reservationSlot(pair), pair);
}

bool tConnectionStateMatrix::reservePair(tNameView common, tNameView input) noexcept
{
    i64 i = indexOf(common);
    i64 j = indexOf(input);
    // An unknown channel leaves nothing to reserve and counts as success; false is returned just
    // when memory runs out.
    if (i < 0 || j < 0) return true;
    std::pair<u64, u64> pair = orderedPair(i, j);
    u64 slot = reservationSlot(pair);
    if (holdsReservation(slot, pair)) {
        // The same pair can be reserved several times, and each reservation needs its own release.
        ++reservations_[slot].count;
        return true;
    }
    // Inserting at the slot found above keeps the list sorted without another sort.
    if (reservations_.insert(slot, {static_cast<u32>(pair.first), static_cast<u32>(pair.second), 1})) return true;
    reservations_.clearFailed();
    return false;
}

void tConnectionStateMatrix::releasePair(tNameView common, tNameView input) noexcept
{
    i64 i = indexOf(common);
    i64 j = indexOf(input);
    if (i < 0 || j < 0) return;
    std::pair<u64, u64> pair = orderedPair(i, j);
    u64 slot = reservationSlot(pair);
    // The count drops only when the pair is held, so a release without a reservation changes
    // nothing. The entry goes with its last release, since isReserved looks at presence and not at
    // the count.
    if (holdsReservation(slot, pair) && --reservations_[slot].count == 0) reservations_.erase(slot);
}

// Keeps the rows square: a failure leaves none.
bool tConnectionStateMatrix::resizePairBytes(u64 n, tStatus2& status) noexcept
{
    if (status.isFatal()) return false;
    bool grown = pairBytes_.resize(n);
    // Bytes of an earlier matrix may survive the resize. Both callers write all cells afterwards,
    // so nothing may read the matrix in between.
    for (u64 i = 0; grown && i < n; ++i) grown = pairBytes_[i].resize(n, 0);
    if (grown) return true;
    pairBytes_.clear();
    pairBytes_.clearFailed();
    setOutOfMemory(status);
    return false;
}

// After a build: the channel indices, and the keys that the table hash sees only in part.
void tConnectionStateMatrix::indexTable(tStatus2& status) noexcept
{
    // Both lists refer to indices or positions of the previous table and mean nothing after a
    // rebuild, so they are emptied even when the build has failed.
    reservations_.clear();
    multiUnitKeys_.clear();
    nameTable_.numberEntries(status);
    if (status.isFatal()) return;
    for (auto at = nameTable_.begin(); at != nameTable_.end(); at = nameTable_.next(at)) {
        if (!hasMultiUnitFold(nameTable_.at(at).key)) continue;
        if (!multiUnitKeys_.pushBack(at)) {
            multiUnitKeys_.clearFailed();
            setOutOfMemory(status);
            return;
        }
    }
}

void tConnectionStateMatrix::initializeMatrix(const tSwitchChannels& channels, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    const tSwitchChannelDataMap& map = channels.getMapRef(status);
    // build adds to what the table holds, so the old names have to go first.
    nameTable_.clear();
    nameTable_.build(map, status);
    indexTable(status);
    if (status.isFatal()) return;

    tVector<tName>& names = names_.elements();
    names.clear();
    // Walks the table in the same order as numberEntries did, so the name at position k of this
    // list is the channel with index k.
    for (auto at = nameTable_.begin(); at != nameTable_.end(); at = nameTable_.next(at)) {
        if (!names.pushBack(nameTable_.at(at).key)) {
            names.clearFailed();
            setOutOfMemory(status);
            return;
        }
    }
    // Rows are counted from the map, not the table. The table has at most as many entries, as
    // build merges equal names, so each index it hands out has a row.
    if (!resizePairBytes(map.map().size(), status)) return;
    // Each pair starts out barred from a direct connection, the diagonal included;
    // canConnectDirectly answers 0 until that flag is cleared.
    for (tVector<u8>& row : pairBytes_) std::ranges::fill(row, kNoDirectConnection);
}

void tConnectionStateMatrix::addPath(const tRoute& path, tStatus2& status) noexcept { addPath(path, kNoPath, status); }

void tConnectionStateMatrix::addPath(const tRoute& path, u64 position, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tVector<u32> indices;
    // Reserved for the whole path up front, which is why the pushBack results in the loop are not
    // tested.
    if (!indices.reserve(path.size())) return setOutOfMemory(status);
    for (const tName& name : path) {
        i64 index = indexOf(name);
        if (index < 0) return;  // a channel the table does not hold: nothing changes
        indices.pushBack(static_cast<u32>(index));
    }
    addPath(path, std::move(indices), position, status);
}

void tConnectionStateMatrix::addPath(
    const tRoute& path, tVector<u32>&& indices, u64 position, tStatus2& status) noexcept
{
    if (status.isFatal() || indices.size() != path.size()) return;
    tName text;
    // The text is built and the count tested before anything changes, so a failure up to here
    // leaves the paths and their texts as they were.
    if (!pathText(path, false, text)) return setOutOfMemory(status);
    if (countTooLarge(paths_.size(), status)) return;
    // A position past the end means append.
    if (position > paths_.size()) position = paths_.size();
    // A path recorded at the end moves no other, and the texts need not be walked.
    const bool later = position < paths_.size();
    if (!paths_.insert(position, std::move(indices))) {
        paths_.clearFailed();
        setOutOfMemory(status);
        return;
    }
    // With three paths and an insertion at 1, the texts that hold 1 and 2 now hold 2 and 3. This
    // has to precede adding the new text, which holds 1 and would otherwise be shifted too.
    if (later) renumberPathTexts(position, 1);
    if (pathTexts_.insertTaking(std::move(text), static_cast<u32>(position)) == nullptr) {
        pathTexts_.clearFailed();
        // Undoes the steps above: texts from position + 1 on move back by one, and the path is
        // taken out again, so list and map agree after the failure.
        if (later) renumberPathTexts(position + 1, -1);
        paths_.erase(position);
        setOutOfMemory(status);
    }
}

void tConnectionStateMatrix::renumberPathTexts(u64 from, i32 by) noexcept
{
    for (auto& entry : pathTexts_)
        if (entry.value() >= from) entry.value() += static_cast<u32>(by);
}

u64 tConnectionStateMatrix::removePath(const tRoute& path, tStatus2& status) noexcept
{
    if (status.isFatal()) return kNoPath;
    tName text;
    if (!pathText(path, false, text)) {
        setOutOfMemory(status);
        return kNoPath;
    }
    // A path is stored under the text of the direction it was added in, so the given order is
    // tried first and the reverse second.
    const u32* found = pathTexts_.find(text.str());
    if (found == nullptr) {
        if (!pathText(path, true, text)) {
            setOutOfMemory(status);
            return kNoPath;
        }
        found = pathTexts_.find(text.str());
    }
    if (found == nullptr) return kNoPath;
    // Copied before the erase, because found points into the map entry that is about to go.
    u32 removed = *found;
    pathTexts_.erase(text.str());
    if (removed < paths_.size()) paths_.erase(removed);
    // Removing path 1 of four turns the texts' 2 and 3 into 1 and 2. When the last path went,
    // removed equals the new size and no text needs to move. The 64-bit 1 keeps the sum from
    // wrapping.
    if (removed < paths_.size()) renumberPathTexts(removed + 1ull, -1);
    return removed;
}

void tConnectionStateMatrix::restoreSnapshot(
    const tPairBytes& bytes, const tPaths& paths, const tPathTexts& texts, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // Reservations are not part of a snapshot. Neither are the names, which stay untouched here,
    // so the snapshot has to come from a matrix with the same channel indices.
    reservations_.clear();
    if (!copyRows(pairBytes_, bytes)) {
        pairBytes_.clear();
        pairBytes_.clearFailed();
        setOutOfMemory(status);
        return;
    }
    if (!copyRows(paths_, paths)) {
        paths_.clearFailed();
        setOutOfMemory(status);
        return;
    }
    pathTexts_ = texts;
    // The assignment has no result to test; a copy that ran out of memory shows in the map's
    // failed flag.
    if (pathTexts_.failed()) {
        pathTexts_.clear();
        pathTexts_.clearFailed();
        setOutOfMemory(status);
    }
}

void tConnectionStateMatrix::serialize(nQVFENRA100::iControlParameterBlock& block, tStatus2& status) const noexcept
{
    if (status.isFatal()) return;
    iObjectWriter& writer = block.getWriter();
    u64 n = pairBytes_.size();
    if (countTooLarge(n, status)) return;
    withBrokerCode(status, [&](i32& code) {
        writer.writeU32(static_cast<u32>(n), code);
        // Row i contributes n - i bytes starting at its diagonal cell, so a matrix of 3 channels
        // takes 3 + 2 + 1 = 6 bytes.
        for (u64 i = 0; i < n && code >= 0; ++i) writer.writeBytes(&pairBytes_[i][i], n - i, code);
    });
    if (status.isFatal() || countTooLarge(nameTable_.size(), status)) return;
    withBrokerCode(status, [&](i32& code) {
        writer.writeU32(static_cast<u32>(nameTable_.size()), code);
        for (auto at = nameTable_.begin(); at != nameTable_.end() && code >= 0; at = nameTable_.next(at))
            writer.writeWString(nameTable_.at(at).key.str(), code);
        names_.writeExternal(writer, code);
    });
    serializeU32VectorList(paths_, block, status);
    if (status.isFatal() || countTooLarge(pathTexts_.size(), status)) return;
    withBrokerCode(status, [&](i32& code) {
        writer.writeU32(static_cast<u32>(pathTexts_.size()), code);
        for (auto& entry : pathTexts_) {
            writer.writeWString(entry.name().str(), code);
            writer.writeU32(entry.value(), code);
        }
    });
}

void tConnectionStateMatrix::deserialize(nQVFENRA100::iControlParameterBlock& block, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    iObjectReader& reader = block.getReader();
    // The reads follow the order in which serialize wrote, and the index check comes last because
    // it compares the table, paths and texts with one another.
    readPairBytes(reader, status);
    readNameTable(reader, status);
    withBrokerCode(status, [&](i32& code) {
        names_.readExternal(reader, code);
        // The outcome of the read is carried by the code, so the list's own flag is reset and does
        // not make failed() true later.
        names_.elements().clearFailed();
    });
    readPaths(reader, status);
    readPathTexts(reader, status);
    checkIndices(status);
}

// The block stores the upper triangle with the diagonal; the lower one mirrors it.
void tConnectionStateMatrix::readPairBytes(iObjectReader& reader, tStatus2& status) noexcept
{
    u32 n = 0;
    withBrokerCode(status, [&](i32& code) {
        n = reader.readU32(code);
        // Tested before the matrix is allocated, so a large n without the bytes to back it ends
        // here: n = 3 needs 6 bytes. In 64 bits the product fits even for the largest u32.
        if (code >= 0 && u64{n} * (u64{n} + 1) / 2 > reader.remaining()) setBrokerCode(code, kStatusEndOfData);
    });
    if (!resizePairBytes(n, status)) return;
    withBrokerCode(status, [&](i32& code) {
        for (u64 i = 0; i < n && code >= 0; ++i) reader.readBytes(&pairBytes_[i][i], n - i, code);
    });
    if (status.isFatal()) return;
    for (u64 i = 0; i < n; ++i)
        for (u64 j = i + 1; j < n; ++j) pairBytes_[j][i] = pairBytes_[i][j];
}

// The order of the keys does not matter: the indices come from the rebuilt table.
void tConnectionStateMatrix::readNameTable(iObjectReader& reader, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    nameTable_.clear();
    tVector<tName> keys;
    withBrokerCode(status, [&](i32& code) {
        u32 count = reader.readU32(code);
        if (code < 0) return;
        if (!keys.reserve(backedCount(count, reader, kStringItemBytes))) {
            setBrokerCode(code, kStatusOutOfMemory);
            return;
        }
        // The loop runs to the count in the block, whatever was reserved, and ends at the first
        // read that fails; hence pushBack is tested here.
        for (u32 i = 0; i < count && code >= 0; ++i) {
            tName key;
            reader.readWString(key, code);
            if (code >= 0 && !keys.pushBack(std::move(key))) setBrokerCode(code, kStatusOutOfMemory);
        }
    });
    nameTable_.build(keys, status);
    indexTable(status);
}

void tConnectionStateMatrix::readPaths(iObjectReader& reader, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    paths_.clear();
    withBrokerCode(status, [&](i32& code) {
        u32 count = reader.readU32(code);
        if (code < 0) return;
        if (!paths_.reserve(backedCount(count, reader, sizeof(u32)))) {
            setBrokerCode(code, kStatusOutOfMemory);
            return;
        }
        for (u32 p = 0; p < count && code >= 0; ++p) {
            u32 length = reader.readU32(code);
            if (code < 0) return;
            // Computed in 64 bits: a length of 1073741824 gives 4294967296 bytes, which 32 bits
            // would hold as 0. The comparison comes before the resize, so a path is allocated only
            // when the block has its bytes.
            u64 bytes = u64{length} * sizeof(u32);
            if (bytes > reader.remaining()) {
                setBrokerCode(code, kStatusEndOfData);
                return;
            }
            tVector<u32> path;
            if (!path.resize(length)) {
                setBrokerCode(code, kStatusOutOfMemory);
                return;
            }
            // An empty path is kept as a path without indices, and there is nothing to read for
            // it.
            if (length != 0) reader.readBytes(path.data(), bytes, code);
            if (code >= 0 && !paths_.pushBack(std::move(path))) setBrokerCode(code, kStatusOutOfMemory);
        }
    });
    paths_.clearFailed();
}

void tConnectionStateMatrix::readPathTexts(iObjectReader& reader, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    pathTexts_.clear();
    withBrokerCode(status, [&](i32& code) {
        u32 count = reader.readU32(code);
        for (u32 i = 0; i < count && code >= 0; ++i) {
            tName text;
            reader.readWString(text, code);
            u32 index = reader.readU32(code);
            // Stored only when both the text and its index were read, so a block that ends early
            // adds no half entry.
            if (code >= 0 && pathTexts_.insert(text.str(), index) == nullptr) setBrokerCode(code, kStatusOutOfMemory);
        }
    });
    pathTexts_.clearFailed();
}

// The block comes from user mode: every index it holds must lie in the matrix read with it.
void tConnectionStateMatrix::checkIndices(tStatus2& status) const noexcept
{
    if (status.isFatal()) return;
    u64 rows = pairBytes_.size();
    // The table numbers its entries from 0 without gaps, so comparing its size with the rows
    // covers each channel index. Path entries must be below the row count and text values below
    // the path count, since later code uses them as subscripts.
    bool valid = nameTable_.size() <= rows;
    for (const tVector<u32>& path : paths_)
        valid = valid && std::ranges::all_of(path, [rows](u32 index) { return index < rows; });
    for (auto& entry : pathTexts_) valid = valid && entry.value() < paths_.size();
    // Only the status tells of the mismatch; what was read stays in the members.
    if (!valid) setError(status, kStatusInvalidArgument);
}

}  // namespace nQVKOR100
