/*
 * Turns typed requests into control-code calls on the driver and decodes the answers. tWriter
 * builds the input stream, send passes it to the driver in parameter blocks, and tReader takes the
 * returned bytes apart. Requests whose answer size is unknown go through negotiated, which asks
 * once with a small block and again with the size the driver names. Errors travel in the caller's
 * status, and a value returned beside a fatal status has no meaning.
 */
#include "host/requests/tDriverRequests.h"

#include "platform/fenra/iControlParameterBlock.h"

#include <cstring>

namespace nQVHost {

using nQVTESK100::tStatus2;

namespace {

// Control codes, as the user-mode half knows them.
enum : u32 {
    kReload = 1002,
    kSerializeSwitchState = 1003,
    kConfigure = 1004,
    kDeploy = 1005,
    kGetRelayStates = 1006,
    kGetRelayCounts = 1007,
    kExecuteTerminalActions = 1008,
    kExecuteRelayActions = 1009,
    kExecuteSettled = 1010,
    kExecuteAndTestSettled = 1011,
    kFindPath = 1014,
    kResetSwitch = 1020,
    kGetTopologyName = 1021,
    kRecreatePrimitives = 1023,
    kGetTopologyAndPaths = 1024,
};

// Room for the answer "u32 0, u32 needed".
constexpr u64 kFirstOffer = 8;

// Appends items back to back in the machine's own byte order, without padding or alignment.
// Nothing marks the type of an item, so the order of the calls is the format.
class tWriter {
public:
    tWriter& u32v(u32 v) { return raw(&v, sizeof v); }
    tWriter& i32v(i32 v) { return raw(&v, sizeof v); }
    // The length counts char16_t units, not bytes: a two-letter text writes 2 and then four bytes.
    tWriter& text(std::u16string_view s)
    {
        u32v(static_cast<u32>(s.size()));
        return raw(s.data(), s.size() * sizeof(char16_t));
    }
    tWriter& narrowText(std::string_view s)
    {
        u32v(static_cast<u32>(s.size()));
        return raw(s.data(), s.size());
    }
    // Adds no length in front, so the bytes must be a stream the receiver can delimit by itself or
    // a field of fixed size.
    tWriter& bytes(const std::vector<u8>& b) { return raw(b.data(), b.size()); }
    // Moves the buffer out; the writer is finished after this call.
    std::vector<u8> take() { return std::move(bytes_); }

private:
    tWriter& raw(const void* p, size_t n)
    {
        auto* b = static_cast<const u8*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
        return *this;
    }
    std::vector<u8> bytes_;
};

// Reads an answer; running past its end marks it broken.
class tReader {
public:
    // Keeps a reference only, so the vector must outlive the reader.
    explicit tReader(const std::vector<u8>& bytes) : bytes_(bytes) { }
    u32 u32v() { return value<u32>(); }
    i32 i32v() { return value<i32>(); }
    tText text()
    {
        u32 n = u32v();
        tText s;
        // The product is taken in 64 bits, since a damaged length of 0x80000000 would wrap to 0 in
        // 32 bits and pass. Comparing with the bytes left keeps at_ within the buffer.
        if (broken_ || u64{n} * 2 > bytes_.size() - at_) {
            broken_ = true;
            return s;
        }
        s.resize(n);
        std::memcpy(s.data(), bytes_.data() + at_, n * 2);
        at_ += n * 2;
        return s;
    }
    // Marks the status when the answer was shorter than its items.
    void check(tStatus2& status) const
    {
        // An earlier fatal status is kept, so the first cause is what the caller sees.
        if (broken_ && status.isNotFatal()) status.setCode(nQVULM100::kStatusEndOfData, "host", __FILE__, __LINE__);
    }

private:
    // Once broken_ is set, this and later reads return zero without moving, so callers can decode
    // a whole answer and check once at the end.
    template <class T> T value()
    {
        T v{};
        if (broken_ || sizeof v > bytes_.size() - at_) {
            broken_ = true;
            return v;
        }
        // Copied with memcpy because an item may start at an odd address after a narrow text.
        std::memcpy(&v, bytes_.data() + at_, sizeof v);
        at_ += sizeof v;
        return v;
    }
    const std::vector<u8>& bytes_;
    size_t at_ = 0;
    bool broken_ = false;
};

// The field order must match readTerminalAction, which decodes the same layout from a found path.
void writeTerminalAction(tWriter& w, const tTerminalRequest& a)
{
    w.u32v(a.type).u32v(a.trigger).u32v(a.time).text(a.first).text(a.second).u32v(static_cast<u32>(a.path.size()));
    for (const tText& channel : a.path) w.text(channel);
}

tTerminalRequest readTerminalAction(tReader& r)
{
    tTerminalRequest a;
    a.type = r.u32v();
    a.trigger = r.u32v();
    a.time = r.u32v();
    a.first = r.text();
    a.second = r.text();
    u32 n = r.u32v();
    // The limit bounds the loop when the count is damaged; a broken reader would otherwise add
    // empty texts up to that count.
    for (u32 i = 0; i < n && i < 4096; ++i) a.path.push_back(r.text());
    return a;
}

}  // namespace

// An absent input and an empty one differ: the first reaches the driver as a null block, the
// second as a block with no bytes. The same holds for an absent output capacity. The status is not
// examined after the call, so callers must do that before they trust the bytes.
std::vector<u8> tDriverRequests::send(
    u32 code, const std::optional<std::vector<u8>>& input, std::optional<u64> outputCapacity, tStatus2& status)
{
    nQVFENRA100::tParameterBlock in;
    // A block that cannot be filled is never sent: the driver would read it as empty.
    if (input && !in.load(input->data(), input->size())) {
        // A status that is already fatal keeps its code; the request is dropped either way.
        if (status.isNotFatal()) status.setCode(nQVULM100::kStatusOutOfMemory, "host", __FILE__, __LINE__);
        return {};
    }
    std::optional<nQVFENRA100::tParameterBlock> out;
    if (outputCapacity) out.emplace(*outputCapacity);
    driver_.control(code, input ? &in : nullptr, out ? &*out : nullptr, status);
    if (!out) return {};
    // Copies what the block holds, because the block itself ends with this function.
    return std::vector<u8>(out->data(), out->data() + out->getSize());
}

// Makes only the first step of the exchange in negotiated. An answer of 0 and 24 returns 24; one
// whose first word is not 0 returns 0, as no larger block was asked for.
u32 tDriverRequests::neededSize(u32 code, const std::optional<std::vector<u8>>& input, tStatus2& status)
{
    std::vector<u8> first = send(code, input, kFirstOffer, status);
    tReader r(first);
    if (r.u32v() != 0) return 0;
    u32 needed = r.u32v();
    r.check(status);
    return needed;
}

// The first word tells the outcome: 0 means the block was too small and the needed size follows, 1
// means the payload follows. For an answer of 0 and 40 the request is sent again with 40 bytes of
// room. The driver can thus receive the same request twice, which matters for any code added here
// that changes state.
std::vector<u8> tDriverRequests::negotiated(u32 code, const std::optional<std::vector<u8>>& input, tStatus2& status)
{
    std::vector<u8> answer = send(code, input, kFirstOffer, status);
    if (status.isFatal()) return {};
    tReader first(answer);
    if (first.u32v() == 0) {
        u32 needed = first.u32v();
        // An answer too short to hold the size must stop here; otherwise the second request would
        // go out with a size of 0.
        first.check(status);
        if (status.isFatal()) return {};
        answer = send(code, input, needed, status);
        if (status.isFatal()) return {};
    }
    tReader again(answer);
    // There is no third try: a second answer that does not start with 1 ends in an error, even
    // when it names another size.
    if (again.u32v() != 1) {
        again.check(status);
        if (status.isNotFatal()) status.setCode(nQVULM100::kStatusEndOfData, "host", __FILE__, __LINE__);
        return {};
    }
    // Skipping four bytes is within range because the word 1 has just been read from them.
    return std::vector<u8>(answer.begin() + 4, answer.end());
}

// The topology's own stream goes last and without a length. reload sends this stream alone, and
// configurationStream ends with it, so a change here alters both requests.
std::vector<u8> tDriverRequests::switchStateStream(const tConfiguration& configuration, const tTopology& topology)
{
    tWriter w;
    w.u32v(configuration.primitiveCreationValue).narrowText(topology.relayStateClassName()).bytes(topology.stream());
    return w.take();
}

// The nine numbers and the command class come first; the switch state stream closes the message
// because nothing states its length.
std::vector<u8> tDriverRequests::configurationStream(const tConfiguration& c, const tTopology& topology)
{
    tWriter w;
    w.u32v(c.productID).u32v(c.simulated).u32v(c.immediateExecuteTime).u32v(c.digitalPorts).u32v(c.frontTrigger);
    w.u32v(c.setting6).u32v(c.setting7).u32v(c.setting8).u32v(c.setting9).narrowText(c.commandClass);
    w.bytes(switchStateStream(c, topology));
    return w.take();
}

std::vector<u8> tDriverRequests::terminalActionStream(const std::vector<tTerminalRequest>& actions)
{
    tWriter w;
    w.u32v(static_cast<u32>(actions.size()));
    for (const tTerminalRequest& a : actions) writeTerminalAction(w, a);
    return w.take();
}

// Starts with a class name, then the primitive id and the held actions. The position of each item
// is its only label, so a new setting has to be added where the receiving side reads it.
std::vector<u8> tDriverRequests::scanSettingsStream(const tScanSettings& s)
{
    tWriter w;
    w.narrowText("nQVKOR100::tFIFOSettings").u32v(s.runtimePrimitiveID);
    w.bytes(terminalActionStream(s.actions));
    w.u32v(1);  // the terminal actions are held: a real copy
    w.u32v(static_cast<u32>(s.accessoryTerminals.size()));
    for (const tText& terminal : s.accessoryTerminals) w.text(terminal);
    w.text(s.topologyName).narrowText(s.commandClass);
    w.u32v(s.maxEntryExecuteTime).u32v(s.continuous).u32v(s.startWaitsForTrigger).u32v(s.reserveHVAB);
    // The GUID goes out as its raw bytes, without a count.
    w.bytes(std::vector<u8>(s.deviceGUID.begin(), s.deviceGUID.end())).u32v(s.breakMode);
    return w.take();
}

std::vector<u8> tDriverRequests::relayActionStream(const std::vector<tRelayRequest>& actions)
{
    tWriter w;
    w.u32v(static_cast<u32>(actions.size()));
    for (const tRelayRequest& a : actions) w.u32v(a.type).u32v(a.trigger).u32v(a.time).text(a.relay);
    return w.take();
}

// Each relay is sent in the layout relayPositions reads back: name, position, count. Position and
// count go out as kRelayOpen and 0 whatever the relay's real state.
std::vector<u8> tDriverRequests::relayStateActionStream(const std::vector<tText>& relays)
{
    tWriter w;
    w.u32v(static_cast<u32>(relays.size()));
    for (const tText& relay : relays) w.text(relay).u32v(kRelayOpen).u32v(0);
    return w.take();
}

// Goes straight to the driver, with no stream and no control code.
void tDriverRequests::initialize(const nQVULM100::tGUID& guid, u32 deviceID, tStatus2& status)
{
    driver_.initialize(guid, deviceID, status);
}

// Offers an output block but does not read it; the outcome is in the status.
void tDriverRequests::configure(const tConfiguration& configuration, const tTopology& topology, tStatus2& status)
{
    send(kConfigure, configurationStream(configuration, topology), kGrowable, status);
}

// Returns the first word of the answer, or 0 when the answer is too short to hold one. That 0
// looks like a real answer, so the status has to be checked first.
u32 tDriverRequests::reload(const tConfiguration& configuration, const tTopology& topology, tStatus2& status)
{
    std::vector<u8> answer = send(kReload, switchStateStream(configuration, topology), kGrowable, status);
    tReader r(answer);
    u32 changed = r.u32v();
    if (status.isNotFatal()) r.check(status);
    return changed;
}

void tDriverRequests::deploy(tStatus2& status) { send(kDeploy, std::nullopt, std::nullopt, status); }
void tDriverRequests::recreatePrimitives(tStatus2& status)
{
    send(kRecreatePrimitives, std::nullopt, std::nullopt, status);
}
void tDriverRequests::resetSwitch(tStatus2& status) { send(kResetSwitch, std::nullopt, std::nullopt, status); }

// A list of one action, sent through execute.
void tDriverRequests::connect(std::u16string_view a, std::u16string_view b, tStatus2& status)
{
    execute({{nActionType::kConnect, tText(a), tText(b)}}, status);
}

void tDriverRequests::disconnect(std::u16string_view a, std::u16string_view b, tStatus2& status)
{
    execute({{nActionType::kDisconnect, tText(a), tText(b)}}, status);
}

// No output block is offered, so a failure can show only in the status.
void tDriverRequests::execute(const std::vector<tTerminalRequest>& actions, tStatus2& status)
{
    send(kExecuteTerminalActions, terminalActionStream(actions), std::nullopt, status);
}

tPathAnswer tDriverRequests::findPath(std::u16string_view a, std::u16string_view b, tStatus2& status)
{
    return findPath({{nActionType::kConnect, tText(a), tText(b)}}, status);
}

// The payload holds the capability, a count, and that many terminal actions in the layout
// writeTerminalAction produces. After a fatal exchange the answer comes back as constructed, with
// no actions.
tPathAnswer tDriverRequests::findPath(const std::vector<tTerminalRequest>& actions, tStatus2& status)
{
    std::vector<u8> payload = negotiated(kFindPath, terminalActionStream(actions), status);
    tPathAnswer answer;
    if (status.isFatal()) return answer;
    tReader r(payload);
    answer.capability = r.u32v();
    u32 n = r.u32v();
    for (u32 i = 0; i < n && i < 4096; ++i) answer.actions.push_back(readTerminalAction(r));
    r.check(status);
    return answer;
}

void tDriverRequests::executeRelayActions(const std::vector<tRelayRequest>& actions, tStatus2& status)
{
    send(kExecuteRelayActions, relayActionStream(actions), std::nullopt, status);
}

void tDriverRequests::executeSettled(const std::vector<tRelayRequest>& actions, tStatus2& status)
{
    send(kExecuteSettled, relayActionStream(actions), std::nullopt, status);
}

// Unlike executeSettled, this offers an output block and returns its first word.
u32 tDriverRequests::executeAndTestSettled(const std::vector<tRelayRequest>& actions, tStatus2& status)
{
    std::vector<u8> answer = send(kExecuteAndTestSettled, relayActionStream(actions), kGrowable, status);
    tReader r(answer);
    u32 settled = r.u32v();
    if (status.isNotFatal()) r.check(status);
    return settled;
}

// Shared by relayStates and relayCounts, which differ only in the control code; both fields are
// filled from the answer in either case.
std::vector<tRelayPosition> tDriverRequests::relayPositions(
    u32 code, const std::vector<tText>& relays, tStatus2& status)
{
    std::vector<u8> answer = send(code, relayStateActionStream(relays), kGrowable, status);
    std::vector<tRelayPosition> positions;
    if (status.isFatal()) return positions;
    tReader r(answer);
    u32 n = r.u32v();
    // The list ends at 4096 entries. If the answer runs out earlier, the remaining entries come
    // back empty and check reports it below.
    for (u32 i = 0; i < n && i < 4096; ++i) {
        tRelayPosition p;
        p.relay = r.text();
        p.position = r.u32v();
        p.count = r.u32v();
        positions.push_back(p);
    }
    r.check(status);
    return positions;
}

std::vector<tRelayPosition> tDriverRequests::relayStates(const std::vector<tText>& relays, tStatus2& status)
{
    return relayPositions(kGetRelayStates, relays, status);
}

std::vector<tRelayPosition> tDriverRequests::relayCounts(const std::vector<tText>& relays, tStatus2& status)
{
    return relayPositions(kGetRelayCounts, relays, status);
}

// Returns the payload undecoded, without the leading word 1.
std::vector<u8> tDriverRequests::switchState(tStatus2& status)
{
    return negotiated(kSerializeSwitchState, std::nullopt, status);
}

tText tDriverRequests::topologyName(tStatus2& status)
{
    std::vector<u8> payload = negotiated(kGetTopologyName, std::nullopt, status);
    if (status.isFatal()) return {};
    tReader r(payload);
    tText name = r.text();
    r.check(status);
    return name;
}

// After the name come the number of lists and then each list as a length and its values: 2, 1, 7,
// 2, 3, 4 decodes to the paths {7} and {3, 4}.
tTopologyAndPaths tDriverRequests::topologyAndPaths(i32 selector, tStatus2& status)
{
    tWriter in;
    in.i32v(selector);
    std::vector<u8> payload = negotiated(kGetTopologyAndPaths, in.take(), status);
    tTopologyAndPaths answer;
    if (status.isFatal()) return answer;
    tReader r(payload);
    answer.topologyName = r.text();
    u32 lists = r.u32v();
    for (u32 i = 0; i < lists && i < 4096; ++i) {
        std::vector<u32> path;
        u32 length = r.u32v();
        // A broken reader gives length 0, so this loop ends at once for the lists that remain.
        for (u32 j = 0; j < length && j < 4096; ++j) path.push_back(r.u32v());
        answer.paths.push_back(path);
    }
    r.check(status);
    return answer;
}

// For control codes whose whole input is one number; no answer is read.
void tDriverRequests::setU32(u32 code, u32 value, tStatus2& status)
{
    tWriter in;
    in.u32v(value);
    send(code, in.take(), std::nullopt, status);
}

void tDriverRequests::setI32(u32 code, i32 value, tStatus2& status)
{
    tWriter in;
    in.i32v(value);
    send(code, in.take(), std::nullopt, status);
}

// For control codes without input whose answer starts with one number. A short answer gives 0 and
// marks the status.
u32 tDriverRequests::getU32(u32 code, tStatus2& status)
{
    std::vector<u8> answer = send(code, std::nullopt, kGrowable, status);
    tReader r(answer);
    u32 value = r.u32v();
    if (status.isNotFatal()) r.check(status);
    return value;
}

// Keeps the bit pattern, so an answer of 0xFFFFFFFF becomes -1.
i32 tDriverRequests::getI32(u32 code, tStatus2& status) { return static_cast<i32>(getU32(code, status)); }

// The name goes first with its length, so the value starts right after its last character and may
// be unaligned.
void tDriverRequests::setForName(u32 code, std::u16string_view name, u32 value, tStatus2& status)
{
    tWriter in;
    in.text(name).u32v(value);
    send(code, in.take(), std::nullopt, status);
}

}  // namespace nQVHost
