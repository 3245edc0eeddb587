// Describes a device as the user-mode half of the driver does, and writes its switch-state stream:
// relays with their numbers and analog-bus lines, the relay state bank by bank, channels with their
// usage, sharing and relays, direct connections with their four relay lists, MUX lists, and routes
// already established. Helpers lay out the usual topologies: a matrix of rows by columns with a
// crosspoint relay each, a multiplexer, independent relays.
//
//     tTopology device;
//     tMatrixNames m = device.matrix({.rows = 2, .columns = 4});
//     device.reserveForRouting(m.columns);
//     device.channel(u"r0").sourceChannel();
//     device.establish({u"r0", u"c1", u"r1"});
//     device.writeTo(block);
//
// Names are case-insensitive, as in the driver: channel(u"R0") is the channel declared as u"r0".
// Maps are written in declaration order. The matrix section follows from the channels and the
// direct connections (a pair with a direct connection holds 0, every other pair 4) and from the
// established routes; the channel indices come from tChannelIndexTable. Anything the builder does not
// offer can be set on the image before it is encoded.
#pragma once

#include "host/topology/tSwitchStateImage.h"

#include <deque>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace nQVFENRA100 {
class tParameterBlock;
}

namespace nQVHost {

// A prefix followed by a decimal number: numbered(u"ch", 12) is u"ch12".
tText numbered(std::u16string_view prefix, u32 n);

// The relay-state class of the device: 8 relays a bank for register-based modules, 4 for the cards
// of a carrier.
enum class tRelayStateKind {
    kRegisterBased,
    kTessel,
};

class tRelay {
public:
    tRelay& lines(std::vector<u32> busLines);
    tRelay& value(i32 v);
    // The relay's data in the relay state.
    tRelay& closed(u32 flag = 1);
    tRelay& driven(u32 flag = 1);
    tRelay& usageCount(u32 count);
    tRelay& mode(i32 m);
    tRelay& counted() { return mode(1); }  // takes part in usage counting

    const tText& name() const { return name_; }
    u32 number() const { return number_; }
    bool isClosed() const { return data_.closed != 0; }

private:
    friend class tTopology;
    tText name_;
    u32 number_ = 0;
    std::vector<u32> lines_;
    i32 value_ = 0;
    tRelayDataImage data_;
};

class tChannel {
public:
    tChannel& usage(i32 u);
    // Usage 10439: the channel carries its own name as its source.
    tChannel& sourceChannel();
    // Usage 10441: routes may pass through the channel.
    tChannel& reservedForRouting();
    tChannel& carries(tText source);
    tChannel& routedFrom(tText channel);
    tChannel& sharingCapable(u32 flag = 1);
    tChannel& analogBusSharing(u32 flag = 1);
    tChannel& relays(std::vector<tText> names);
    tChannel& furtherValue(u32 v);

    const tText& name() const { return image_.name; }
    const tChannelImage& image() const { return image_; }

private:
    friend class tTopology;
    tChannelImage image_;
};

class tDirectConnection {
public:
    // Comma-separated relay names, as the stream carries them.
    tDirectConnection& relays(tText list);
    tDirectConnection& lazyOpen(tText list);
    tDirectConnection& lazyClose(tText list);
    tDirectConnection& antiConnection(tText list);
    // Cached relay actions; empty unless given.
    tDirectConnection& connectActions(std::vector<tRelayActionImage> actions);
    tDirectConnection& disconnectActions(std::vector<tRelayActionImage> actions);

    const tText& first() const { return first_; }
    const tText& second() const { return second_; }

private:
    friend class tTopology;
    tText first_;
    tText second_;
    tDirectConnectionImage image_;
};

struct tMatrixLayout {
    u32 rows = 0;
    u32 columns = 0;
    tText rowPrefix = u"r";
    tText columnPrefix = u"c";
    tText relayPrefix = u"k";  // relay of row r0 and column c1: kr0c1
    // When given, the crosspoint relays of row i use analog-bus line rowLines[i], those of column j
    // line columnLines[j] (the row's line first when both are given).
    std::vector<u32> rowLines = {};
    std::vector<u32> columnLines = {};
};

struct tMatrixNames {
    std::vector<tText> rows;
    std::vector<tText> columns;
    std::vector<std::vector<tText>> relays;  // [row][column]
    const tText& relay(u32 row, u32 column) const { return relays.at(row).at(column); }
};

struct tMultiplexerLayout {
    tText common = u"com";
    u32 inputs = 0;
    tText inputPrefix = u"ch";
    tText relayPrefix = u"k";  // relay of input ch3: kch3
};

struct tMultiplexerNames {
    tText common;
    std::vector<tText> inputs;
    std::vector<tText> relays;
};

// Single relays between two channels of their own: relay k0 joins com0 and no0.
struct tIndependentLayout {
    u32 relays = 0;
    tText relayPrefix = u"k";
    tText commonPrefix = u"com";
    tText contactPrefix = u"no";
};

struct tIndependentNames {
    std::vector<tText> relays;
    std::vector<tText> commons;
    std::vector<tText> contacts;
};

class tTopology {
public:
    explicit tTopology(tRelayStateKind kind = tRelayStateKind::kRegisterBased);

