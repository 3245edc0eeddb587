// The path manager: the one place where routes through a device's switch topology are found. It
// checks connect and disconnect requests, finds the shortest free route, applies routes to the
// switch model and turns them into relay actions, and answers whether a route exists or could be
// made.
//
// It owns nothing and keeps nothing between calls. Every operation works on a switch state that the
// caller holds alone for the whole call, and on the caller's analog-bus reservation, whose lock (when
// it asks for one) is held from before the first request to after the last, undo included.
//
// A request that fails changes nothing: a route that fails part of the way is taken back, and the
// requests before a failing one are undone, the last first.
#pragma once

#include "connectionState/tSwitchState.h"
#include "interfaces/iAnalogBusReservation.h"
#include "parser/tAction.h"
#include "status/tStatus.h"

namespace nQVMARL100 {

// The answer of findPath.
enum tPathCapability : u32 {
    kPathAvailable = 10431,  // a free route was found
    kPathExists = 10432,  // the two channels are already connected
    kPathUnsupported = 10433,  // the same channel twice, or no route even if every routing channel were free
    kResourceInUse = 10434,  // a MUX conflict, or no free route at present
    kSourceConflict = 10435,  // the two channels carry different sources
    kChannelNotAvailable = 10436,  // one of the two is reserved for routing
};

}  // namespace nQVMARL100

namespace nQVKOR100 {

// The members of one switch state that path finding reads and changes, and the caller's reservation.
struct tPathModel {
    tConnectionStateMatrix& matrix;
    tMUXList& muxList;
    tSwitchChannels& channels;
    tRelayActionsForDirectConnection& directConnections;
    const tRelayNamesAndID& relayNames;
    iAnalogBusReservation& reservation;
    // The work that the route searches of the present request have done.
    u64 searchWork = 0;
};

class tPathManager {
public:
    // Where each request of a list found the route that it disconnected, so that taking the list
    // back puts each route again at its own place among the recorded paths.
    using tRecordedPositions = nQVVEK100::tVector<u64>;

    // Applies the requests in list order, appends their relay actions, and rewrites each connect and
    // disconnect as the explicit-path request of its route. On an error the requests already
    // applied are undone, the last first.
    static void getRelayActions(tTerminalActions& actions, tRelayActions& relayActions, tSwitchState& state,
        iAnalogBusReservation& reservation, tStatus2& status, tRecordedPositions* positions = nullptr) noexcept;
    // Judges each request's channel pair without changing a connection; rewrites the requests whose
    // route it found.
    static void findPath(tTerminalActions& actions, nQVMARL100::tPathCapability& capability, tSwitchState& state,
        iAnalogBusReservation& reservation, tStatus2& status) noexcept;
    // Applies the inverse of each request, the last first, and stops at the first error: the driver
    // takes a request list back when its relay closes would pass the drive limit. A connect taken
    // back gives back every line that it claimed, those of lazy relays included; given the
    // positions that getRelayActions told, each disconnected route goes back to its place.
    static void getReverseRelayActions(tTerminalActions& actions, tRelayActions& relayActions, tSwitchState& state,
        iAnalogBusReservation& reservation, tStatus2& status, const tRecordedPositions* positions = nullptr) noexcept;
    // Claims the analog-bus lines of every established route of the switch state, hop by hop as a
    // connect of it would: a route that a load or a reset brings in holds its lines until it is
    // disconnected. A hop whose lines are taken is refused as a connect whose route is blocked is,
    // and the call gives back every line that it claimed. The caller that holds the reservation's
    // lock already says so.
    enum class tLocking : u8 { kTake, kHeldByCaller };
    static void claimEstablishedRoutes(
        tSwitchState& state, iAnalogBusReservation& reservation, tLocking locking, tStatus2& status) noexcept;

private:
    friend class tRouteSearch;

    using tLines = nQVVEK100::tVector<u32>;

    // A request's two channels with their matrix indices, looked up once for the whole request.
    struct tEnds {
        tNameView first;
        tNameView last;
        i64 firstIndex;
        i64 lastIndex;
        tEnds reversed() const noexcept { return {last, first, lastIndex, firstIndex}; }
    };
    static tEnds endsOf(tNameView first, tNameView last, const tPathModel& model) noexcept;
    // The matrix index of a channel on the route between the ends: theirs, or looked up.
    static i64 indexOf(tNameView channel, const tEnds& ends, const tPathModel& model) noexcept;

