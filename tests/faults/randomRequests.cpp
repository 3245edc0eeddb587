#include "tests/faults/randomRequests.h"

#include "host/topology/tSwitchStateImage.h"
#include "platform/vek/timeControl.h"
#include "status/codes.h"
#include "switchDriver/controlCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace nQVTest::nRandomRequests {
namespace {

using nQVHost::tRelayRequest;
using nQVHost::tTerminalRequest;
using nQVHost::tText;
using nQVTESK100::tStatus2;
using namespace nQVKOR100;
namespace nType = nQVHost::nActionType;

// The codes by which a request is refused; any other error breaks the run.
const std::set<i32> kRefusals = {kStatusAlreadyConnected, kStatusNoFreeRoute, kStatusChannelUnknown,
    kStatusNotConnected, kStatusPathRevisits, kStatusHopConnected, kStatusHopImpossible, kStatusHopNotRouting,
    kStatusSameChannel, kStatusSourceConflict, kStatusEndpointRouting, kStatusPathNotEstablished, kStatusChannelInUse,
    kStatusRelayUnknown, kStatusDriveLimitExceeded, kStatusDriveLimitOverrideTooLow, kStatusCardCheckValues,
    kStatusCardCheckOwner, kStatusInvalidArgument};

// The model in a switch-state stream: its image with every map in key order, without the relay
// actions that the direct connections cache when they are first asked for, and with the paths in
// order (a disconnect that is taken back records its path again, last, and a direct one from the
// end that the disconnect named).
nQVHost::tSwitchStateImage modelOf(const std::vector<u8>& stream)
{
    nQVHost::tSwitchStateImage image = nQVHost::normalized(nQVHost::decode(stream));
    for (auto& connection : image.directConnections) {
        connection.connectActions.clear();
        connection.disconnectActions.clear();
    }
    // The texts follow from the paths.
    image.matrix.pathTexts.clear();
    for (auto& path : image.matrix.paths)
        if (path.size() == 2) std::sort(path.begin(), path.end());
    std::sort(image.matrix.paths.begin(), image.matrix.paths.end());
    return image;
}

// What differs between the models of two switch-state streams: the parts, and each pair byte of
// the matrix that changed; empty when nothing does.
std::string differences(const std::vector<u8>& before, const std::vector<u8>& after)
{
    nQVHost::tSwitchStateImage a = modelOf(before), b = modelOf(after);
    if (a == b) return {};
    std::ostringstream out;
    if (a.relayState != b.relayState) out << " relay state;";
    if (a.channels != b.channels) out << " channels;";
    if (a.matrix.paths != b.matrix.paths) {
        out << " paths";
        for (const auto* image : {&a, &b}) {
            out << (image == &a ? " from" : " to");
            for (const auto& path : image->matrix.paths) {
                out << " [";
                for (u32 index : path) out << " " << nQVHost::narrow(image->matrix.names.at(index));
                out << " ]";
            }
        }
        out << ";";
    }
    for (u32 i = 0; i < a.matrix.rows && a.matrix.rows == b.matrix.rows; ++i)
        for (u32 j = i; j < a.matrix.rows; ++j)
            if (a.matrix.pairByte(i, j) != b.matrix.pairByte(i, j))
                out << " pair " << nQVHost::narrow(a.matrix.names.at(i)) << "-" << nQVHost::narrow(a.matrix.names.at(j))
                    << " " << u32{a.matrix.pairByte(i, j)} << " to " << u32{b.matrix.pairByte(i, j)} << ";";
    std::string text = out.str();
    return text.empty() ? " elsewhere" : text;
}

}  // namespace

