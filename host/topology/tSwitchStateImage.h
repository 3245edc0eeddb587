// The content of a switch-state stream as plain data, item for item in stream order, with its
// encoder and decoder. The topology builder produces an image and encodes it; a test decodes what
// the driver serialised and compares the two.
//
// Maps travel in whatever order their writer iterates them, and the driver's name maps reverse
// their chains on every read, so two streams of the same state can differ in order: `normalized`
// sorts every map whose order carries no meaning, and only normalized images should be compared.
#pragma once

#include "platform/qvTypes.h"

#include <array>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace nQVHost {

using tText = std::u16string;

inline constexpr u32 kNotSet = 0xFFFFFFFF;
inline constexpr u32 kResetTrigger = 111;

// Usage of a channel, as the stream carries it.
inline constexpr i32 kSourceChannel = 10439;
inline constexpr i32 kUnassigned = 10440;
inline constexpr i32 kReservedForRouting = 10441;

// Bits of a pair byte of the matrix.
inline constexpr u8 kDirectlyConnected = 1;
inline constexpr u8 kConnected = 2;
inline constexpr u8 kNoDirectConnection = 4;

struct tRelayDataImage {
    u32 index = 0;
    u32 usageCount = 0;
    u32 driven = 0;
    u32 closed = 0;
    i32 mode = 0;
    friend bool operator==(const tRelayDataImage&, const tRelayDataImage&) = default;
};

struct tBankImage {
    u32 number = 0;
    u32 value = 0;
    std::vector<tRelayDataImage> relays;  // ascending index
    friend bool operator==(const tBankImage&, const tBankImage&) = default;
};

struct tRelayStateImage {
    u32 openCount = 0;
    u32 closedCount = 0;
    u32 drivenCount = 0;
    u32 usageCounting = 0;
    std::vector<tBankImage> banks;  // ascending bank number
    friend bool operator==(const tRelayStateImage&, const tRelayStateImage&) = default;
};

struct tRelayImage {
    tText name;
    u32 number = kNotSet;
    std::vector<u32> lines;
    i32 value = 0;
    friend bool operator==(const tRelayImage&, const tRelayImage&) = default;
};

struct tMUXImage {
    tText common;
    std::vector<tText> inputs;
    friend bool operator==(const tMUXImage&, const tMUXImage&) = default;
};

struct tPathTextImage {
    tText text;
    u32 index = 0;
    friend bool operator==(const tPathTextImage&, const tPathTextImage&) = default;
};

struct tMatrixImage {
    u32 rows = 0;
    // The upper triangle with the diagonal, row by row: (0,0) (0,1) ... (0,N-1) (1,1) ...
    std::vector<u8> pairBytes;
    std::vector<tText> keys;  // the name table's keys in its iteration order
    std::vector<tText> names;  // names[i] is the channel of index i
    std::vector<std::vector<u32>> paths;
    std::vector<tPathTextImage> pathTexts;

    // The position of byte (i, j) in pairBytes, for i <= j < rows.
    static u64 triangleIndex(u32 rows, u32 i, u32 j);
    // Byte (i, j) in either order.
    u8 pairByte(u32 i, u32 j) const;
    friend bool operator==(const tMatrixImage&, const tMatrixImage&) = default;
};

struct tChannelImage {
    tText name;
    i32 usage = kUnassigned;
    tText source;
    tText routedFrom;
    u32 sharingCapable = 0;
    u32 analogBusSharing = 0;
    std::vector<tText> relays;
    u32 furtherValue = 0;
    friend bool operator==(const tChannelImage&, const tChannelImage&) = default;
};

struct tRelayActionImage {
    u32 type = 0;
    u32 trigger = kResetTrigger;
    u32 time = 0;
    tText relay;
    friend bool operator==(const tRelayActionImage&, const tRelayActionImage&) = default;
};

struct tDirectConnectionImage {
    tText key;
    tText relayList;
    tText lazyOpenList;
    tText lazyCloseList;
    tText antiConnectionList;
    std::vector<tRelayActionImage> connectActions;
    std::vector<tRelayActionImage> disconnectActions;
    friend bool operator==(const tDirectConnectionImage&, const tDirectConnectionImage&) = default;
};

struct tTimingImage {
    u32 openSettling = kNotSet;
    u32 closeSettling = kNotSet;
    u32 reserved = 0;
    u32 advCompleteDelay = kNotSet;
    u32 advCompletePulseWidth = kNotSet;
    u32 scanDelay = kNotSet;
    u32 maxBusRelease = 0;
    u32 digitalFilter = kNotSet;
    friend bool operator==(const tTimingImage&, const tTimingImage&) = default;
};

struct tSwitchStateImage {
    u32 hardwareStateValid = 0;
    tRelayStateImage relayState;
    std::vector<tRelayImage> relays;
    std::vector<tMUXImage> muxes;
    tMatrixImage matrix;
    std::vector<tChannelImage> channels;
    std::vector<tDirectConnectionImage> directConnections;
    tTimingImage timing;
    tText topologyName;
    u32 resetBeforeScanning = 1;
    u32 nonLatchingSwitch = 0;
    u32 breakMode = 0;
    i32 driveLimitOverride = -2;
    std::array<u8, 16> deviceGUID{};
    friend bool operator==(const tSwitchStateImage&, const tSwitchStateImage&) = default;
};

std::vector<u8> encode(const tSwitchStateImage& image);

// Thrown by decode for a stream that ends early, carries bytes after its last item, or holds a
// count that its bytes cannot back.
class tDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
tSwitchStateImage decode(const std::vector<u8>& bytes);

// The image with every map sorted by its key: relays, MUX lists, path texts, channels and direct
// connections. Banks and paths keep their order, which carries meaning.
tSwitchStateImage normalized(tSwitchStateImage image);
// The image without the cached relay actions of its direct connections.
tSwitchStateImage withoutCachedActions(tSwitchStateImage image);

// A readable dump, for failure messages (gtest finds it by name).
void PrintTo(const tSwitchStateImage& image, std::ostream* out);
std::string narrow(const tText& text);

}  // namespace nQVHost