    // The class name the switch state is to be constructed with.
    const char* relayStateClassName() const;
    u32 relaysPerBank() const { return kind_ == tRelayStateKind::kTessel ? 4 : 8; }

    // Declares a relay; its bank and index in the relay state follow from its number.
    tRelay& relay(std::u16string_view name, u32 number);
    // A relay declared before.
    tRelay& relay(std::u16string_view name);
    // The lowest number above every relay declared so far.
    u32 nextRelayNumber() const;
    // A bank of the relay state, present even without relays.
    void bank(u32 number, u32 value = 0);
    // Relay data without a relay name, for indices that no relay number reaches.
    tRelayDataImage& relayData(u32 bank, u32 index);
    void usageCounting(u32 flag = 1) { usageCounting_ = flag; }
    // Replaces the counts that are otherwise worked out from the relays.
    void relayStateCounts(u32 open, u32 closed, u32 driven);

    // Declares a channel, or returns the one declared under that name.
    tChannel& channel(std::u16string_view name);
    void reserveForRouting(const std::vector<tText>& channels);
    // Declares the direct connection of a pair, or returns the one declared for it in either order.
    tDirectConnection& connection(std::u16string_view a, std::u16string_view b);
    void mux(std::u16string_view common, std::vector<tText> inputs);

    tMatrixNames matrix(const tMatrixLayout& layout);
    tMultiplexerNames multiplexer(const tMultiplexerLayout& layout);
    tIndependentNames independentRelays(const tIndependentLayout& layout);

    // An established route, as a connect leaves it: each hop directly connected and its relays
    // moved (relay and lazy-close lists closed, anti-connection and lazy-open lists opened), every
    // channel after the first routed from its predecessor when reserved for routing, the source of
    // the first end (else of the last) carried by the channels that have none, the two ends
    // connected, and the path recorded.
    void establish(const std::vector<tText>& route);
    // Records a path and its text without any of the above.
    void recordPath(const std::vector<tText>& route);
    // Replaces the byte of a pair (both orders).
    void pairByte(std::u16string_view a, std::u16string_view b, u8 value);

    void hardwareStateValid(u32 flag) { image_.hardwareStateValid = flag; }
    tTimingImage& timing() { return image_.timing; }
    void topologyName(tText name) { image_.topologyName = std::move(name); }
    void resetBeforeScanning(u32 flag) { image_.resetBeforeScanning = flag; }
    void nonLatchingSwitch(u32 flag) { image_.nonLatchingSwitch = flag; }
    void breakMode(u32 mode) { image_.breakMode = mode; }
    void driveLimitOverride(i32 limit) { image_.driveLimitOverride = limit; }
    void deviceGUID(const std::array<u8, 16>& guid) { image_.deviceGUID = guid; }

    // The channel names in index order, and one channel's index.
    std::vector<tText> channelsByIndex() const;
    u32 indexOf(std::u16string_view channel) const;

    tSwitchStateImage image() const;
    std::vector<u8> stream() const { return encode(image()); }
    // Loads the stream into a block, to be read by the switch state.
    void writeTo(nQVFENRA100::tParameterBlock& block) const;

    // The channel-pair key of a direct connection: the two names without separator, smaller first.
    static tText pairKey(std::u16string_view a, std::u16string_view b);

private:
    struct tLess {
        bool operator()(const tText& a, const tText& b) const;
    };

    const tChannel& knownChannel(std::u16string_view name) const;
    tChannel& knownChannel(std::u16string_view name);
    const tDirectConnection& knownConnection(std::u16string_view a, std::u16string_view b) const;
    void moveRelays(const tText& list, u32 closed);

    tRelayStateImage relayState() const;
    tMatrixImage matrixImage() const;

    tRelayStateKind kind_;
    std::deque<tRelay> relays_;
    std::map<tText, size_t, tLess> relayByName_;
    std::map<u32, tBankImage> extraBanks_;
    u32 usageCounting_ = 0;
    std::optional<std::array<u32, 3>> counts_;
    std::deque<tChannel> channels_;
    std::map<tText, size_t, tLess> channelByName_;
    std::deque<tDirectConnection> connections_;
    std::map<tText, size_t, tLess> connectionByKey_;
    std::vector<tMUXImage> muxes_;
    std::vector<std::vector<tText>> routes_;  // established: bits set
    std::vector<std::vector<tText>> paths_;  // recorded, established or not, in order
    std::vector<std::pair<std::pair<tText, tText>, u8>> pairBytes_;
    tSwitchStateImage image_;  // the scalar items
};

}  // namespace nQVHost