tDevice deviceFor(const tLayout& layout)
{
    tDevice device;
    device.layout = layout;
    nQVHost::tTopology& t = device.topology = nQVHost::tTopology(layout.kind);
    t.topologyName(u"random");
    nQVHost::tMatrixNames m = t.matrix({.rows = 2, .columns = layout.small ? 2u : 3u});
    t.reserveForRouting({m.columns.back()});
    t.channel(u"r0").sourceChannel();
    std::vector<tText>& matrix = device.neighbourhoods.emplace_back(m.rows);
    matrix.insert(matrix.end(), m.columns.begin(), m.columns.end());
    for (const auto& crosspoints : m.relays)
        device.looseRelays.insert(device.looseRelays.end(), crosspoints.begin(), crosspoints.end());

    nQVHost::tMultiplexerNames com = t.multiplexer({.inputs = layout.small ? 3u : 4u});
    device.muxes.push_back({com.common, com.inputs, com.relays});
    device.neighbourhoods.push_back(com.inputs);
    device.neighbourhoods.back().push_back(com.common);
    if (!layout.small) {
        nQVHost::tMultiplexerNames bus = t.multiplexer({.common = u"bus", .inputs = 3, .inputPrefix = u"b"});
        device.muxes.push_back({bus.common, bus.inputs, bus.relays});
        t.reserveForRouting({bus.common});
        t.channel(u"b0").sourceChannel();
        t.relay(u"kbus", t.nextRelayNumber());
        t.connection(u"bus", u"c0").relays(u"kbus");
        device.looseRelays.push_back(u"kbus");
        device.neighbourhoods.push_back(bus.inputs);
        device.neighbourhoods.back().push_back(u"c0");
    }
    nQVHost::tIndependentNames single = t.independentRelays({.relays = layout.small ? 1u : 2u});
    for (size_t i = 0; i < single.relays.size(); ++i)
        device.neighbourhoods.push_back({single.commons[i], single.contacts[i]});
    device.looseRelays.insert(device.looseRelays.end(), single.relays.begin(), single.relays.end());
    device.bulkRelays =
        t.independentRelays(
             {.relays = layout.bulk, .relayPrefix = u"kbulk", .commonPrefix = u"bulk", .contactPrefix = u"out"})
            .relays;
    if (layout.undrivable != 0) {
        t.relay(u"kfar", layout.undrivable);
        t.channel(u"far");
        t.connection(u"r1", u"far").relays(u"kfar");
        device.looseRelays.push_back(u"kfar");
        device.neighbourhoods.push_back({u"r1", u"far"});
    }
    if (layout.a2SelectRelays) {
        t.relay(u"cjtemp", 56);
        t.relay(u"1wire", 57);
        t.relay(u"hlselect", 58);
    }
    t.timing().closeSettling = 300;
    t.nonLatchingSwitch(1);
    t.hardwareStateValid(1);

    device.channels = t.channelsByIndex();
    nQVHost::tSwitchStateImage image = t.image();
    for (const nQVHost::tChannelImage& channel : image.channels)
        if (channel.usage != nQVHost::kReservedForRouting) device.endpoints.push_back(channel.name);
    for (const auto& relay : image.relays) {
        device.relays.push_back(relay.name);
        device.numbers.push_back(relay.number);
    }
    return device;
}

tRandomRun::tRandomRun(std::string name, const tDevice& device, u32 seed)
    : name_(std::move(name)), device_(device), layout_(device.layout), seed_(seed), random_(seed)
{
}

bool tRandomRun::run(u32 requests, nQVHost::tDriverRequests& driver, const tModuleRelay& closed)
{
    driver_ = &driver;
    closed_ = &closed;
    for (request_ = 0; request_ < requests; ++request_) {
        tSnapshot before = snapshot();
        if (::testing::Test::HasFailure()) return false;
        tStatus2 status;
        tStretch stretch = armTrouble();
        std::string what = send(status);
        endTrouble(stretch);
        // A CA3 works through its queue meanwhile; every module settles.
        nQVVEK100::nTest::advanceVirtualClock(10'000'000);
        i32 code = status.getCode();
        if (code < 0 && !stretch.reached && code != kStatusPreviousCommandFailed && kRefusals.count(code) == 0) {
            ADD_FAILURE() << where(what) << ": unexpected " << code;
            return false;
        }
        ++answered_[(code < 0 ? "refused " + std::to_string(code) : "done") + (stretch.reached ? " in trouble" : "")];
        if (!checkAfter(what, code, before, stretch)) return false;
    }
    return true;
}

std::string tRandomRun::where(const std::string& what) const
{
    std::ostringstream out;
    out << name_ << ", seed " << seed_ << ", request " << request_ << " (" << what << ")";
    return out.str();
}

u32 tRandomRun::pick(u64 n) { return std::uniform_int_distribution<u32>(0, static_cast<u32>(n - 1))(random_); }

// Mostly an end of a connection; now and then a routing channel, or a name that is none.
tText tRandomRun::channel()
{
    if (chance(4)) return u"nowhere";
    if (chance(8)) return device_.channels[pick(device_.channels.size())];
    return device_.endpoints[pick(device_.endpoints.size())];
}

