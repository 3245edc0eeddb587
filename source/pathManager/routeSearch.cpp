// The route searches: the shortest free route, whether any route could exist, and the route that an
// established connection took.
//
// The first two are depth-first searches over the simple paths through routing channels, and their
// answers, tie-breaks included, are those of the plain recursive search: candidates in a fixed
// order, the first route found, then only strictly shorter ones. Three things keep them from
// enumerating every simple path:
//   - a breadth-first distance to the target over the hops the search may take, a lower bound on
//     the hops still needed; a step whose bound is below it cannot succeed and is not taken;
//   - the bound starts at that distance and grows one hop at a time, and the search below a bound
//     gives the recursive search's answer as soon as the bound reaches the shortest route's length;
//   - a MUX common channel entered from one of its inputs has a distance of its own, measured
//     without that channel, and each such distance is a floor under the others' measures.
// Some topologies still leave an exponential number of simple paths within the bound, so the
// searches keep to a budget of work: one that runs out raises -200209 with the channel pair
// rather than answer "no route" for a route it did not rule out.
// The searches run over an explicit stack on the heap: the kernel stack is a few pages, and the
// topology decides how deep a route goes.
#include "pathManager/tPathManager.h"

#include "status/raisers.h"

#include <algorithm>
#include <cstring>

namespace nQVKOR100 {

using nQVMARL100::kReservedForRouting;

class tRouteSearch {
public:
    enum class tKind : u8 {
        kShortestFree,  // channels free for routing, lines checked, the shortest route
        kAny,  // any routing channel, lines not looked at, any route
    };

    // The work of the request's earlier searches counts against the same budget.
    tRouteSearch(tKind kind, tNameView from, tNameView to, tPathModel& model) noexcept
        : kind_(kind),
          from_(from),
          to_(to),
          model_(model),
          target_(model.matrix.indexOf(to)),
          workAtStart_(model.searchWork),
          work_(model.searchWork)
    {
    }
    ~tRouteSearch() { model_.searchWork = work_; }
    tRouteSearch(const tRouteSearch&) = delete;
    tRouteSearch& operator=(const tRouteSearch&) = delete;

    // Searches routes of at most `limit` hops (0: any length) once the direct hop has been ruled
    // out. 1 when a route was found; for kShortestFree its hops and channels are handed out.
    u32 run(u32 limit, u32& length, tRoute& route, tStatus2& status) noexcept
    {
        if (!listNodes(status) || exhausted_ || !listNeighbours(status) || !measureDistances(status))
            return giveUp(status);
        const u32 lowest = distance(start(), 0);
        if (lowest >= kDead) return 0;
        u64 longest = candidateCount() + 1ull;  // a simple route passes each candidate once
        if (limit != 0 && limit < longest) longest = limit;
        for (u64 bound = lowest; bound <= longest; ++bound) {
            const bool found = searchWithin(static_cast<u32>(bound), status);
            if (exhausted_) return giveUp(status);
            if (status.isFatal()) return 0;
            if (found) return handOut(length, route, status);
            if (!cut_) return 0;  // nothing was left out for want of hops: no bound would help
        }
        return 0;
    }

private:
    static constexpr u32 kUnknown = 0xFFFFFFFF;  // no way to the target
    static constexpr u32 kDead = 0xFFFFFFFE;  // the search ends here: a direct hop whose lines are taken
    static constexpr u32 kNoNode = 0xFFFFFFFF;

    // The work that the searches of one request may do, in steps of at most about seventy
    // instructions: a candidate looked at, a hop followed while measuring, 64 pair bytes read. A
    // level entered, a MUX input blocked or looked at and a hop's lines checked cost more. The
    // budget keeps a refused connect and a path query under fifty million instructions on any
    // topology; the MUX distances of one search may take a quarter of it, and are left coarser
    // where they would take more.
    static constexpr u64 kWorkBudget = 600'000;
    static constexpr u64 kFloorBudget = kWorkBudget / 4;
    static constexpr u64 kEnterCost = 16;
    static constexpr u64 kInputCost = 8;
    static constexpr u64 kLineCheckCost = 64;
    static constexpr u32 kFloorRounds = 3;
    static constexpr u64 kComparisonsAStep = 16;
    static constexpr auto kSoonestFirst = [](u64 a, u64 b) { return a > b; };

    // A channel in the order in which the search takes its candidates; the start comes last.
    struct tNode {
        tNameView name;
        i64 index;  // in the matrix; -1: connectable to nothing
        const tSwitchChannelData* data;  // null for a matrix name that is no channel
        bool candidate;  // may be an intermediate channel of a route
        bool common;  // a MUX common channel: it has a second state, entered from one of its inputs
        bool joined;  // a MUX common channel that joins one of its inputs already
        u32 inputs;  // of a MUX common channel
    };

