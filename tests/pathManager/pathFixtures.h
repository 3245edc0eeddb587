// What the path-manager tests share: request lists written as the caller writes them, a
// reservation that records its calls and answers conflicts as told, a device loaded from a topology,
// and readers for relay actions, routes and report items.
#pragma once

#include "host/topology/tTopology.h"
#include "pathManager/tPathManager.h"
#include "status/tIntrinsicTypeReportable.h"
#include "tests/support/switchStates.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace nQVTest {

using nQVHost::tText;
using nQVKOR100::tAction;
using nQVKOR100::tTerminalAction;
using nQVKOR100::tTerminalActions;
using tRouteText = std::vector<tText>;

// The parts one after the other.
inline tText joined(std::initializer_list<std::u16string_view> parts)
{
    tText text;
    for (std::u16string_view part : parts) text.append(part);
    return text;
}

// Declares the channels and reserves them for routing.
inline void routing(nQVHost::tTopology& device, std::initializer_list<std::u16string_view> channels)
{
    for (std::u16string_view channel : channels) device.channel(channel).reservedForRouting();
}

// A relay of its own for the hop a-b: "k" + a + b.
inline void hop(nQVHost::tTopology& device, std::u16string_view a, std::u16string_view b, std::vector<u32> lines = {})
{
    const tText relay = joined({u"k", a, b});
    device.relay(relay, device.nextRelayNumber()).lines(std::move(lines));
    device.connection(a, b).relays(relay);
}

inline tTerminalAction request(u32 type, std::u16string_view first, std::u16string_view second,
    const tRouteText& path = {}, u32 trigger = 111, u32 time = 0)
{
    tTerminalAction action;
    action.type = type;
    action.trigger = trigger;
    action.time = time;
    action.first.assign(first);
    action.second.assign(second);
    for (const tText& channel : path) action.path.emplaceBack(channel);
    return action;
}
inline tTerminalAction connect(std::u16string_view a, std::u16string_view b)
{
    return request(tAction::kConnect, a, b);
}
inline tTerminalAction disconnect(std::u16string_view a, std::u16string_view b)
{
    return request(tAction::kDisconnect, a, b);
}
inline tTerminalAction connectPath(const tRouteText& path) { return request(tAction::kConnectPath, u"", u"", path); }
inline tTerminalAction disconnectPath(const tRouteText& path)
{
    return request(tAction::kDisconnectPath, u"", u"", path);
}

inline tTerminalActions requests(std::initializer_list<tTerminalAction> list)
{
    tTerminalActions actions;
    for (const tTerminalAction& action : list) actions.pushBack(action);
    return actions;
}

inline tRouteText routeOf(const nQVKOR100::tRoute& route)
{
    tRouteText text;
    for (const auto& channel : route) text.emplace_back(channel.str());
    return text;
}

// Relay actions as "close k1", "open k2", or "type 3" for the timing steps.
inline std::vector<std::string> relayActionsOf(const nQVKOR100::tRelayActions& actions)
{
    std::vector<std::string> text;
    for (const auto& action : actions) {
        std::string relay = nQVHost::narrow(tText(action.relay.str()));
        if (action.type == tAction::kOpenRelay)
            text.push_back("open " + relay);
        else if (action.type == tAction::kCloseRelay)
            text.push_back("close " + relay);
        else
            text.push_back("type " + std::to_string(action.type) + relay);
    }
    return text;
}

// The analog-bus reservation of a carrier card, as far as the path manager sees it: it logs every
// call, holds the lines it reserved, answers conflicts from a table and can be told to fail.
class tWatchedReservation final : public nQVKOR100::iAnalogBusReservation {
public:
    using tMode = nQVKOR100::tReservationMode;

    u32 isLockNeeded(nQVTESK100::tStatus2&) noexcept override
    {
        log.push_back("lock needed?");
        return lockNeeded;
    }
    void lock(nQVTESK100::tStatus2& status) noexcept override
    {
        log.push_back("lock");
        fail(lockError, status);
    }
    void unlock(nQVTESK100::tStatus2& status) noexcept override
    {
        log.push_back("unlock");
        fail(unlockError, status);
    }
    void reserveLine(u32 line, tMode mode, nQVTESK100::tStatus2& status) noexcept override
    {
        log.push_back("reserve " + std::to_string(line) + " mode " + std::to_string(static_cast<u32>(mode)));
        if (--reservesBeforeFailure == 0) return fail(-223100, status);
        ++held[line];
    }
    void unreserveLine(u32 line, nQVTESK100::tStatus2& status) noexcept override
    {
        log.push_back("unreserve " + std::to_string(line));
        if (--unreservesBeforeFailure == 0) return fail(-223100, status);
        if (held[line] > 0 && --held[line] == 0) held.erase(line);
    }
    u32 getLineConflict(u32 line, tMode mode, nQVTESK100::tStatus2&) noexcept override
    {
        log.push_back("conflict " + std::to_string(line) + " mode " + std::to_string(static_cast<u32>(mode)));
        auto answer = conflicts.find(line);
        return answer == conflicts.end() ? 0 : answer->second;
    }
    void releaseAllLines(nQVTESK100::tStatus2&) noexcept override { log.push_back("release all"); }