// Mostly two channels among which routes exist; now and then the ends of an established path, or a
// MUX common and one of its inputs.
std::pair<tText, tText> tRandomRun::pair(const std::vector<std::vector<tText>>& paths)
{
    if (!paths.empty() && chance(15)) {
        const auto& path = paths[pick(paths.size())];
        return chance(50) ? std::pair(path.front(), path.back()) : std::pair(path.back(), path.front());
    }
    if (chance(15)) {
        const tMUX& mux = device_.muxes[pick(device_.muxes.size())];
        return {mux.common, mux.inputs[pick(mux.inputs.size())]};
    }
    if (chance(70)) {
        const auto& near = device_.neighbourhoods[pick(device_.neighbourhoods.size())];
        return {near[pick(near.size())], near[pick(near.size())]};
    }
    return {channel(), channel()};
}

tText tRandomRun::looseRelay()
{
    return chance(5) ? tText(u"knothing") : device_.looseRelays[pick(device_.looseRelays.size())];
}

std::vector<std::vector<tText>> tRandomRun::establishedPaths()
{
    tStatus2 status;
    std::vector<std::vector<tText>> paths;
    for (const auto& indices : driver_->topologyAndPaths(0, status).paths) {
        std::vector<tText>& path = paths.emplace_back();
        for (u32 index : indices) path.push_back(device_.channels.at(index));
    }
    return paths;
}

// Sends one request; returns what it was.
std::string tRandomRun::send(tStatus2& status)
{
    auto paths = establishedPaths();
    // How often each kind of request comes, in the order of the cases below: connects most, so
    // that routes pile up between the resets and disconnects of everything.
    std::discrete_distribution<u32> kinds({10, 4, 2, 2, 4, 4, 1, 1, 2});
    switch (kinds(random_)) {
    case 0: {
        auto [a, b] = pair(paths);
        driver_->connect(a, b, status);
        return "connect " + nQVHost::narrow(a) + " " + nQVHost::narrow(b);
    }
    case 1: {
        auto [a, b] = pair(paths.empty() || chance(30) ? std::vector<std::vector<tText>>{} : paths);
        if (!paths.empty() && chance(70)) std::tie(a, b) = pair({paths[pick(paths.size())]});
        driver_->disconnect(a, b, status);
        return "disconnect " + nQVHost::narrow(a) + " " + nQVHost::narrow(b);
    }
    case 2: {
        // A route that find-path offers, now and then reversed or cut short; else any channels.
        auto [a, b] = pair(paths);
        tStatus2 asked;
        auto answer = driver_->findPath(a, b, asked);
        std::vector<tText> path;
        if (asked.isNotFatal() && !answer.actions.empty() && answer.actions[0].type == nType::kConnectPath)
            path = answer.actions[0].path;
        if (path.empty() || chance(20))
            for (u32 n = 2 + pick(3); n > 0; --n) path.push_back(channel());
        if (chance(20)) std::reverse(path.begin(), path.end());
        if (path.size() > 2 && chance(10)) path.pop_back();
        driver_->execute({{.type = nType::kConnectPath, .first = {}, .second = {}, .path = path}}, status);
        return "connect along a path";
    }
    case 3: {
        std::vector<tText> path;
        if (!paths.empty()) path = paths[pick(paths.size())];
        if (path.empty() || chance(15))
            for (u32 n = 2 + pick(2); n > 0; --n) path.push_back(channel());
        if (chance(40)) std::reverse(path.begin(), path.end());
        driver_->execute({{.type = nType::kDisconnectPath, .first = {}, .second = {}, .path = path}}, status);
        return "disconnect along a path";
    }
    case 4: {
        std::vector<tRelayRequest> actions;
        for (u32 n = 1 + pick(3); n > 0; --n)
            actions.push_back({.type = chance(60) ? nType::kCloseRelay : nType::kOpenRelay, .relay = looseRelay()});
        // Many at once, which a power budget may refuse: a run of the bulk relays closed or opened.
        const std::vector<tText>& bulk = device_.bulkRelays;
        if (!bulk.empty() && chance(50)) {
            u32 type = chance(70) ? nType::kCloseRelay : nType::kOpenRelay;
            for (u32 n = pick(bulk.size()), end = n + 16 + pick(bulk.size() - 16); n < end; ++n)
                actions.push_back({.type = type, .relay = bulk[n % bulk.size()]});
        }
        driver_->executeRelayActions(actions, status);
        return "relay actions";
    }
    case 5: {
        // When the second connect is refused, the first is taken back.
        auto [a, b] = pair(paths);
        auto [c, d] = pair(paths);
        driver_->execute(
            {{.type = nType::kConnect, .first = a, .second = b}, {.type = nType::kConnect, .first = c, .second = d}},
            status);
        return "two connects";
    }
    case 6: {
        std::vector<tTerminalRequest> all;
        for (const auto& path : paths)
            all.push_back({.type = nType::kDisconnect, .first = path.front(), .second = path.back()});
        driver_->execute(all, status);
        return "disconnect all";
    }
    case 7: {
        driver_->resetSwitch(status);
        return "reset";
    }
    default: {
        i32 limit = layout_.driveLimits[pick(layout_.driveLimits.size())];
        driver_->setI32(kControlSetRelayDriveLimitOverride, limit, status);
        return "drive limit " + std::to_string(limit);
    }
    }
}