    // One level of the recursive search.
    enum tBlocked : u8 { kNone, kOwnInputs, kParentInputs };
    struct tFrame {
        u32 node;
        u32 nextBound;  // the bound of the levels below
        u32 best;  // hops from the level below to the target, of the last route found
        u64 next;  // the next neighbour to look at
        u64 end;  // after the last neighbour
        tBlocked blocked;  // the MUX blocked on entering this level
        bool found;
        u32 claimedBefore;  // path_claims_ before the hop into this level
    };

    // A line that a hop claims, in the hop's mode.
    struct tClaim {
        u32 line;
        tReservationMode mode;
    };
    // The lines of the hop of a neighbour entry, in claims_: worked out the first time it is asked.
    struct tHopClaims {
        u32 first;
        u32 count;
        bool known;
    };

    // What is known of a hop's analog-bus lines.
    enum tLines : u8 { kLinesUnknown, kLinesFree, kLinesTaken, kLinesFailed };

    u32 candidateCount() const noexcept { return static_cast<u32>(nodes_.size() - 1); }
    u32 start() const noexcept { return candidateCount(); }
    tNameView nameOf(u32 node) const noexcept { return nodes_[node].name; }
    bool hasInputState(u32 node) const noexcept { return nodes_[node].common && node != start(); }
    u32& distance(u32 node, u32 state) noexcept { return distance_[2ull * node + state]; }
    u32 lowestDistance(u32 node) noexcept
    {
        return hasInputState(node) ? std::min(distance(node, 0), distance(node, 1)) : distance(node, 0);
    }
    u64 firstNeighbour(u32 node) const noexcept { return firstNeighbour_[node]; }
    u64 endOfNeighbours(u32 node) const noexcept { return firstNeighbour_[node + 1ull]; }

    // Counts work against the budget; false once it has run out.
    bool spend(u64 steps) noexcept
    {
        work_ += steps;
        if (work_ > kWorkBudget) exhausted_ = true;
        return !exhausted_;
    }

    u32 giveUp(tStatus2& status) noexcept
    {
        if (exhausted_) raiseStatus200209(kNullGUID, from_, to_, status);
        return 0;
    }

    // Whether the matrix lets the pair be a hop at all. A blocked MUX makes a hop impossible that the
    // byte allows, never the other way round, and no MUX is blocked before a search starts.
    bool mayConnect(u32 a, u32 b) const noexcept
    {
        const i64 i = nodes_[a].index;
        const i64 j = nodes_[b].index;
        return i >= 0 && j >= 0 && (pairs_[i][j] & nPairBit::kNoDirectConnection) == 0;
    }
    bool mayReachTarget(u32 a) const noexcept
    {
        const i64 i = nodes_[a].index;
        return i >= 0 && target_ >= 0 && (pairs_[i][target_] & nPairBit::kNoDirectConnection) == 0;
    }
    bool joinsSecondInputAtTarget(u32 a) const noexcept
    {
        return targetNode_ != kNoNode && joinsSecondInput(a, targetNode_);
    }

    // Whether the channel of matrix index `channel` is an input of the MUX whose common channel is
    // `node`. Asked only of pairs that may be hops, whose indices are both known.
    bool isInputOf(u32 node, i64 channel) const noexcept
    {
        return nodes_[node].common && model_.muxList.isInputAt(nodes_[node].index, channel);
    }

    // A hop that would join a MUX common channel to a second input, which no route takes; for the
    // shortest free route only, since the existence test ignores present use.
    bool joinsSecondInput(u32 a, u32 b) const noexcept
    {
        return (nodes_[a].joined && isInputOf(a, nodes_[b].index)) ||
            (nodes_[b].joined && isInputOf(b, nodes_[a].index));
    }
    bool joinsAnInput(const tMUXList::tInputs* inputs, tNameView common) noexcept
    {
        if (inputs == nullptr) return false;
        spend(kInputCost * inputs->size());
        for (const tName& input : *inputs)
            if (model_.matrix.areDirectlyConnected(common, input) != 0) return true;
        return false;
    }

    // A step that needs more hops than the bound allows; the search below a larger bound might take it.
    bool withinBound(u32 needed, u32 bound) noexcept
    {
        if (needed <= bound) return true;
        if (needed < kDead) cut_ = true;
        return false;
    }

