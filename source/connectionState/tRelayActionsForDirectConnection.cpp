/*
 * Stores four comma-separated relay lists for each pair of channels and turns them into the open
 * and close actions for connecting or disconnecting the pair. The setters share one function,
 * which files the text under a key made of both names in a fixed order. The two getters find the
 * entry and build its action list on first use, keeping it there for later calls until a setter
 * changes one of the pair's texts. Refusals and failures yield one shared empty list. The stream
 * carries both the texts and the actions built so far.
 */
#include "connectionState/tRelayActionsForDirectConnection.h"

#include "lib/utils/streamLimits.h"
#include "lib/utils/tWideStringTokenizer.h"
#include "status/tStatus.h"

#include <algorithm>
#include <utility>

namespace nQVKOR100 {

using nQVULM100::iObjectReader;
using nQVULM100::iObjectWriter;
using nQVULM100::setBrokerCode;

// The getters return by reference, so a refusal needs an empty list that outlives the call.
tStaticObject<tRelayActions> gEmptyRelayActions;

const tRelayActions& emptyRelayActions() noexcept { return gEmptyRelayActions.get(); }

namespace {

constexpr std::u16string_view kListDelimiters = u",";
constexpr u32 kRelayActionTrigger = tAction::kResetTrigger;

// The smallest relay action item: type, trigger, time and an empty name.
constexpr u64 kRelayActionItemBytes = 3 * sizeof(u32) + kStringItemBytes;

// Appends one action of `type` for each relay named in the comma-separated list.
void appendActions(tRelayActions& actions, tNameView list, tAction::tType type, tStatus2& status) noexcept
{
    // Appends behind what the list already holds, so the order of a getter's calls is the order of
    // the actions. Once the status is fatal the loop does not start, and a getter's remaining
    // calls add nothing.
    for (tWideStringTokenizer relays(list, kListDelimiters); relays.hasMoreTokens() && status.isNotFatal();) {
        tRelayAction action;
        action.type = type;
        action.trigger = kRelayActionTrigger;
        action.time = 0;
        action.relay = tName(relays.nextToken());
        if (!actions.pushBack(std::move(action)) || actions.failed()) setOutOfMemory(status);
    }
}

// A cache that could not be built whole is not kept: the next request builds it again.
void finishCache(tRelayActions& actions, tStatus2& status) noexcept
{
    if (status.isNotFatal()) return;
    // The getters take an empty list to mean "not built yet", so a partial one left here would be
    // returned as complete by the next call.
    actions.clear();
    actions.clearFailed();
}

bool anyNameEmpty(tNameView a, tNameView b, tNameView list) noexcept { return a.empty() || b.empty() || list.empty(); }

// True when the status holds an error or a channel name is empty; -223100 then, at the caller's site,
// so that each getter's refusals have sites of their own.
bool refusedNames(tNameView a, tNameView b, tStatus2& status, const char* file = __builtin_FILE(),
    u32 line = __builtin_LINE()) noexcept
{
    if (status.isFatal()) return true;
    if (!a.empty() && !b.empty()) return false;
    setError(status, kStatusInvalidArgument, file, line);
    return true;
}

void writeActions(const tRelayActions& actions, iObjectWriter& writer, i32& status) noexcept
{
    writer.writeU32(static_cast<u32>(actions.size()), status);
    for (u64 i = 0; i < actions.size() && status >= 0; ++i) tRelayActions::writeItem(actions[i], writer, status);
}

void readActions(tRelayActions& actions, iObjectReader& reader, i32& status) noexcept
{
    u32 count = reader.readU32(status);
    if (status < 0) return;
    // The count comes from the stream, so the reservation goes through backedCount with the
    // smallest item size instead of using the count directly.
    if (!actions.reserve(backedCount(count, reader, kRelayActionItemBytes))) {
        setBrokerCode(status, kStatusOutOfMemory);
        return;
    }
    for (u32 i = 0; i < count && status >= 0; ++i) {
        tRelayAction action;
        tRelayActions::readItem(action, reader, status);
        if (status >= 0 && !actions.pushBack(std::move(action))) setBrokerCode(status, kStatusOutOfMemory);
    }
}

// The key of a pair for a lookup. Channel names are short, so the key is put together on the stack
// and allocated only when it does not fit there.
class tPairKey {
public:
    // Must give the same text as makeChannelPairKey, or lookups would miss the entries the setters
    // stored. Two names of 32 units fill the 64 inline units exactly; 33 and 32 take the
    // allocating path.
    tPairKey(tNameView a, tNameView b) noexcept
    {
        if (a.size() + b.size() > kInlineUnits) {
            long_ = tRelayActionsForDirectConnection::makeChannelPairKey(a, b);
            view_ = long_.str();
            return;
        }
        // Puts the smaller name first, so (ch2, ch1) and (ch1, ch2) both give ch1ch2. Names that
        // compare equal are swapped as well, because makeChannelPairKey puts b first in that case.
        if (nQVCALD100::caseInsensitiveCompare(a, b) >= 0) std::swap(a, b);
        std::ranges::copy(b, std::ranges::copy(a, inline_).out);
        view_ = tNameView(inline_, a.size() + b.size());
    }
    // view_ can point into this object's own inline_, and a copied view would still point into the
    // original.
    tPairKey(const tPairKey&) = delete;
    tPairKey& operator=(const tPairKey&) = delete;

