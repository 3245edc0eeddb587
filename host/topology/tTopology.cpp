/*
 * Collects declarations of relays, channels, connections and routes, and turns them into a
 * switch-state image on request. Objects live in deques, with maps from name to position beside
 * them, so lookups ignore case while references handed out stay good as more is declared. The
 * layout helpers are built on the same declaring calls, and `establish` changes relays and
 * channels at once but leaves the matrix bits for later. `image` then derives the relay banks, the
 * channel indices and the pair bytes from whatever is declared at that moment. Declare channels
 * and connections before a route that uses them, since route lookups throw on unknown names.
 */
#include "host/topology/tTopology.h"

#include "host/topology/tChannelIndexTable.h"
#include "lib/utils/caseFolding.h"
#include "platform/fenra/iControlParameterBlock.h"

#include <stdexcept>

namespace nQVHost {
namespace {

// The one ordering behind the name maps, pair keys and index search. They have to agree on it, or
// a name found by one would be missed by another.
int compareNames(std::u16string_view a, std::u16string_view b) { return nQVCALD100::caseInsensitiveCompare(a, b); }

// Marked noreturn because lookups such as `indexOf` end in this call with no return value after
// it.
[[noreturn]] void refuse(const std::string& what, std::u16string_view name)
{
    throw std::invalid_argument(what + " " + narrow(tText(name)));
}

// The names of a comma-separated list: runs of commas separate like one, and no name is empty.
std::vector<tText> splitList(const tText& list)
{
    // For example "k1,,k2," gives k1 and k2, and an empty list gives no names. Spaces are not
    // trimmed, so "k1, k2" yields a second name that starts with a space.
    std::vector<tText> names;
    size_t at = 0;
    while (at < list.size()) {
        size_t comma = list.find(u',', at);
        if (comma == tText::npos) comma = list.size();
        if (comma > at) names.push_back(list.substr(at, comma - at));
        at = comma + 1;
    }
    return names;
}

tText joined(const std::vector<tText>& names, std::u16string_view separator)
{
    tText text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i != 0) text += separator;
        text += names[i];
    }
    return text;
}

}  // namespace

// `std::to_string` yields plain decimal digits, so widening them one by one gives the right UTF-16
// text.
tText numbered(std::u16string_view prefix, u32 n)
{
    tText text(prefix);
    for (char digit : std::to_string(n)) text += static_cast<char16_t>(digit);
    return text;
}

// --- tRelay, tChannel, tDirectConnection --------------------------------------------------------

tRelay& tRelay::lines(std::vector<u32> busLines)
{
    lines_ = std::move(busLines);
    return *this;
}
tRelay& tRelay::value(i32 v)
{
    value_ = v;
    return *this;
}
tRelay& tRelay::closed(u32 flag)
{
    data_.closed = flag;
    return *this;
}
tRelay& tRelay::driven(u32 flag)
{
    data_.driven = flag;
    return *this;
}
tRelay& tRelay::usageCount(u32 count)
{
    data_.usageCount = count;
    return *this;
}
tRelay& tRelay::mode(i32 m)
{
    data_.mode = m;
    return *this;
}

tChannel& tChannel::usage(i32 u)
{
    image_.usage = u;
    return *this;
}
// Copies the name as it stands now. `establish` later spreads this source to the channels of a
// route that carry none.
tChannel& tChannel::sourceChannel()
{
    image_.usage = kSourceChannel;
    image_.source = image_.name;
    return *this;
}
tChannel& tChannel::reservedForRouting() { return usage(kReservedForRouting); }
tChannel& tChannel::carries(tText source)
{
    image_.source = std::move(source);
    return *this;
}
tChannel& tChannel::routedFrom(tText channel)
{
    image_.routedFrom = std::move(channel);
    return *this;
}
tChannel& tChannel::sharingCapable(u32 flag)
{
    image_.sharingCapable = flag;
    return *this;
}
tChannel& tChannel::analogBusSharing(u32 flag)
{
    image_.analogBusSharing = flag;
    return *this;
}
tChannel& tChannel::relays(std::vector<tText> names)
{
    image_.relays = std::move(names);
    return *this;
}
tChannel& tChannel::furtherValue(u32 v)
{
    image_.furtherValue = v;
    return *this;
}