    bool isCandidate(const tSwitchChannelData& data) const noexcept
    {
        if (data.usage != kReservedForRouting) return false;
        return kind_ == tKind::kAny || data.routedFrom.empty();
    }

    bool listNodes(tStatus2& status) noexcept
    {
        const tNameHashMap<tSwitchChannelData>& channels = model_.channels.getMapRef().map();
        const u64 count = kind_ == tKind::kShortestFree ? channels.size() : model_.matrix.getNames().elements().size();
        if (count >= kUnknown / 2 - 1 || !nodes_.reserve(count + 1) || !frames_.reserve(count + 1) ||
            !path_.reserve(count + 1) || !toTarget_.resize(count + 1, kLinesUnknown)) {
            setOutOfMemory(status);
            return false;
        }
        auto add = [&](tNameView name, const tSwitchChannelData* data, bool candidate) {
            const tMUXList::tInputs* inputs = model_.muxList.getMapRef().find(name);
            const bool common = inputs != nullptr;
            nodes_.pushBack({name, model_.matrix.indexOf(name), data, candidate, common,
                common && kind_ == tKind::kShortestFree && joinsAnInput(inputs, name),
                common ? static_cast<u32>(inputs->size()) : 0});
        };
        // The shortest-route search takes the channel map's order, the existence test the matrix's.
        if (kind_ == tKind::kShortestFree) {
            for (auto& entry : channels) add(entry.name().str(), &entry.value(), isCandidate(entry.value()));
        } else {
            for (const tName& name : model_.matrix.getNames().elements()) {
                const tSwitchChannelData* data = channels.find(name.str());
                add(name.str(), data, data != nullptr && isCandidate(*data));
            }
        }
        const tSwitchChannelData* fromData = channels.find(from_);
        const tSwitchChannelData* toData = channels.find(to_);
        add(from_, fromData, false);
        for (u32 v = 0; v < start() && target_ >= 0; ++v)
            if (nodes_[v].index == target_) targetNode_ = v;
        // The ends are never intermediate channels when a connect is routed; only then may a
        // direct hop whose lines are taken end a branch, as the recursive search does.
        deadEnds_ = kind_ == tKind::kShortestFree && !(fromData != nullptr && isCandidate(*fromData)) &&
            !(toData != nullptr && isCandidate(*toData));
        return status.isNotFatal();
    }

    // The channels that each candidate and the start may step to, in the order of the candidates,
    // from one pass over their rows of the matrix. A name that is no channel is listed too: the
    // existence test reports it when it reaches it. The start is listed last where it is a
    // neighbour, for the distances; the search never steps to it.
    bool listNeighbours(tStatus2& status) noexcept
    {
        const u64 size = pairs_.size();
        nQVVEK100::tVector<u32> nodeAt;  // by matrix index; the start's own index keeps its channel
        if (!nodeAt.resize(size, kNoNode) || !firstNeighbour_.reserve(nodes_.size() + 1)) {
            setOutOfMemory(status);
            return false;
        }
        for (u32 v = 0; v < start(); ++v)
            if (nodes_[v].index >= 0 && nodeAt[nodes_[v].index] == kNoNode) nodeAt[nodes_[v].index] = v;
        auto listed = [&](u32 w) { return nodes_[w].candidate || nodes_[w].data == nullptr; };
        const i64 startIndex = nodes_[start()].index;
        constexpr u64 kNoneConnectable = 0x0404040404040404ull;  // eight bytes, each without a hop
        for (u32 v = 0; v < nodes_.size(); ++v) {
            firstNeighbour_.pushBack(neighbours_.size());
            const i64 i = nodes_[v].index;
            if (i < 0 || !(nodes_[v].candidate || v == start())) continue;
            if (!spend(size / 64 + 1)) return false;
            const u8* row = pairs_[i].data();
            const u64 first = neighbours_.size();
            for (u64 j = 0; j < size; ++j) {
                u64 eight = 0;
                if (j + 8 <= size &&
                    (std::memcpy(&eight, row + j, 8), (eight & kNoneConnectable) == kNoneConnectable)) {
                    j += 7;
                    continue;
                }
                if ((row[j] & nPairBit::kNoDirectConnection) != 0) continue;
                const u32 w = nodeAt[j];
                if (w != kNoNode && w != v && listed(w)) neighbours_.pushBack(w);
                if (static_cast<i64>(j) == startIndex && v != start()) neighbours_.pushBack(start());
            }
            if (failedToGrow(neighbours_, status)) return false;
            if (!spend(neighbours_.size() - first)) return false;
            std::sort(neighbours_.begin() + first, neighbours_.end());
        }
        firstNeighbour_.pushBack(neighbours_.size());
        if (failedToGrow(firstNeighbour_, status) || !hopLines_.resize(neighbours_.size(), kLinesUnknown)) {
            setOutOfMemory(status);
            return false;
        }
        return true;
    }