    // Only long_ allocates, so a key that fits inline cannot fail.
    bool failed() const noexcept { return long_.failed(); }
    tNameView str() const noexcept { return view_; }

private:
    static constexpr u64 kInlineUnits = 64;
    char16_t inline_[kInlineUnits];
    tName long_;
    tNameView view_;
};

}  // namespace

bool tDirectConnectionRelayLists::failed() const noexcept
{
    return relayList.failed() || lazyOpenList.failed() || lazyCloseList.failed() || antiConnectionList.failed() ||
        connectActions.failed() || disconnectActions.failed();
}

// No separator, so (ab, c) and (a, bc) share one entry: the keys in the configuration stream are
// made this way, and reading takes them as they are.
tName tRelayActionsForDirectConnection::makeChannelPairKey(tNameView a, tNameView b) noexcept
{
    bool aFirst = nQVCALD100::caseInsensitiveCompare(a, b) < 0;
    tName key(aFirst ? a : b);
    key.append(aFirst ? b : a);
    return key;
}

// Common path of the four setters: `field` picks the text to replace, and `line` makes an error
// carry the position of the setter that was called. An empty text is refused, so a setter cannot
// be used to remove a list.
void tRelayActionsForDirectConnection::setList(
    tNameView a, tNameView b, tNameView list, tListField field, tStatus2& status, u32 line) noexcept
{
    if (status.isFatal()) return;
    if (anyNameEmpty(a, b, list)) {
        setError(status, kStatusInvalidArgument, __builtin_FILE(), line);
        return;
    }
    // Both strings are made before the map is touched, so running out of memory here leaves the
    // pair as it was.
    tName key = makeChannelPairKey(a, b);
    tName text(list);
    if (key.failed() || text.failed()) {
        setOutOfMemory(status);
        return;
    }
    if (tDirectConnectionRelayLists* entry = map_.find(key.str())) {
        entry->*field = std::move(text);
        // Both action lists may come from the old text. Emptying them makes the next getter call
        // build them from the current texts; the pair's other three texts stay.
        if (!entry->connectActions.empty() || !entry->disconnectActions.empty()) {
            entry->connectActions.clear();
            entry->disconnectActions.clear();
        }
        return;
    }
    // The first text for a pair creates its entry; the other three stay empty until their setters
    // run.
    tDirectConnectionRelayLists entry;
    entry.*field = std::move(text);
    if (map_.insert(key.str(), entry) == nullptr) {
        map_.clearFailed();
        setOutOfMemory(status);
    }
}

void tRelayActionsForDirectConnection::setRelayList(tNameView a, tNameView b, tNameView list, tStatus2& status) noexcept
{
    setList(a, b, list, &tDirectConnectionRelayLists::relayList, status, __LINE__);
}

void tRelayActionsForDirectConnection::setAntiConnectionRelayList(
    tNameView a, tNameView b, tNameView list, tStatus2& status) noexcept
{
    setList(a, b, list, &tDirectConnectionRelayLists::antiConnectionList, status, __LINE__);
}

void tRelayActionsForDirectConnection::setLazyOpenRelayList(
    tNameView a, tNameView b, tNameView list, tStatus2& status) noexcept
{
    setList(a, b, list, &tDirectConnectionRelayLists::lazyOpenList, status, __LINE__);
}

void tRelayActionsForDirectConnection::setLazyCloseRelayList(
    tNameView a, tNameView b, tNameView list, tStatus2& status) noexcept
{
    setList(a, b, list, &tDirectConnectionRelayLists::lazyCloseList, status, __LINE__);
}

// Finds the entry whichever way round the names are given. A pair without an entry is an error
// here, unlike in hasOnlyLazyRelayLists, which just answers 0.
tDirectConnectionRelayLists* tRelayActionsForDirectConnection::findPair(
    tNameView a, tNameView b, tStatus2& status, const char* file, u32 line) noexcept
{
    const tPairKey key(a, b);
    if (key.failed()) {
        setOutOfMemory(status);
        return nullptr;
    }
    tDirectConnectionRelayLists* entry = map_.find(key.str());
    if (entry == nullptr) setError(status, kStatusInvalidArgument, file, line);
    return entry;
}

// A connection opens first (anti-connection relays, then lazy-open ones) and closes afterwards
// (the relay list, then lazy-close relays).
const tRelayActions& tRelayActionsForDirectConnection::getRelayActionsForConnect(
    tNameView a, tNameView b, tStatus2& status) noexcept
{
    if (refusedNames(a, b, status)) return emptyRelayActions();
    tDirectConnectionRelayLists* entry = findPair(a, b, status);
    if (entry == nullptr) return emptyRelayActions();
    // Refers to the list inside the map entry, so it is filled in place and the caller sees that
    // same object. It survives growth of the map, which relinks entries without moving them, but a
    // setter for the same pair empties it and deserialize destroys it.
    tRelayActions& actions = entry->connectActions;
    if (actions.empty()) {
        // With anti-connection list r1, lazy-open list r2, relay list "r3,r4" and lazy-close list
        // r5, the result is open r1, open r2, close r3, close r4, close r5.
        appendActions(actions, entry->antiConnectionList, tAction::kOpenRelay, status);
        appendActions(actions, entry->lazyOpenList, tAction::kOpenRelay, status);
        appendActions(actions, entry->relayList, tAction::kCloseRelay, status);
        appendActions(actions, entry->lazyCloseList, tAction::kCloseRelay, status);
        finishCache(actions, status);
    }
    return status.isFatal() ? emptyRelayActions() : actions;
}

// The lazy lists take no part in a disconnect.
const tRelayActions& tRelayActionsForDirectConnection::getRelayActionsForDisconnect(
    tNameView a, tNameView b, tStatus2& status) noexcept
{
    if (refusedNames(a, b, status)) return emptyRelayActions();
    tDirectConnectionRelayLists* entry = findPair(a, b, status);
    if (entry == nullptr) return emptyRelayActions();
    tRelayActions& actions = entry->disconnectActions;
    // A pair with only lazy lists has no actions here, so its list stays empty and this branch
    // runs again on every call.
    if (actions.empty()) {
        // Opening comes before closing here as well: relay list "r3,r4" and anti-connection list
        // r1 give open r3, open r4, close r1.
        appendActions(actions, entry->relayList, tAction::kOpenRelay, status);
        appendActions(actions, entry->antiConnectionList, tAction::kCloseRelay, status);
        finishCache(actions, status);
    }
    return status.isFatal() ? emptyRelayActions() : actions;
}

// 1 when the pair changes relays on connect and has nothing to do on disconnect.
u32 tRelayActionsForDirectConnection::hasOnlyLazyRelayLists(tNameView a, tNameView b, tStatus2& status) const noexcept
{
    if (refusedNames(a, b, status)) return 0;
    const tPairKey key(a, b);
    if (key.failed()) {
        setOutOfMemory(status);
        return 0;
    }
    const tDirectConnectionRelayLists* entry = map_.find(key.str());
    // At least one lazy list must hold text, so an entry with four empty texts gives 0. Lazy-open
    // list r2 alone gives 1; adding relay list r3 turns that into 0.
    if (entry == nullptr || (entry->lazyOpenList.empty() && entry->lazyCloseList.empty())) return 0;
    return entry->relayList.empty() && entry->antiConnectionList.empty() ? 1 : 0;
}

void tRelayActionsForDirectConnection::serialize(
    nQVFENRA100::iControlParameterBlock& block, tStatus2& status) const noexcept
{
    if (status.isFatal() || countTooLarge(map_.size(), status)) return;
    iObjectWriter& writer = block.getWriter();
    withBrokerCode(status, [&](i32& code) { writer.writeU32(static_cast<u32>(map_.size()), code); });
    for (auto& entry : map_) {
        const tDirectConnectionRelayLists& lists = entry.value();
        // writeActions narrows both sizes to u32, so they are checked before any part of this
        // entry is written.
        if (status.isFatal() || countTooLarge(lists.connectActions.size(), status) ||
            countTooLarge(lists.disconnectActions.size(), status))
            return;
        withBrokerCode(status, [&](i32& code) {
            writer.writeWString(entry.name().str(), code);
            writer.writeWString(lists.relayList.str(), code);
            writer.writeWString(lists.lazyOpenList.str(), code);
            writer.writeWString(lists.lazyCloseList.str(), code);
            writer.writeWString(lists.antiConnectionList.str(), code);
            // An action list not built yet goes out as a count of 0, and a getter builds it on
            // first use after reading.
            writeActions(lists.connectActions, writer, code);
            writeActions(lists.disconnectActions, writer, code);
        });
    }
}

// The key is taken as read, not rebuilt from channel names; a key that repeats keeps its first
// entry.
void tRelayActionsForDirectConnection::deserialize(
    nQVFENRA100::iControlParameterBlock& block, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // The old entries go before the first read, and a read that fails part way keeps the entries
    // stored up to then.
    map_.clear();
    iObjectReader& reader = block.getReader();
    withBrokerCode(status, [&](i32& code) {
        u32 count = reader.readU32(code);
        for (u32 i = 0; i < count && code >= 0; ++i) {
            tName key;
            tDirectConnectionRelayLists lists;
            reader.readWString(key, code);
            reader.readWString(lists.relayList, code);
            reader.readWString(lists.lazyOpenList, code);
            reader.readWString(lists.lazyCloseList, code);
            reader.readWString(lists.antiConnectionList, code);
            // The actions are not compared with the texts: when they are not empty, the getters
            // return them as read.
            if (code >= 0) readActions(lists.connectActions, reader, code);
            if (code >= 0) readActions(lists.disconnectActions, reader, code);
            if (code >= 0 && map_.insert(key.str(), lists) == nullptr) setBrokerCode(code, kStatusOutOfMemory);
        }
    });
    // A failed insertion has already been reported through the code, so the map's own flag is no
    // longer needed.
    map_.clearFailed();
}

}  // namespace nQVKOR100