tDirectConnection& tDirectConnection::relays(tText list)
{
    image_.relayList = std::move(list);
    return *this;
}
tDirectConnection& tDirectConnection::lazyOpen(tText list)
{
    image_.lazyOpenList = std::move(list);
    return *this;
}
tDirectConnection& tDirectConnection::lazyClose(tText list)
{
    image_.lazyCloseList = std::move(list);
    return *this;
}
tDirectConnection& tDirectConnection::antiConnection(tText list)
{
    image_.antiConnectionList = std::move(list);
    return *this;
}
tDirectConnection& tDirectConnection::connectActions(std::vector<tRelayActionImage> actions)
{
    image_.connectActions = std::move(actions);
    return *this;
}
tDirectConnection& tDirectConnection::disconnectActions(std::vector<tRelayActionImage> actions)
{
    image_.disconnectActions = std::move(actions);
    return *this;
}

// --- tTopology: declarations ---------------------------------------------------------------------

bool tTopology::tLess::operator()(const tText& a, const tText& b) const { return compareNames(a, b) < 0; }

tTopology::tTopology(tRelayStateKind kind) : kind_(kind) { }

const char* tTopology::relayStateClassName() const
{
    return kind_ == tRelayStateKind::kTessel ? "nQVKOR100::tTesselRelayState" : "nQVKOR100::tRegisterBasedRelayState";
}

// The duplicate check comes before anything is stored, so a refused declaration leaves the
// topology as it was. Names differing only in case count as duplicates; numbers are not compared
// here.
tRelay& tTopology::relay(std::u16string_view name, u32 number)
{
    tText key(name);
    if (relayByName_.count(key) != 0) refuse("relay declared twice:", name);
    tRelay& relay = relays_.emplace_back();
    relay.name_ = key;
    relay.number_ = number;
    // A position is kept rather than a pointer. Relays are only ever appended, so positions never
    // shift, and they also hold in a copy of the topology.
    relayByName_.emplace(key, relays_.size() - 1);
    return relay;
}

tRelay& tTopology::relay(std::u16string_view name)
{
    auto found = relayByName_.find(tText(name));
    if (found == relayByName_.end()) refuse("no relay", name);
    return relays_[found->second];
}

// Gives 0 when no relay is declared. Gaps are not filled: after relays 0 and 5 the result is 6.
u32 tTopology::nextRelayNumber() const
{
    u32 next = 0;
    for (const tRelay& relay : relays_) next = std::max(next, relay.number_ + 1);
    return next;
}

// Calling this again for the same bank replaces its value and keeps the relay data already added
// to it.
void tTopology::bank(u32 number, u32 value)
{
    tBankImage& bank = extraBanks_[number];
    bank.number = number;
    bank.value = value;
}

// Finds or creates the entry, and the bank with it. The reference points into a vector, so unlike
// those from `relay` or `channel` it may dangle once another index is added to the same bank. Data
// entered here wins over a declared relay that falls on the same bank and index.
tRelayDataImage& tTopology::relayData(u32 bank, u32 index)
{
    tBankImage& image = extraBanks_[bank];
    image.number = bank;
    for (tRelayDataImage& data : image.relays)
        if (data.index == index) return data;
    tRelayDataImage& data = image.relays.emplace_back();
    data.index = index;
    return data;
}

// Once set, these counts hold for every later image, whatever relays are moved or added
// afterwards.
void tTopology::relayStateCounts(u32 open, u32 closed, u32 driven)
{
    counts_ = std::array<u32, 3>{open, closed, driven};
}

// The spelling of the first declaration is kept. The layouts therefore read the name back from the
// returned channel instead of using the text they passed in.
tChannel& tTopology::channel(std::u16string_view name)
{
    tText key(name);
    auto found = channelByName_.find(key);
    if (found != channelByName_.end()) return channels_[found->second];
    tChannel& channel = channels_.emplace_back();
    channel.image_.name = key;
    channelByName_.emplace(key, channels_.size() - 1);
    return channel;
}

const tChannel& tTopology::knownChannel(std::u16string_view name) const
{
    auto found = channelByName_.find(tText(name));
    if (found == channelByName_.end()) refuse("no channel", name);
    return channels_[found->second];
}

// Shares the lookup of the const overload. The cast to const selects that overload, as the call
// would otherwise recurse into itself; casting the result back is allowed because this object is
// not const.
tChannel& tTopology::knownChannel(std::u16string_view name)
{
    return const_cast<tChannel&>(static_cast<const tTopology*>(this)->knownChannel(name));
}