    // The distances to the target. A MUX common channel entered from one of its inputs goes on only
    // to channels that are not its inputs, and never comes back to itself; a breadth-first walk may
    // do both, so its distance in that state is measured apart, over the channels without it, and
    // stands as a floor under every later measure. Each round of floors can raise the others'; a
    // walk that passes a common channel twice, which no route can take, then shortens no distance,
    // and a route that exists only along such walks is known not to exist before the search starts.
    bool measureDistances(tStatus2& status) noexcept
    {
        const u64 states = 2ull * nodes_.size();
        if (!distance_.resize(states, kUnknown) || !apart_.resize(states, kUnknown) ||
            !floor_.resize(nodes_.size(), 0) || !queue_.reserve(states) || !later_.reserve(states)) {
            setOutOfMemory(status);
            return false;
        }
        bool raised = true;
        for (u32 round = 0; raised && round < kFloorRounds; ++round) {
            raised = false;
            for (u32 m = 0; m < candidateCount() && work_ - workAtStart_ < kFloorBudget; ++m) {
                if (!nodes_[m].candidate || !hasInputState(m) || floor_[m] >= kDead) continue;
                const u32 floor = inputStateDistance(m, status);
                if (exhausted_ || status.isFatal()) return false;
                if (floor > floor_[m]) {
                    floor_[m] = floor;
                    raised = true;
                }
            }
        }
        return measure(kNoNode, distance_, status);
    }

    // The distance of MUX common channel m entered from one of its inputs: the direct hop to the
    // target ends the branch there, as in the recursive search; otherwise one hop to a channel that
    // is not an input, and on without m. kDead when there is no way on.
    u32 inputStateDistance(u32 m, tStatus2& status) noexcept
    {
        if (mayReachTarget(m) && !isInputOf(m, target_)) {
            if (kind_ == tKind::kAny || (!joinsSecondInputAtTarget(m) && linesMayBeFreeToTarget(m))) return 1;
            if (deadEnds_) return kDead;
        }
        bool measured = false;
        u32 best = kDead;
        for (u64 e = firstNeighbour(m); e < endOfNeighbours(m); ++e) {
            const u32 y = neighbours_[e];
            if (y == start() || !nodes_[y].candidate || !mayConnect(m, y) || isInputOf(m, nodes_[y].index) ||
                joinsSecondInput(m, y))
                continue;
            if (kind_ == tKind::kShortestFree && !linesMayBeFree(e, m, y)) continue;
            if (!measured) {
                if (!measure(m, apart_, status)) return kDead;
                measured = true;
            }
            best = std::min(best, apart_[2ull * y + (isInputOf(y, nodes_[m].index) ? 1 : 0)]);
        }
        return best < kDead ? best + 1 : kDead;
    }