tRandomRun::tSnapshot tRandomRun::snapshot()
{
    tSnapshot now;
    for (u32 number : device_.numbers) now.module.push_back((*closed_)(number));
    tStatus2 status;
    for (const auto& position : driver_->relayStates(device_.relays, status)) now.driver.push_back(position.position);
    now.switchState = driver_->switchState(status);
    EXPECT_EQ(status.getCode(), 0) << where("the relay state and the switch state");
    return now;
}

// Four requests in ten; busy or absent alike, for a stretch that a wait outlasts or not.
tRandomRun::tStretch tRandomRun::armTrouble()
{
    tStretch stretch;
    if (trouble_ == nullptr || !chance(40)) return stretch;
    stretch.armed = true;
    stretch.from = trouble_->accesses() + 1 + pick(4);
    stretch.lostWrites = trouble_->lostWrites();
    u64 length = chance(50) ? 1 + pick(20) : 1 + pick(2000);
    trouble_->faultsForAccesses(stretch.from, length,
        chance(50) ? nQVHost::tFaults{.staysBusy = true} : nQVHost::tFaults{.readsAllOnes = true});
    return stretch;
}

void tRandomRun::endTrouble(tStretch& stretch)
{
    if (!stretch.armed) return;
    stretch.reached = trouble_->accesses() >= stretch.from;
    stretch.lost = trouble_->lostWrites() != stretch.lostWrites;
    trouble_->faultsFromAccess(0, {});
    trouble_->faults = {};
}

bool tRandomRun::checkAfter(const std::string& what, i32 code, const tSnapshot& before, const tStretch& stretch)
{
    tStatus2 status;
    driver_->topologyAndPaths(0, status);
    bool asked = status.getCode() == kStatusPreviousCommandFailed;
    if (!asked && stretch.lost && (code == 0 || code == kStatusTimeout)) {
        // Nothing looked at the module after the words it swallowed, or only a settle wait did,
        // which a timeout spares; unless the driver no longer knows the hardware state, it cannot
        // know. The user resets.
        tStatus2 look;
        if (nQVHost::decode(driver_->switchState(look)).hardwareStateValid != 0) {
            ++answered_["swallowed unseen"];
            tStatus2 reset;
            driver_->resetSwitch(reset);
            nQVVEK100::nTest::advanceVirtualClock(10'000'000);
            EXPECT_EQ(reset.getCode(), 0) << where(what) << ": the reset after swallowed words";
        }
    }
    if (asked) {
        // The driver asks for a reset; until then its relay state need not be the module's.
        ++answered_["reset asked"];
        tStatus2 reset;
        driver_->resetSwitch(reset);
        nQVVEK100::nTest::advanceVirtualClock(10'000'000);
        EXPECT_EQ(reset.getCode(), 0) << where(what) << ": the reset asked for";
    }
    tSnapshot after = snapshot();
    for (size_t i = 0; i < device_.relays.size(); ++i) {
        u32 expected = after.module.at(i) ? nQVHost::kRelayClosed : nQVHost::kRelayOpen;
        EXPECT_EQ(after.driver.at(i), expected) << where(what) << ": relay " << nQVHost::narrow(device_.relays[i]);
    }
    for (const tMUX& mux : device_.muxes) {
        u32 joined = 0;
        for (const tText& relay : mux.relays) {
            size_t i = std::find(device_.relays.begin(), device_.relays.end(), relay) - device_.relays.begin();
            joined += after.module.at(i) ? 1 : 0;
        }
        EXPECT_LE(joined, 1u) << where(what) << ": inputs of " << nQVHost::narrow(mux.common) << " joined";
    }
    if (code < 0 && !stretch.reached) {
        EXPECT_EQ(after.module, before.module) << where(what) << ": a refusal (" << code << ") moved relays";
        EXPECT_EQ(after.driver, before.driver) << where(what) << ": a refusal (" << code << ") changed the relay state";
        EXPECT_EQ(differences(before.switchState, after.switchState), "")
            << where(what) << ": a refusal (" << code << ") changed the switch state";
    }
    return !::testing::Test::HasFailure();
}

}  // namespace nQVTest::nRandomRequests