void tTopology::reserveForRouting(const std::vector<tText>& channels)
{
    for (const tText& name : channels) knownChannel(name).reservedForRouting();
}

// Either argument order gives the same key, which lets a connection be found from both ends: r0
// and c1 give "c1r0" both ways.
tText tTopology::pairKey(std::u16string_view a, std::u16string_view b)
{
    return compareNames(a, b) < 0 ? tText(a) + tText(b) : tText(b) + tText(a);
}

// `first_` and `second_` keep the order of the first call for the pair; a later call with the
// names swapped returns that same object unchanged.
tDirectConnection& tTopology::connection(std::u16string_view a, std::u16string_view b)
{
    tText key = pairKey(a, b);
    auto found = connectionByKey_.find(key);
    if (found != connectionByKey_.end()) return connections_[found->second];
    tDirectConnection& connection = connections_.emplace_back();
    connection.first_ = tText(a);
    connection.second_ = tText(b);
    connection.image_.key = key;
    connectionByKey_.emplace(key, connections_.size() - 1);
    return connection;
}

const tDirectConnection& tTopology::knownConnection(std::u16string_view a, std::u16string_view b) const
{
    auto found = connectionByKey_.find(pairKey(a, b));
    if (found == connectionByKey_.end()) refuse("no direct connection for", pairKey(a, b));
    return connections_[found->second];
}

// Stores the list as given: the channels are neither declared nor looked up here.
void tTopology::mux(std::u16string_view common, std::vector<tText> inputs)
{
    muxes_.push_back({tText(common), std::move(inputs)});
}

// --- tTopology: layouts --------------------------------------------------------------------------

tMatrixNames tTopology::matrix(const tMatrixLayout& layout)
{
    if ((!layout.rowLines.empty() && layout.rowLines.size() != layout.rows) ||
        (!layout.columnLines.empty() && layout.columnLines.size() != layout.columns))
        throw std::invalid_argument("one analog-bus line for each row or column");
    tMatrixNames names;
    for (u32 r = 0; r < layout.rows; ++r) names.rows.push_back(channel(numbered(layout.rowPrefix, r)).name());
    for (u32 c = 0; c < layout.columns; ++c) names.columns.push_back(channel(numbered(layout.columnPrefix, c)).name());
    // Numbers run on from the relays declared before, row by row. In a fresh topology of 2 rows
    // and 4 columns, kr1c2 gets 1 * 4 + 2 = 6.
    u32 number = nextRelayNumber();
    for (u32 r = 0; r < layout.rows; ++r) {
        std::vector<tText>& row = names.relays.emplace_back();
        for (u32 c = 0; c < layout.columns; ++c) {
            tRelay& crosspoint = relay(layout.relayPrefix + names.rows[r] + names.columns[c], number++);
            std::vector<u32> lines;
            if (!layout.rowLines.empty()) lines.push_back(layout.rowLines[r]);
            if (!layout.columnLines.empty()) lines.push_back(layout.columnLines[c]);
            crosspoint.lines(lines);
            connection(names.rows[r], names.columns[c]).relays(crosspoint.name());
            row.push_back(crosspoint.name());
        }
    }
    return names;
}

tMultiplexerNames tTopology::multiplexer(const tMultiplexerLayout& layout)
{
    tMultiplexerNames names;
    names.common = channel(layout.common).name();
    u32 number = nextRelayNumber();
    for (u32 i = 0; i < layout.inputs; ++i) {
        // This reference stays valid through the calls below because appending to a deque does not
        // move its elements.
        const tText& input = channel(numbered(layout.inputPrefix, i)).name();
        tRelay& switchRelay = relay(layout.relayPrefix + input, number++);
        connection(names.common, input).relays(switchRelay.name());
        names.inputs.push_back(input);
        names.relays.push_back(switchRelay.name());
    }
    mux(names.common, names.inputs);
    return names;
}

tIndependentNames tTopology::independentRelays(const tIndependentLayout& layout)
{
    tIndependentNames names;
    u32 number = nextRelayNumber();
    for (u32 i = 0; i < layout.relays; ++i) {
        const tText& common = channel(numbered(layout.commonPrefix, i)).name();
        const tText& contact = channel(numbered(layout.contactPrefix, i)).name();
        tRelay& single = relay(numbered(layout.relayPrefix, i), number++);
        connection(common, contact).relays(single.name());
        names.relays.push_back(single.name());
        names.commons.push_back(common);
        names.contacts.push_back(contact);
    }
    return names;
}