    // The distances into `d`, leaving out channel `without`. The input state of a MUX common channel
    // is never nearer than its floor: reached sooner, it joins the breadth-first order at its floor.
    bool measure(u32 without, nQVVEK100::tVector<u32>& d, tStatus2& status) noexcept
    {
        const u32 total = static_cast<u32>(nodes_.size());
        std::ranges::fill(d, kUnknown);
        auto at = [&](u32 node, u32 state) -> u32& { return d[2ull * node + state]; };
        auto settled = [&](u32 node) {
            return at(node, 0) != kUnknown && (!hasInputState(node) || at(node, 1) != kUnknown);
        };
        auto takes = [&](u32 node) { return node != without && (nodes_[node].candidate || node == start()); };
        const bool checkLines = kind_ == tKind::kShortestFree;
        queue_.clear();
        later_.clear();
        // Gives a state its distance and puts it in line to lead on.
        auto reach = [&](u32 node, u32 state, u32 hops) {
            const u32 floor = state == 1 ? floor_[node] : 0;
            if (floor >= kDead) {
                at(node, state) = kDead;
                return;
            }
            at(node, state) = std::max(hops, floor);
            if (node == start()) return;
            if (floor <= hops) {
                queue_.pushBack(2 * node + state);
            } else {
                later_.pushBack((u64{floor} << 32) | (2 * node + state));
                std::push_heap(later_.begin(), later_.end(), kSoonestFirst);
            }
        };
        if (!spend(total)) return false;
        for (u32 v = 0; v < total; ++v) {
            if (!takes(v) || !mayReachTarget(v)) continue;
            for (u32 state = 0; state < (hasInputState(v) ? 2u : 1u); ++state) {
                if (state == 1 && isInputOf(v, target_)) continue;  // its own MUX blocks the last hop
                if (checkLines && (joinsSecondInputAtTarget(v) || !linesMayBeFreeToTarget(v))) {
                    if (deadEnds_) at(v, state) = kDead;
                    continue;
                }
                reach(v, state, 1);
            }
        }
        u64 head = 0;
        while (head < queue_.size() || !later_.empty()) {
            u32 reached = 0;
            if (!later_.empty() && (head == queue_.size() || (later_.front() >> 32) <= d[queue_[head]])) {
                std::pop_heap(later_.begin(), later_.end(), kSoonestFirst);
                reached = static_cast<u32>(later_.back());
                later_.popBack();
            } else {
                reached = queue_[head++];
            }
            const u32 c = reached / 2;
            const u32 cState = reached % 2;
            const u32 hops = d[reached] + 1;
            if (!spend(endOfNeighbours(c) - firstNeighbour(c) + 1)) return false;
            for (u64 e = firstNeighbour(c); e < endOfNeighbours(c); ++e) {
                const u32 p = neighbours_[e];
                if (!takes(p) || settled(p) || !mayConnect(p, c) || joinsSecondInput(p, c)) continue;
                // From p the search enters c in the state that p's being one of c's inputs gives it.
                if (isInputOf(c, nodes_[p].index) != (cState == 1)) continue;
                if (checkLines && !linesMayBeFree(e, c, p)) continue;
                for (u32 state = 0; state < (hasInputState(p) ? 2u : 1u); ++state) {
                    if (at(p, state) != kUnknown || (state == 1 && isInputOf(p, nodes_[c].index))) continue;
                    reach(p, state, hops);
                }
            }
        }
        return status.isNotFatal();
    }

    // The recursive search checks a hop's lines only where it reaches the hop, so a check that fails
    // here counts as lines that may be free: the search itself meets the error if it gets there.
    // Each neighbour entry remembers its hop's answer; a hop's lines do not change while it runs.
    bool linesMayBeFree(u64 entry, u32 a, u32 b) noexcept
    {
        return knownLines(hopLines_[entry], a, nameOf(b)) != kLinesTaken;
    }
    bool linesMayBeFreeToTarget(u32 a) noexcept { return knownLines(toTarget_[a], a, to_) != kLinesTaken; }
    tLines knownLines(u8& known, u32 a, tNameView b) noexcept
    {
        if (known == kLinesUnknown) {
            spend(kLineCheckCost);
            tStatus2 own;
            const u32 free = tPathManager::areAnalogBusLinesFree(nameOf(a), b, model_, own);
            known = own.isFatal() ? kLinesFailed : free != 0 ? kLinesFree : kLinesTaken;
        }
        return static_cast<tLines>(known);
    }
    // The search's own check, which reports a failure; a hop already judged without one is not
    // asked again.
    bool linesFree(u8& known, u32 a, tNameView b, tStatus2& status) noexcept
    {
        if (known == kLinesFree || known == kLinesTaken) return known == kLinesFree;
        spend(kLineCheckCost);
        const u32 free = tPathManager::areAnalogBusLinesFree(nameOf(a), b, model_, status);
        if (status.isNotFatal()) known = free != 0 ? kLinesFree : kLinesTaken;
        return free != 0;
    }

