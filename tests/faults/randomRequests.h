// Seeded random requests to a configured switch driver, sent through its control requests as the
// user-mode half sends them, with the rules checked after each one:
// - the module's relays are the driver's relay state, unless the driver asks for a reset (its
//   failed-command flag, which makes the next request fail with -200674);
// - no MUX has two of its inputs joined;
// - a refused request moves no relay and leaves the driver's model (matrix, channels, paths, relay
//   state) as it was.
// The requests: connects and disconnects by channel and along given paths, two connects in one
// list, relay actions by name, disconnecting everything at once, resets and drive-limit changes,
// with refusals among them (busy and routing channels, MUX and source conflicts, unknown names,
// relays past the drive limit, beyond the power budget or beyond what the module can drive).
//
//     tDevice device = deviceFor({});
//     ... configure a driver with device.topology ...
//     tRandomRun run("CA2", device, seed);
//     bool kept = run.run(300, requests, [&](u32 relay) { return module.isClosed(relay); });
//
// With trouble on, the module is now and then busy, or does not answer at all, for a stretch of
// accesses that starts a few accesses into a request; the stretch ends with the request. Such a
// request may fail with any code, but the rules above still hold once the driver has put right
// what it says it must. Only a word that an absent module swallowed, with nothing after it that
// could see the module gone, is beyond the driver: the run resets then.
#pragma once

#include "host/models/iRegisterSide.h"
#include "host/requests/tDriverRequests.h"
#include "host/topology/tTopology.h"

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace nQVTest::nRandomRequests {

// What the device is made of besides the parts that every device has.
struct tLayout {
    bool small = false;  // eight relays
    u32 undrivable = 0;  // the number of a relay that the module cannot drive (0: none)
    bool a2SelectRelays = false;  // the A2 multiplexer's three select relays of bank 7
    nQVHost::tRelayStateKind kind = nQVHost::tRelayStateKind::kRegisterBased;
    u32 bulk = 0;  // further single relays, which requests close many at a time
    // The relay drive limit overrides that requests set: two or three relays, none, the module's own.
    std::vector<i32> driveLimits = {2, 3, -1, -2, -2};
};

struct tMUX {
    nQVHost::tText common;
    std::vector<nQVHost::tText> inputs;
    std::vector<nQVHost::tText> relays;  // the relay of each input
};

// The device the requests run on, and the names they are drawn from:
// - a matrix of rows r0, r1 and columns c0 to c2 (c1 when small), whose last column is reserved for
//   routing, so that the two rows are connected through it; r0 is a source;
// - a MUX com over inputs ch0 to ch3 (ch0 to ch2 when small);
// - unless small, a MUX bus over b0 to b2 whose common is reserved for routing and joined to c0
//   (relay kbus), so that routes from its inputs to c0 pass it, and never from one input to
//   another; b0 is a source, which conflicts with r0;
// - single relays k0 (com0 to no0) and, unless small, k1, then the bulk relays;
// - the undrivable relay kfar, joining r1 to far.
// Relays are numbered from 0 in that order.
struct tDevice {
    tLayout layout;
    nQVHost::tTopology topology;
    std::vector<nQVHost::tText> channels;  // by index
    std::vector<nQVHost::tText> endpoints;  // the channels not reserved for routing
    std::vector<std::vector<nQVHost::tText>> neighbourhoods;  // channels among which routes exist
    std::vector<nQVHost::tText> relays;
    std::vector<u32> numbers;
    std::vector<nQVHost::tText> looseRelays;  // relays that raw relay actions move: none of a MUX
    std::vector<nQVHost::tText> bulkRelays;
    std::vector<tMUX> muxes;
};

tDevice deviceFor(const tLayout& layout);

class tRandomRun {
public:
    // Whether the module holds a relay closed, by its number.
    using tModuleRelay = std::function<bool(u32 relay)>;

    tRandomRun(std::string name, const tDevice& device, u32 seed);

    // Runs the requests, letting the module settle after each; false after the first broken rule.
    bool run(u32 requests, nQVHost::tDriverRequests& driver, const tModuleRelay& closed);
    // Troubles the module's registers from now on (see above).
    void troubleOn(nQVHost::tLoggedRegisters& module) { trouble_ = &module; }
    // How many requests were done, refused (by code) and answered by asking for a reset.
    const std::map<std::string, u32>& answered() const { return answered_; }

private:
    // A stretch of trouble in one request.
    struct tStretch {
        bool armed = false;
        u64 from = 0;
        u64 lostWrites = 0;  // of the module before the request
        bool reached = false;  // the request made the access the stretch starts at
        bool lost = false;  // writes went to a module that did not answer
    };
    struct tSnapshot {
        std::vector<bool> module;
        std::vector<u32> driver;
        std::vector<u8> switchState;
    };

    std::string where(const std::string& what) const;
    u32 pick(u64 n);
    bool chance(u32 percent) { return pick(100) < percent; }
    nQVHost::tText channel();
    std::pair<nQVHost::tText, nQVHost::tText> pair(const std::vector<std::vector<nQVHost::tText>>& paths);
    nQVHost::tText looseRelay();
    std::vector<std::vector<nQVHost::tText>> establishedPaths();
    std::string send(nQVTESK100::tStatus2& status);
    tSnapshot snapshot();
    tStretch armTrouble();
    void endTrouble(tStretch& stretch);
    bool checkAfter(const std::string& what, i32 code, const tSnapshot& before, const tStretch& stretch);

    std::string name_;
    const tDevice& device_;
    const tLayout& layout_;
    u32 seed_;
    std::mt19937 random_;
    u32 request_ = 0;
    nQVHost::tDriverRequests* driver_ = nullptr;
    const tModuleRelay* closed_ = nullptr;
    nQVHost::tLoggedRegisters* trouble_ = nullptr;
    std::map<std::string, u32> answered_;
};

}  // namespace nQVTest::nRandomRequests