// --- tTopology: routes -----------------------------------------------------------------------------

void tTopology::moveRelays(const tText& list, u32 closed)
{
    for (const tText& name : splitList(list)) relay(name).closed(closed);
}

// Hops are applied in route order, and each needs a declared connection. If a later hop is
// refused, the moves of the earlier hops remain and the route is not recorded.
void tTopology::establish(const std::vector<tText>& route)
{
    if (route.size() < 2) throw std::invalid_argument("a route has two channels or more");
    for (size_t k = 0; k + 1 < route.size(); ++k) {
        const tDirectConnectionImage& lists = knownConnection(route[k], route[k + 1]).image_;
        // Opening comes before closing, so a relay named in both an opening and a closing list of
        // this hop ends up closed.
        moveRelays(lists.antiConnectionList, 0);
        moveRelays(lists.lazyOpenList, 0);
        moveRelays(lists.relayList, 1);
        moveRelays(lists.lazyCloseList, 1);
        tChannel& next = knownChannel(route[k + 1]);
        if (next.image_.usage == kReservedForRouting) next.image_.routedFrom = knownChannel(route[k]).name();
    }
    // With r0 as a source channel, the route r0, c1, r1 gives c1 and r1 the source "r0" if theirs
    // is empty. Sources already set are kept, and if both ends have none, nothing is filled in.
    tText source = knownChannel(route.front()).image_.source;
    if (source.empty()) source = knownChannel(route.back()).image_.source;
    for (const tText& name : route) {
        tChannel& channel = knownChannel(name);
        if (channel.image_.source.empty()) channel.image_.source = source;
    }
    // `routes_` drives the connection bits of the matrix and `paths_` the recorded paths, which is
    // why an established route goes into both.
    routes_.push_back(route);
    paths_.push_back(route);
}

// Names are not checked here; an undeclared one makes `matrixImage` throw when the image is built.
void tTopology::recordPath(const std::vector<tText>& route) { paths_.push_back(route); }

// Entries are applied in call order, so the last one for a pair wins. Undeclared names come to
// light when the image is built.
void tTopology::pairByte(std::u16string_view a, std::u16string_view b, u8 value)
{
    pairBytes_.push_back({{tText(a), tText(b)}, value});
}

// --- tTopology: the image --------------------------------------------------------------------------

std::vector<tText> tTopology::channelsByIndex() const
{
    std::vector<tText> names;
    for (const tChannel& channel : channels_) names.push_back(channel.name());
    tChannelIndexTable table;
    table.build(names);
    return table.order();
}

// Rebuilds the whole order on every call and searches it linearly; `matrixImage` makes its own map
// instead, as it looks up many names.
u32 tTopology::indexOf(std::u16string_view channel) const
{
    std::vector<tText> order = channelsByIndex();
    for (size_t i = 0; i < order.size(); ++i)
        if (compareNames(order[i], channel) == 0) return static_cast<u32>(i);
    refuse("no channel", channel);
}

tRelayStateImage tTopology::relayState() const
{
    // Works on a copy, so building an image leaves the declared banks untouched and can be
    // repeated.
    std::map<u32, tBankImage> banks = extraBanks_;
    const u32 perBank = relaysPerBank();
    for (const tRelay& relay : relays_) {
        // Relay number 10 lands in bank 1 at index 2 with 8 relays a bank, but in bank 2 at index
        // 2 with 4.
        tBankImage& bank = banks[relay.number_ / perBank];
        bank.number = relay.number_ / perBank;
        u32 index = relay.number_ % perBank;
        bool present = false;
        for (const tRelayDataImage& data : bank.relays) present = present || data.index == index;
        // The first entry for an index stays: explicit data before any declared relay, and among
        // relays sharing a number the one declared first.
        if (present) continue;
        tRelayDataImage data = relay.data_;
        data.index = index;
        bank.relays.push_back(data);
    }

    tRelayStateImage state;
    state.usageCounting = usageCounting_;
    for (auto& [number, bank] : banks) {
        // Explicit data and declared relays were appended in no particular order, while the image
        // promises ascending indices.
        std::sort(bank.relays.begin(), bank.relays.end(),
            [](const tRelayDataImage& a, const tRelayDataImage& b) { return a.index < b.index; });
        for (const tRelayDataImage& data : bank.relays) {
            // An index beyond the bank's size stays in the image but does not enter the counts.
            if (data.index >= perBank) continue;
            (data.closed != 0 ? state.closedCount : state.openCount) += 1;
            if (data.driven != 0) state.drivenCount += 1;
        }
        state.banks.push_back(bank);
    }
    if (counts_) {
        state.openCount = (*counts_)[0];
        state.closedCount = (*counts_)[1];
        state.drivenCount = (*counts_)[2];
    }
    return state;
}