    // Requests (requests.cpp). A disconnect tells the position at which its route was recorded,
    // and the connect that undoes it puts the route back there.
    static void applyRequest(tTerminalAction& action, bool inverse, u64& recordedAt, tPathModel& model,
        tRelayActions& relayActions, tStatus2& status) noexcept;
    static void connectChannels(
        tTerminalAction& action, tPathModel& model, tRelayActions& relayActions, tStatus2& status) noexcept;
    // A take-back gives back the lines that the route's connect claimed, not those of its disconnect.
    enum class tUndo : u8 { kNo, kTakeBack };
    static u64 disconnectChannels(
        tTerminalAction& action, tUndo undo, tPathModel& model, tRelayActions& relayActions, tStatus2& status) noexcept;
    static void connectExplicitPath(const tTerminalAction& action, u64 recordedAt, tPathModel& model,
        tRelayActions& relayActions, tStatus2& status) noexcept;
    static u64 disconnectExplicitPath(const tTerminalAction& action, tUndo undo, tPathModel& model,
        tRelayActions& relayActions, tStatus2& status) noexcept;
    // A channel's name with its record, which the caller has looked up already.
    struct tKnownChannel {
        tNameView name;
        const tSwitchChannelData& data;
    };
    static void checkConnectable(tKnownChannel one, tKnownChannel other, tPathModel& model, tStatus2& status) noexcept;
    static void checkMUXConflict(tNameView a, tNameView b, tPathModel& model, tStatus2& status) noexcept;
    static u32 isMUXConflict(tNameView a, tNameView b, tPathModel& model, tStatus2& status) noexcept;
    static void validateExplicitPath(const tRoute& path, u32 k, tPathModel& model, tStatus2& status) noexcept;
    static void validatePathForDisconnect(
        const tRoute& path, const tEnds& ends, tPathModel& model, tStatus2& status) noexcept;
    static void findEstablishedRoute(const tEnds& ends, tRoute& route, tPathModel& model, tStatus2& status) noexcept;

    // Searches (routeSearch.cpp).
    static u32 findShortestRoute(
        const tEnds& ends, u32 bound, u32& length, tRoute& route, tPathModel& model, tStatus2& status) noexcept;
    static u32 isRoutePossible(tNameView from, tNameView to, u32 bound, tPathModel& model, tStatus2& status) noexcept;
    // From the first end to the last.
    static void findExistingRoute(const tEnds& ends, tRoute& route, tPathModel& model, tStatus2& status) noexcept;

    // Analog-bus checks (analogBusChecks.cpp).
    static u32 areAnalogBusLinesFree(tNameView a, tNameView b, tPathModel& model, tStatus2& status) noexcept;
    static tReservationMode getAnalogBusReservationMode(
        tNameView a, tNameView b, u64 lineCount, tPathModel& model, tStatus2& status) noexcept;
    static void getAnalogBusLines(
        const tRelayActions& relayActions, tLines& lines, tPathModel& model, tStatus2& status) noexcept;
    static void explainUnavailable(tNameView channel, tPathModel& model, tStatus2& status) noexcept;

    // Changes along a route (pathChanges.cpp). The connect records the route before the path at
    // `recordedAt`, at the end for kNoPath; the disconnect tells where it was recorded. The route runs
    // between the request's ends, in either direction.
    static void connectAlongPath(const tRoute& route, const tEnds& ends, u64 recordedAt, tPathModel& model,
        tRelayActions& relayActions, tStatus2& status) noexcept;
    static u64 disconnectAlongPath(const tRoute& route, const tEnds& ends, tUndo undo, tPathModel& model,
        tRelayActions& relayActions, tStatus2& status) noexcept;
    // Claims the lines of a hop's connect relay actions, one claim a line in the hop's mode, and adds
    // each line claimed to `claimed`.
    static void claimHopLines(tNameView a, tNameView b, const tRelayActions& hopActions, tLines& claimed,
        tPathModel& model, tStatus2& status) noexcept;
    // Clears the hop between the channels at matrix indices `near` and `far`, and the routed-from
    // mark of the far one.
    static void clearHop(i64 near, i64 far, tNameView farName, tPathModel& model, tStatus2& status) noexcept;
    // Appends one relay action; a list that cannot grow gives -50352 and stays usable, so that an
    // undo can still append to it.
    static void appendRelayAction(const tRelayAction& action, tRelayActions& relayActions, tStatus2& status) noexcept;
};

}  // namespace nQVKOR100