    u32 lockNeeded = 0;
    i32 lockError = 0;
    i32 unlockError = 0;
    i64 reservesBeforeFailure = -1;  // the n-th reserve fails
    i64 unreservesBeforeFailure = -1;
    std::map<u32, u32> conflicts;  // line -> answer
    std::map<u32, u32> held;  // line -> times reserved
    std::vector<std::string> log;

private:
    static void fail(i32 code, nQVTESK100::tStatus2& status)
    {
        if (code != 0) status.setCode(code, "test reservation", __FILE__, __LINE__);
    }
};

// A device loaded from a topology, with the lists of one call.
struct tDevice {
    explicit tDevice(const nQVHost::tTopology& topology) : state(loadSwitchState(topology, loadStatus))
    {
        EXPECT_EQ(loadStatus.getCode(), 0) << "loading the switch state";
    }

    void run(tTerminalActions& actions)
    {
        nQVKOR100::tPathManager::getRelayActions(actions, relayActions, *state, reservation, status);
    }
    void reverse(tTerminalActions& actions)
    {
        nQVKOR100::tPathManager::getReverseRelayActions(actions, relayActions, *state, reservation, status);
    }
    nQVMARL100::tPathCapability find(tTerminalActions& actions, nQVMARL100::tPathCapability start = {})
    {
        nQVMARL100::tPathCapability capability = start;
        nQVKOR100::tPathManager::findPath(actions, capability, *state, reservation, status);
        return capability;
    }
    // One request on its own; the rewritten request stays in `last`.
    void run(const tTerminalAction& action)
    {
        last = requests({action});
        run(last);
    }

    nQVHost::tSwitchStateImage content() const { return nQVHost::withoutCachedActions(contentOf(*state)); }
    nQVKOR100::tSwitchChannelData& channel(std::u16string_view name)
    {
        nQVTESK100::tStatus2 own;
        return state->getSwitchChannelsRef(own).getSwitchChannelDataRef(name, own);
    }
    // The channels in the order in which the route search takes its candidates.
    std::vector<tText> mapOrder()
    {
        nQVTESK100::tStatus2 own;
        std::vector<tText> names;
        for (auto& entry : state->getSwitchChannelsRef(own).getMapRef().map()) names.emplace_back(entry.name().str());
        return names;
    }
    // Of the given channels, the one that the search takes first.
    tText firstInMapOrder(std::initializer_list<std::u16string_view> channels)
    {
        for (const tText& name : mapOrder())
            for (std::u16string_view channel : channels)
                if (name == channel) return name;
        return {};
    }
    nQVKOR100::tConnectionStateMatrix& matrix()
    {
        nQVTESK100::tStatus2 own;
        return state->getConnectionStateMatrixRef(own);
    }

    nQVTESK100::tStatus2 loadStatus;
    tSwitchStatePtr state;
    tWatchedReservation reservation;
    nQVKOR100::tRelayActions relayActions;
    tTerminalActions last;
    nQVTESK100::tStatus2 status;
};

// The report items of a status: the texts of the first item of a usage, and every unsigned value
// under a usage.
inline std::vector<tText> reportedTexts(const nQVTESK100::tStatus2& status, u32 usage)
{
    const auto* description = status.getDescription();
    if (description == nullptr) return {};
    for (u64 i = 0; i < description->itemCount(); ++i) {
        if (description->usageAt(i) != usage) continue;
        auto* item = nQVULM100::brokerCast<nQVTESK100::tTextReportable>(&description->itemAt(i));
        if (item == nullptr) return {};
        std::vector<tText> texts;
        for (const auto& value : item->values()) texts.emplace_back(value.str());
        return texts;
    }
    return {};
}
inline std::vector<u32> reportedValues(const nQVTESK100::tStatus2& status, u32 usage)
{
    std::vector<u32> values;
    const auto* description = status.getDescription();
    if (description == nullptr) return values;
    for (u64 i = 0; i < description->itemCount(); ++i) {
        if (description->usageAt(i) != usage) continue;
        if (auto* item = nQVULM100::brokerCast<nQVTESK100::tUnsignedReportable>(&description->itemAt(i)))
            values.insert(values.end(), item->values().begin(), item->values().end());
    }
    return values;
}
inline u32 itemCount(const nQVTESK100::tStatus2& status, u32 usage)
{
    const auto* description = status.getDescription();
    u32 count = 0;
    if (description != nullptr)
        for (u64 i = 0; i < description->itemCount(); ++i) count += description->usageAt(i) == usage;
    return count;
}

}  // namespace nQVTest