tMatrixImage tTopology::matrixImage() const
{
    tMatrixImage m;
    m.names = channelsByIndex();
    m.keys = m.names;
    m.rows = static_cast<u32>(m.names.size());
    const u32 n = m.rows;
    std::map<tText, u32, tLess> index;
    for (u32 i = 0; i < n; ++i) index.emplace(m.names[i], i);
    auto indexOfName = [&](const tText& name) {
        auto found = index.find(name);
        if (found == index.end()) refuse("no channel", name);
        return found->second;
    };
    // A full square while bits are being set, so that a pair can be addressed in either order. The
    // product is taken in 64 bits, since n * n could overflow 32.
    std::vector<u8> bytes(u64{n} * n, kNoDirectConnection);
    auto at = [&](const tText& a, const tText& b) { return std::make_pair(indexOfName(a), indexOfName(b)); };
    auto set = [&](std::pair<u32, u32> pair, u8 value) {
        bytes[u64{pair.first} * n + pair.second] = value;
        bytes[u64{pair.second} * n + pair.first] = value;
    };
    auto add = [&](std::pair<u32, u32> pair, u8 bit) {
        bytes[u64{pair.first} * n + pair.second] |= bit;
        bytes[u64{pair.second} * n + pair.first] |= bit;
    };

    // The order of these steps matters. Connections first clear their pairs to 0, routes then add
    // bits, and explicit bytes replace the outcome last. For the route r0, c1, r1 with no
    // connection between its ends, both hops become 0 | 1 = 1 and the pair (r0, r1) becomes 4 | 2
    // = 6; a route of two channels gives 0 | 1 | 2 = 3.
    for (const tDirectConnection& connection : connections_) set(at(connection.first_, connection.second_), 0);
    for (const std::vector<tText>& route : routes_) {
        for (size_t k = 0; k + 1 < route.size(); ++k) add(at(route[k], route[k + 1]), kDirectlyConnected);
        add(at(route.front(), route.back()), kConnected);
    }
    for (const auto& [pair, value] : pairBytes_) set(at(pair.first, pair.second), value);

    // Keeps n * (n + 1) / 2 bytes, 6 of the 9 for three channels. Nothing is lost, because `set`
    // and `add` write both halves alike.
    for (u32 i = 0; i < n; ++i)
        for (u32 j = i; j < n; ++j) m.pairBytes.push_back(bytes[u64{i} * n + j]);

    for (const std::vector<tText>& path : paths_) {
        std::vector<u32>& indices = m.paths.emplace_back();
        std::vector<tText> names;
        for (const tText& name : path) {
            indices.push_back(indexOfName(name));
            // The text takes the declared spelling, so a path given as R0, C1 reads "r0->c1" if
            // the channels were declared in lower case.
            names.push_back(knownChannel(name).name());
        }
        m.pathTexts.push_back({joined(names, u"->"), static_cast<u32>(m.paths.size() - 1)});
    }
    return m;
}

tSwitchStateImage tTopology::image() const
{
    // `image_` holds just the scalar items and its lists stay empty, so appending to the copy
    // cannot duplicate entries. Channels go out in declaration order here, whereas the matrix
    // lists them by index.
    tSwitchStateImage image = image_;
    image.relayState = relayState();
    for (const tRelay& relay : relays_)
        image.relays.push_back({relay.name_, relay.number_, relay.lines_, relay.value_});
    image.muxes = muxes_;
    image.matrix = matrixImage();
    for (const tChannel& channel : channels_) image.channels.push_back(channel.image_);
    for (const tDirectConnection& connection : connections_) image.directConnections.push_back(connection.image_);
    return image;
}

void tTopology::writeTo(nQVFENRA100::tParameterBlock& block) const
{
    std::vector<u8> bytes = stream();
    if (!block.load(bytes.data(), bytes.size())) throw std::runtime_error("the block cannot hold the stream");
}

}  // namespace nQVHost