    // One owner cannot hold a line both exclusively and shared, nor shared in both modes, so a hop
    // may claim a line that an earlier hop of the route claims only in the same mode: the pool would
    // refuse the second claim of the same owner otherwise.
    bool claimsAgree(std::span<const tClaim> hop) noexcept
    {
        // The route so far may hold a claim for each hop: a step covers sixteen comparisons.
        spend(hop.size() * path_claims_.size() / kComparisonsAStep);
        for (const tClaim& wanted : hop)
            for (const tClaim& held : path_claims_)
                if (held.line == wanted.line && held.mode != wanted.mode) return false;
        return true;
    }
    void claimOnPath(std::span<const tClaim> hop, tStatus2& status) noexcept
    {
        for (const tClaim& claim : hop) path_claims_.pushBack(claim);
        failedToGrow(path_claims_, status);
    }
    // The claims of the hop of a neighbour entry, worked out once.
    std::span<const tClaim> hopClaims(u64 entry, u32 a, u32 b, tStatus2& status) noexcept
    {
        if (kind_ != tKind::kShortestFree || status.isFatal()) return {};
        if (hopClaims_.empty() && !hopClaims_.resize(neighbours_.size(), tHopClaims{0, 0, false})) {
            setOutOfMemory(status);
            return {};
        }
        tHopClaims& known = hopClaims_[entry];
        if (!known.known) {
            const u64 first = claims_.size();
            const u64 count = claimsOfHop(a, nameOf(b), status).size();
            known = {static_cast<u32>(first), static_cast<u32>(count), status.isNotFatal()};
        }
        return {claims_.data() + known.first, known.count};
    }
    // The lines of a hop, appended to claims_, in the mode in which a connect claims them.
    std::span<const tClaim> claimsOfHop(u32 a, tNameView b, tStatus2& status) noexcept
    {
        const u64 first = claims_.size();
        if (status.isFatal()) return {};
        spend(kLineCheckCost);
        const tRelayActions& actions = model_.directConnections.getRelayActionsForConnect(nameOf(a), b, status);
        tPathManager::tLines lines;
        tPathManager::getAnalogBusLines(actions, lines, model_, status);
        if (status.isFatal() || lines.empty()) return {};
        const tReservationMode mode =
            tPathManager::getAnalogBusReservationMode(nameOf(a), b, lines.size(), model_, status);
        for (u32 line : lines) claims_.pushBack({line, mode});
        if (failedToGrow(claims_, status)) return {};
        return {claims_.data() + first, claims_.size() - first};
    }

    // The recursive search from the start with routes of at most `bound` hops, less the steps that
    // the distances rule out. True when a route was found.
    bool searchWithin(u32 bound, tStatus2& status) noexcept
    {
        cut_ = false;
        stop_ = false;
        frames_.clear();
        path_claims_.clear();
        frames_.pushBack({start(), bound - 1, 0, firstNeighbour(start()), endOfNeighbours(start()), kNone, false, 0});
        while (!frames_.empty()) {
            tFrame& frame = frames_.back();
            if (frame.next == frame.end || stop_ || exhausted_ || status.isFatal()) {
                leave(status);
                continue;
            }
            const u64 entry = frame.next++;
            const u32 c = neighbours_[entry];
            if (c == start() || !spend(1)) continue;
            if (admits(frame, c, entry, status)) enter(frame.node, c, entry, frame.nextBound, status);
        }
        return found_ && status.isNotFatal();
    }

    // The candidate tests of the recursive search, in its order; a candidate from which no route
    // within the bound can reach the target is passed over first.
    bool admits(const tFrame& frame, u32 c, u64 entry, tStatus2& status) noexcept
    {
        const tNode& node = nodes_[c];
        const i64 at = nodes_[frame.node].index;
        if (node.data != nullptr) {
            if (!node.candidate) return false;
            const u32 needed = lowestDistance(c);
            if (needed > frame.nextBound) {
                // A larger bound might let the search take this step.
                if (needed < kDead && !cut_ && mayConnect(frame.node, c) && model_.matrix.isNotVisited(node.index) != 0)
                    cut_ = true;
                return false;
            }
        }
        if (!mayConnect(frame.node, c)) return false;
        if (kind_ == tKind::kShortestFree) {
            return model_.matrix.canConnectDirectly(at, node.index) != 0 && !joinsSecondInput(frame.node, c) &&
                linesFree(hopLines_[entry], frame.node, node.name, status) &&
                model_.matrix.isNotVisited(node.index) != 0 && claimsAgree(hopClaims(entry, frame.node, c, status));
        }
        if (model_.matrix.canConnectDirectly(at, node.index) == 0 || model_.matrix.isNotVisited(node.index) == 0)
            return false;
        if (node.data == nullptr) model_.channels.getSwitchChannelDataRef(node.name, status);  // not a channel
        return node.data != nullptr;
    }

    // One call of the recursive search on candidate c, up to its loop over the candidates.
    void enter(u32 at, u32 c, u64 entry, u32 bound, tStatus2& status) noexcept
    {
        // Entered from one of its inputs, a MUX common channel may not go on to another.
        const bool fromInput = isInputOf(c, nodes_[at].index);
        if (!withinBound(distance(c, fromInput ? 1 : 0), bound)) return;
        const bool toInput = !fromInput && isInputOf(at, nodes_[c].index);
        const u32 blockedInputs = fromInput ? nodes_[c].inputs : toInput ? nodes_[at].inputs : 0;
        if (!spend(kEnterCost + kInputCost * blockedInputs)) return;
        model_.matrix.setVisited(nodes_[c].index);
        tBlocked blocked = kNone;
        if (fromInput) {
            blocked = kOwnInputs;
            model_.muxList.reserveMUXInputChannels(nameOf(c), model_.matrix, status);
        } else if (toInput) {
            blocked = kParentInputs;
            model_.muxList.reserveMUXInputChannels(nameOf(at), model_.matrix, status);
        }
        const u32 claimedBefore = static_cast<u32>(path_claims_.size());
        claimOnPath(hopClaims(entry, at, c, status), status);
        if (!frames_.pushBack({c, 0, 0, endOfNeighbours(c), endOfNeighbours(c), blocked, false, claimedBefore})) {
            setOutOfMemory(status);
            undo(c, at, blocked, claimedBefore, status);
            return;
        }
        tFrame& level = frames_.back();
        if (status.isFatal()) return;
        if (model_.matrix.canConnectDirectly(nodes_[c].index, target_) != 0) {
            if (kind_ == tKind::kAny) {
                level.found = true;
                return;
            }
            // A direct hop whose lines are taken, or that joins a MUX common channel to a second
            // input, ends this branch; it is not routed round.
            if (joinsSecondInputAtTarget(c) || !linesFree(toTarget_[c], c, to_, status)) return;
            if (!claimsAgree(claimsOfHop(c, to_, status)) || status.isFatal()) return;
            path_.clear();
            for (const tFrame& f : frames_) path_.pushBack(f.node);
            if (failedToGrow(path_, status)) return;
            level.found = true;
            return;
        }
        if (bound == 1) {
            cut_ = true;
            return;
        }
        level.nextBound = bound - 1;
        level.next = firstNeighbour(c);
    }

    // Returns from the innermost level to the one above, as the recursive call does.
    void leave(tStatus2& status) noexcept
    {
        const tFrame done = frames_.back();
        frames_.popBack();
        if (frames_.empty()) {
            found_ = done.found;
            best_ = done.best;
            return;
        }
        tFrame& parent = frames_.back();
        undo(done.node, parent.node, done.blocked, done.claimedBefore, status);
        if (!done.found || status.isFatal()) return;
        parent.found = true;
        if (kind_ == tKind::kAny) {
            stop_ = true;
            return;
        }
        // From now on only a strictly shorter route counts; after a direct hop nothing is shorter.
        parent.best = done.best + 1;
        parent.nextBound = done.best;
        if (done.best == 0) parent.next = parent.end;
    }

    // Takes back what entering a level set: its visited mark and the MUX it blocked.
    void undo(u32 node, u32 parent, tBlocked blocked, u32 claimedBefore, tStatus2& status) noexcept
    {
        path_claims_.erase(claimedBefore, path_claims_.size());
        if (blocked == kOwnInputs)
            model_.muxList.unreserveMUXInputChannels(nameOf(node), model_.matrix, status);
        else if (blocked == kParentInputs)
            model_.muxList.unreserveMUXInputChannels(nameOf(parent), model_.matrix, status);
        model_.matrix.clearVisited(nodes_[node].index);
    }

    u32 handOut(u32& length, tRoute& route, tStatus2& status) noexcept
    {
        if (kind_ == tKind::kAny) return 1;
        tRoute found;
        if (!found.reserve(path_.size() + 1)) {
            setOutOfMemory(status);
            return 0;
        }
        found.emplaceBack(from_);
        for (u64 i = 1; i < path_.size(); ++i) found.emplaceBack(nameOf(path_[i]));
        found.emplaceBack(to_);
        if (failedToGrow(found, status)) return 0;
        route = std::move(found);
        length = best_ + 1;
        return 1;
    }

    tKind kind_;
    tNameView from_;
    tNameView to_;
    tPathModel& model_;
    const tConnectionStateMatrix::tPairBytes& pairs_ = model_.matrix.getPairBytes();
    i64 target_;  // the target's matrix index
    u32 targetNode_ = kNoNode;
    nQVVEK100::tVector<tNode> nodes_;
    nQVVEK100::tVector<u64> firstNeighbour_;  // of each node in neighbours_, and the end
    nQVVEK100::tVector<u32> neighbours_;
    nQVVEK100::tVector<u8> hopLines_;  // tLines of the hop to each neighbour entry
    nQVVEK100::tVector<u8> toTarget_;  // tLines of each node's hop to the target
    nQVVEK100::tVector<u32> distance_;  // two states per node: entered from an input of its MUX or not
    nQVVEK100::tVector<u32> apart_;  // the distances without one MUX common channel
    nQVVEK100::tVector<u32> floor_;  // of each MUX common channel entered from an input
    nQVVEK100::tVector<u32> queue_;
    nQVVEK100::tVector<u64> later_;  // a heap of states that lead on from their floors: floor, then state
    nQVVEK100::tVector<tFrame> frames_;
    nQVVEK100::tVector<u32> path_;  // the levels of the last route found
    nQVVEK100::tVector<tClaim> claims_;  // the lines of the hops looked at, each hop's together
    nQVVEK100::tVector<tHopClaims> hopClaims_;  // of each neighbour entry, in claims_
    nQVVEK100::tVector<tClaim> path_claims_;  // what the hops of the route so far claim
    u64 workAtStart_;
    u64 work_;
    bool exhausted_ = false;
    bool deadEnds_ = false;
    bool cut_ = false;
    bool stop_ = false;
    bool found_ = false;
    u32 best_ = 0;
};

u32 tPathManager::findShortestRoute(
    const tEnds& ends, u32 bound, u32& length, tRoute& route, tPathModel& model, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    const tNameView from = ends.first;
    const tNameView to = ends.last;
    if (model.matrix.canConnectDirectly(ends.firstIndex, ends.lastIndex) != 0) {
        // A direct hop needs no search, and one whose lines are taken is not routed round.
        if (areAnalogBusLinesFree(from, to, model, status) == 0) return 0;
        tRoute direct;
        direct.emplaceBack(from);
        direct.emplaceBack(to);
        if (failedToGrow(direct, status)) return 0;
        route = std::move(direct);
        length = 1;
        return 1;
    }
    if (bound == 1) return 0;
    tRouteSearch search(tRouteSearch::tKind::kShortestFree, from, to, model);
    return search.run(bound, length, route, status);
}

u32 tPathManager::isRoutePossible(tNameView from, tNameView to, u32 bound, tPathModel& model, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    if (model.matrix.canConnectDirectly(from, to) != 0) return 1;
    if (bound == 1) return 0;
    // The bound of the recursive test only ever ruled out all but the direct hop.
    tRouteSearch search(tRouteSearch::tKind::kAny, from, to, model);
    u32 length = 0;
    tRoute unused;
    return search.run(0, length, unused, status);
}

// Follows the routed-from marks from `from`: the channels directly connected to a channel and
// routed from it, in map order, depth first, until one is directly connected to `to`. Each channel
// is routed from one channel only, so the marks form a tree unless a loaded stream made them loop.
void tPathManager::findExistingRoute(const tEnds& ends, tRoute& route, tPathModel& model, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    const tNameView from = ends.first;
    const tNameView to = ends.last;
    route.clear();
    if (model.matrix.areDirectlyConnected(ends.firstIndex, ends.lastIndex) != 0) {
        route.emplaceBack(from);
        route.emplaceBack(to);
        if (failedToGrow(route, status)) route.clear();
        return;
    }
    struct tChannel {
        tNameView name;
        tNameView routedFrom;
        bool entered;
    };
    const tNameHashMap<tSwitchChannelData>& map = model.channels.getMapRef().map();
    nQVVEK100::tVector<tChannel> channels;
    nQVVEK100::tVector<u32> levels;  // the channel of each level below the start
    nQVVEK100::tVector<u32> next;  // the next channel that each level looks at, the start's first
    if (!channels.reserve(map.size()) || !levels.reserve(map.size()) || !next.reserve(map.size() + 1))
        return setOutOfMemory(status);
    for (auto& entry : map)
        channels.pushBack({entry.name().str(), entry.value().routedFrom.str(), sameName(entry.name(), from)});
    const u64 count = channels.size();
    next.pushBack(0);
    while (!next.empty()) {
        if (next.back() == count) {
            next.popBack();
            if (!levels.empty()) levels.popBack();
            continue;
        }
        const u32 c = next.back()++;
        const tNameView at = levels.empty() ? from : channels[levels.back()].name;
        if (!sameName(channels[c].routedFrom, at) || model.matrix.areDirectlyConnected(at, channels[c].name) == 0)
            continue;
        // Marks that lead back to a channel already on the way would keep the walk going for ever.
        if (channels[c].entered) return setError(status, kStatusInvalidArgument);
        channels[c].entered = true;
        levels.pushBack(c);
        next.pushBack(0);
        if (model.matrix.areDirectlyConnected(channels[c].name, to) == 0) continue;
        tRoute found;
        if (!found.reserve(levels.size() + 2)) return setOutOfMemory(status);
        found.emplaceBack(from);
        for (u32 level : levels) found.emplaceBack(channels[level].name);
        found.emplaceBack(to);
        if (!failedToGrow(found, status)) route = std::move(found);
        return;
    }
}

}  // namespace nQVKOR100
