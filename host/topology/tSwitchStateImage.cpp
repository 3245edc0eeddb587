/*
 * Turns a switch-state image into a flat byte stream and back, and renders it as text. encode()
 * appends the items through tWriter and decode() takes them through tReader; the stream carries no
 * tags, so the two agree by order and width alone, and a field added or moved in one must change
 * at the same place in the other. Malformed bytes end decode() with a tDecodeError. normalized()
 * and withoutCachedActions() return altered copies in which list order or cached actions no longer
 * make a difference, and PrintTo() writes an image out for reading.
 */
#include "host/topology/tSwitchStateImage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>
#include <type_traits>

namespace nQVHost {
namespace {

// Little-endian items without tags; a string is a u32 count and its units.
class tWriter {
public:
    // The methods share the names of the integer types and hide them inside the class, hence the
    // `::` before each type. Values go out as they lie in memory, so the stream is little-endian
    // because the host is.
    void u8(::u8 v) { raw(&v, 1); }
    void u32(::u32 v) { raw(&v, 4); }
    void i32(::i32 v) { raw(&v, 4); }
    void u64(::u64 v) { raw(&v, 8); }
    void text(const tText& s)
    {
        // The count is in UTF-16 units, not bytes, and no terminator follows: u"r0" becomes 02 00
        // 00 00 72 00 30 00.
        u32(static_cast<::u32>(s.size()));
        raw(s.data(), s.size() * 2);
    }
    void raw(const void* data, size_t n)
    {
        auto* b = static_cast<const ::u8*>(data);
        bytes.insert(bytes.end(), b, b + n);
    }
    std::vector<::u8> bytes;
};

// A cursor over bytes that it does not own, so the vector must outlive the reader. at_ moves only
// after a check has passed and thus stays at or below the size, which keeps every `size - at_`
// from wrapping. The `what` arguments serve the error message alone.
class tReader {
public:
    explicit tReader(const std::vector<::u8>& bytes) : bytes_(bytes) { }

    ::u8 u8(const char* what) { return read<::u8>(what); }
    ::u32 u32(const char* what) { return read<::u32>(what); }
    ::i32 i32(const char* what) { return read<::i32>(what); }
    ::u64 u64(const char* what) { return read<::u64>(what); }
    tText text(const char* what)
    {
        ::u64 count = u32(what);
        // Checked before the string is allocated, so a huge count fails here instead of asking for
        // memory. count is 64 bits wide, so doubling a u32 cannot overflow.
        need(count * 2, what);
        tText s(count, u'\0');
        std::memcpy(s.data(), bytes_.data() + at_, count * 2);
        at_ += count * 2;
        return s;
    }
    void raw(void* out, size_t n, const char* what)
    {
        need(n, what);
        std::memcpy(out, bytes_.data() + at_, n);
        at_ += n;
    }
    // A count of items that take at least `itemBytes` each.
    ::u64 count(::u64 n, ::u64 itemBytes, const char* what)
    {
        // The first test keeps the product in the second from overflowing. Callers pass the size
        // of an item whose strings and lists are all empty: with 100 bytes left, 6 actions of 16
        // bytes pass (96) and 7 fail (112). Passing does not promise that the items fit, since
        // their strings may be longer; each later read checks again.
        if (n > bytes_.size() || n * itemBytes > bytes_.size() - at_) fail("a count that the bytes cannot back", what);
        return n;
    }
    void finish()
    {
        // Leftover bytes mean that the stream and this layout disagree, even if every item could
        // be read.
        if (at_ != bytes_.size()) fail("bytes after the last item", "the end");
    }

private:
    template <class T> T read(const char* what)
    {
        T value;
        raw(&value, sizeof value, what);
        return value;
    }
    void need(::u64 n, const char* what)
    {
        // Compares with what is left instead of adding n to at_, a sum that could wrap.
        if (n > bytes_.size() - at_) fail("the stream ends", what);
    }
    [[noreturn]] void fail(const char* problem, const char* what)
    {
        std::ostringstream message;
        // at_ has not moved past the item that failed, so the message gives the byte where it
        // starts; for a rejected count or string length, it is the byte just after that number.
        message << problem << " at byte " << at_ << ", in " << what;
        throw tDecodeError(message.str());
    }

    const std::vector<::u8>& bytes_;
    ::u64 at_ = 0;
};

void writeActions(tWriter& w, const std::vector<tRelayActionImage>& actions)
{
    w.u32(static_cast<u32>(actions.size()));
    for (const tRelayActionImage& action : actions) {
        w.u32(action.type);
        w.u32(action.trigger);
        w.u32(action.time);
        w.text(action.relay);
    }
}

std::vector<tRelayActionImage> readActions(tReader& r)
{
    // 16 bytes are the three u32 and the length of an empty relay name. The vector is sized once
    // from the checked count and then filled in place.
    std::vector<tRelayActionImage> actions(r.count(r.u32("an action count"), 16, "the relay actions"));
    for (tRelayActionImage& action : actions) {
        action.type = r.u32("an action");
        action.trigger = r.u32("an action");
        action.time = r.u32("an action");
        action.relay = r.text("an action");
    }
    return actions;
}

// Takes a u64 because some lists store a u32 count and others a u64; the caller reads the right
// width. An empty text still takes 4 bytes for its length.
std::vector<tText> readTexts(tReader& r, u64 count, const char* what)
{
    std::vector<tText> texts(r.count(count, 4, what));
    for (tText& text : texts) text = r.text(what);
    return texts;
}

void writeRelayState(tWriter& w, const tRelayStateImage& state)
{
    w.u32(state.openCount);
    w.u32(state.closedCount);
    w.u32(state.drivenCount);
    w.u32(state.usageCounting);
    // Counts are not of one width: banks and their relays have u64 counts, relay actions u32.
    // readRelayState must use the same widths, or everything after the count shifts by four bytes.
    w.u64(state.banks.size());
    for (const tBankImage& bank : state.banks) {
        w.u32(bank.number);
        w.u32(bank.value);
        w.u64(bank.relays.size());
        for (const tRelayDataImage& relay : bank.relays) {
            w.u32(relay.index);
            w.u32(relay.usageCount);
            w.u32(relay.driven);
            w.u32(relay.closed);
            w.i32(relay.mode);
        }
    }
}

tRelayStateImage readRelayState(tReader& r)
{
    tRelayStateImage state;
    state.openCount = r.u32("the relay state");
    state.closedCount = r.u32("the relay state");
    state.drivenCount = r.u32("the relay state");
    state.usageCounting = r.u32("the relay state");
    // A bank without relays takes 16 bytes: number, value and the u64 relay count. A relay's data
    // below has five 4-byte values, hence 20.
    state.banks.resize(r.count(r.u64("the bank count"), 16, "the banks"));
    for (tBankImage& bank : state.banks) {
        bank.number = r.u32("a bank");
        bank.value = r.u32("a bank");
        bank.relays.resize(r.count(r.u64("a bank"), 20, "a bank's relays"));
        for (tRelayDataImage& relay : bank.relays) {
            relay.index = r.u32("a relay's data");
            relay.usageCount = r.u32("a relay's data");
            relay.driven = r.u32("a relay's data");
            relay.closed = r.u32("a relay's data");
            relay.mode = r.i32("a relay's data");
        }
    }
    return state;
}

void writeMatrix(tWriter& w, const tMatrixImage& m)
{
    w.u32(m.rows);
    // The pair bytes have no count of their own; the reader works it out from rows. pairBytes must
    // therefore hold rows * (rows + 1) / 2 bytes, or the key count is read from the wrong place.
    for (u8 byte : m.pairBytes) w.u8(byte);
    w.u32(static_cast<u32>(m.keys.size()));
    for (const tText& key : m.keys) w.text(key);
    w.u64(m.names.size());
    for (const tText& name : m.names) w.text(name);
    w.u32(static_cast<u32>(m.paths.size()));
    for (const std::vector<u32>& path : m.paths) {
        w.u32(static_cast<u32>(path.size()));
        for (u32 index : path) w.u32(index);
    }
    w.u32(static_cast<u32>(m.pathTexts.size()));
    for (const tPathTextImage& text : m.pathTexts) {
        w.text(text.text);
        w.u32(text.index);
    }
}

tMatrixImage readMatrix(tReader& r)
{
    tMatrixImage m;
    m.rows = r.u32("the matrix");
    // One byte for each unordered pair of rows, a row with itself included: 3 rows give 3 * 4 / 2
    // = 6. Computed in 64 bits, where even the largest u32 row count does not overflow.
    m.pairBytes.resize(r.count(u64{m.rows} * (u64{m.rows} + 1) / 2, 1, "the pair bytes"));
    for (u8& byte : m.pairBytes) byte = r.u8("the pair bytes");
    // The count is an argument, so it is read before readTexts takes the first text. Keys have a
    // u32 count, names a u64.
    m.keys = readTexts(r, r.u32("the key count"), "the table keys");
    m.names = readTexts(r, r.u64("the name count"), "the channel names");
    m.paths.resize(r.count(r.u32("the path count"), 4, "the paths"));
    for (std::vector<u32>& path : m.paths) {
        path.resize(r.count(r.u32("a path"), 4, "a path"));
        for (u32& index : path) index = r.u32("a path");
    }
    m.pathTexts.resize(r.count(r.u32("the path-text count"), 8, "the path texts"));
    for (tPathTextImage& text : m.pathTexts) {
        text.text = r.text("a path text");
        text.index = r.u32("a path text");
    }
    return m;
}

// Stable, so items with equal keys keep the order in which they came.
template <class T, class K> void sortBy(std::vector<T>& items, K key)
{
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
}

}  // namespace

// Needs i <= j < rows. With 4 rows, row 0 takes bytes 0 to 3, row 1 bytes 4 to 6 and row 2 starts
// at 7, so (2, 3) gives 2 * 4 - 2 * 1 / 2 + 1 = 8. For i = 0 the `i - 1` wraps, but the factor 0
// cancels it.
u64 tMatrixImage::triangleIndex(u32 rows, u32 i, u32 j)
{
    // Rows 0 .. i-1 hold N, N-1, ... N-i+1 bytes.
    return u64{i} * rows - u64{i} * (u64{i} - 1) / 2 + (j - i);
}

u8 tMatrixImage::pairByte(u32 i, u32 j) const
{
    // Only the upper triangle is stored, so (3, 2) reads the same byte as (2, 3). An index past
    // the stored bytes makes at() throw std::out_of_range.
    if (i > j) std::swap(i, j);
    return pairBytes.at(triangleIndex(rows, i, j));
}

// Writes the fields as they stand and checks nothing: flags go out as full u32 values, and lists
// keep the order they have in the image. decode() gives that order back.
std::vector<u8> encode(const tSwitchStateImage& image)
{
    tWriter w;
    w.u32(image.hardwareStateValid);
    writeRelayState(w, image.relayState);

    w.u64(image.relays.size());
    for (const tRelayImage& relay : image.relays) {
        w.text(relay.name);
        w.u32(relay.number);
        w.u64(relay.lines.size());
        for (u32 line : relay.lines) w.u32(line);
        w.i32(relay.value);
    }

    w.u32(static_cast<u32>(image.muxes.size()));
    for (const tMUXImage& mux : image.muxes) {
        w.text(mux.common);
        w.u32(static_cast<u32>(mux.inputs.size()));
        for (const tText& input : mux.inputs) w.text(input);
    }

    writeMatrix(w, image.matrix);

    w.u64(image.channels.size());
    for (const tChannelImage& channel : image.channels) {
        w.text(channel.name);
        w.i32(channel.usage);
        w.text(channel.source);
        w.text(channel.routedFrom);
        w.u32(channel.sharingCapable);
        w.u32(channel.analogBusSharing);
        w.u64(channel.relays.size());
        for (const tText& relay : channel.relays) w.text(relay);
        w.u32(channel.furtherValue);
    }

    w.u32(static_cast<u32>(image.directConnections.size()));
    for (const tDirectConnectionImage& connection : image.directConnections) {
        w.text(connection.key);
        w.text(connection.relayList);
        w.text(connection.lazyOpenList);
        w.text(connection.lazyCloseList);
        w.text(connection.antiConnectionList);
        writeActions(w, connection.connectActions);
        writeActions(w, connection.disconnectActions);
    }

    // The eight timing values have no count. decode() lists the same fields in the same order, and
    // the two lists must change together.
    const tTimingImage& t = image.timing;
    for (u32 value : {t.openSettling, t.closeSettling, t.reserved, t.advCompleteDelay, t.advCompletePulseWidth,
             t.scanDelay, t.maxBusRelease, t.digitalFilter})
        w.u32(value);
    w.text(image.topologyName);
    w.u32(image.resetBeforeScanning);
    w.u32(image.nonLatchingSwitch);
    w.u32(image.breakMode);
    w.i32(image.driveLimitOverride);
    // Raw bytes with no length before them; both sides take the size from the field itself.
    w.raw(image.deviceGUID.data(), image.deviceGUID.size());
    return w.bytes;
}

// Any failed check throws out of the function, so a caller gets either a whole image or none. Each
// count is tested against the remaining bytes before its vector is resized, which ties the memory
// used to the length of the stream.
tSwitchStateImage decode(const std::vector<u8>& bytes)
{
    tReader r(bytes);
    tSwitchStateImage image;
    image.hardwareStateValid = r.u32("the hardware-state-valid flag");
    image.relayState = readRelayState(r);

    // 20 bytes at least: name length 4, number 4, u64 line count 8, value 4.
    image.relays.resize(r.count(r.u64("the relay count"), 20, "the relays"));
    for (tRelayImage& relay : image.relays) {
        relay.name = r.text("a relay");
        relay.number = r.u32("a relay");
        relay.lines.resize(r.count(r.u64("a relay"), 4, "a relay's lines"));
        for (u32& line : relay.lines) line = r.u32("a relay's lines");
        relay.value = r.i32("a relay");
    }

    image.muxes.resize(r.count(r.u32("the MUX count"), 8, "the MUX lists"));
    for (tMUXImage& mux : image.muxes) {
        mux.common = r.text("a MUX list");
        mux.inputs = readTexts(r, r.u32("a MUX list"), "a MUX list's inputs");
    }

    image.matrix = readMatrix(r);

    // 36 bytes at least: three empty texts (12), usage and the two sharing values (12), the u64
    // relay count (8) and the further value (4). A field added to the channel raises this number.
    image.channels.resize(r.count(r.u64("the channel count"), 36, "the channels"));
    for (tChannelImage& channel : image.channels) {
        channel.name = r.text("a channel");
        channel.usage = r.i32("a channel");
        channel.source = r.text("a channel");
        channel.routedFrom = r.text("a channel");
        channel.sharingCapable = r.u32("a channel");
        channel.analogBusSharing = r.u32("a channel");
        channel.relays = readTexts(r, r.u64("a channel"), "a channel's relays");
        channel.furtherValue = r.u32("a channel");
    }

    // 28 bytes at least: five empty texts (20) and two empty action lists (8).
    image.directConnections.resize(r.count(r.u32("the direct-connection count"), 28, "the direct connections"));
    for (tDirectConnectionImage& connection : image.directConnections) {
        connection.key = r.text("a direct connection");
        connection.relayList = r.text("a direct connection");
        connection.lazyOpenList = r.text("a direct connection");
        connection.lazyCloseList = r.text("a direct connection");
        connection.antiConnectionList = r.text("a direct connection");
        connection.connectActions = readActions(r);
        connection.disconnectActions = readActions(r);
    }

    tTimingImage& t = image.timing;
    // Pointers, so that the loop fills the fields of the image itself.
    for (u32* value : {&t.openSettling, &t.closeSettling, &t.reserved, &t.advCompleteDelay, &t.advCompletePulseWidth,
             &t.scanDelay, &t.maxBusRelease, &t.digitalFilter})
        *value = r.u32("the timing values");
    image.topologyName = r.text("the topology name");
    image.resetBeforeScanning = r.u32("the reset-before-scanning flag");
    image.nonLatchingSwitch = r.u32("the non-latching flag");
    image.breakMode = r.u32("the break mode");
    image.driveLimitOverride = r.i32("the drive limit override");
    r.raw(image.deviceGUID.data(), image.deviceGUID.size(), "the device GUID");
    r.finish();
    return image;
}

// Works on its own copy. Names sort by plain comparison of units, so case matters. Banks, MUX
// inputs, a channel's relays and the matrix's keys, names and paths keep their order, so
// differences there remain visible.
tSwitchStateImage normalized(tSwitchStateImage image)
{
    sortBy(image.relays, [](const tRelayImage& relay) { return relay.name; });
    sortBy(image.muxes, [](const tMUXImage& mux) { return mux.common; });
    // The index is part of the key, so entries with the same text also come out in a fixed order.
    sortBy(image.matrix.pathTexts, [](const tPathTextImage& text) { return std::make_pair(text.text, text.index); });
    sortBy(image.channels, [](const tChannelImage& channel) { return channel.name; });
    sortBy(image.directConnections, [](const tDirectConnectionImage& connection) { return connection.key; });
    return image;
}

// Empties both action lists of every direct connection in a copy; the connection's texts stay. An
// encoded result has a count of 0 for each list.
tSwitchStateImage withoutCachedActions(tSwitchStateImage image)
{
    for (tDirectConnectionImage& connection : image.directConnections) {
        connection.connectActions.clear();
        connection.disconnectActions.clear();
    }
    return image;
}

std::string narrow(const tText& text)
{
    std::string out;
    for (char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F) {
            out += static_cast<char>(unit);
        } else {
            // Six characters and the terminator take 7 of the 8 bytes.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
            out += escape;
        }
    }
    return out;
}

namespace {

template <class T> std::string list(const std::vector<T>& items)
{
    std::ostringstream out;
    out << "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i != 0) out << ", ";
        // Texts go through narrow(), since a char stream does not print UTF-16 strings. The unary
        // plus promotes small integers to int, so a u8 prints as a number and not as a character.
        if constexpr (std::is_same_v<T, tText>)
            out << narrow(items[i]);
        else
            out << +items[i];
    }
    out << "]";
    return out.str();
}

void printActions(std::ostream& out, const char* what, const std::vector<tRelayActionImage>& actions)
{
    out << "    " << what << ":";
    for (const tRelayActionImage& a : actions)
        out << " (" << a.type << " " << a.trigger << " " << a.time << " " << narrow(a.relay) << ")";
    out << "\n";
}

}  // namespace

// Takes the stream by pointer, the form of printer that GoogleTest looks for beside a type. It
// prints lists in their stored order, so two normalized images give texts that can be compared
// line by line.
void PrintTo(const tSwitchStateImage& image, std::ostream* os)
{
    std::ostream& out = *os;
    const tRelayStateImage& rs = image.relayState;
    out << "\nhardware state valid " << image.hardwareStateValid << "\n";
    out << "relay state: open " << rs.openCount << ", closed " << rs.closedCount << ", driven " << rs.drivenCount
        << ", usage counting " << rs.usageCounting << "\n";
    for (const tBankImage& bank : rs.banks) {
        out << "  bank " << bank.number << " value " << bank.value << ":";
        for (const tRelayDataImage& d : bank.relays)
            out << " [" << d.index << ": usage " << d.usageCount << " driven " << d.driven << " closed " << d.closed
                << " mode " << d.mode << "]";
        out << "\n";
    }
    for (const tRelayImage& relay : image.relays)
        out << "relay " << narrow(relay.name) << " #" << relay.number << " lines " << list(relay.lines) << " value "
            << relay.value << "\n";
    for (const tMUXImage& mux : image.muxes) out << "mux " << narrow(mux.common) << " " << list(mux.inputs) << "\n";
    const tMatrixImage& m = image.matrix;
    out << "matrix " << m.rows << " rows, keys " << list(m.keys) << ", names " << list(m.names) << "\n";
    // The size test guards images filled by hand: if the bytes do not match the row count, the
    // rows are left out and pairByte() cannot throw in the middle of the output.
    for (u32 i = 0; i < m.rows && m.pairBytes.size() == u64{m.rows} * (m.rows + 1) / 2; ++i) {
        out << "  row " << i << ":";
        // Prints the full square although half of it is stored; pairByte() mirrors the lower half.
        for (u32 j = 0; j < m.rows; ++j) out << " " << +m.pairByte(i, j);
        out << "\n";
    }
    for (const std::vector<u32>& path : m.paths) out << "  path " << list(path) << "\n";
    for (const tPathTextImage& text : m.pathTexts)
        out << "  path text " << narrow(text.text) << " -> " << text.index << "\n";
    for (const tChannelImage& c : image.channels)
        out << "channel " << narrow(c.name) << " usage " << c.usage << " source " << narrow(c.source) << " routed from "
            << narrow(c.routedFrom) << " sharing " << c.sharingCapable << "/" << c.analogBusSharing << " relays "
            << list(c.relays) << " value " << c.furtherValue << "\n";
    for (const tDirectConnectionImage& d : image.directConnections) {
        out << "direct " << narrow(d.key) << ": relays " << narrow(d.relayList) << "; lazy open "
            << narrow(d.lazyOpenList) << "; lazy close " << narrow(d.lazyCloseList) << "; anti "
            << narrow(d.antiConnectionList) << "\n";
        printActions(out, "connect", d.connectActions);
        printActions(out, "disconnect", d.disconnectActions);
    }
    const tTimingImage& t = image.timing;
    out << "timing " << t.openSettling << " " << t.closeSettling << " " << t.reserved << " " << t.advCompleteDelay
        << " " << t.advCompletePulseWidth << " " << t.scanDelay << " " << t.maxBusRelease << " " << t.digitalFilter
        << "\n";
    out << "topology " << narrow(image.topologyName) << ", reset before scanning " << image.resetBeforeScanning
        << ", non-latching " << image.nonLatchingSwitch << ", break mode " << image.breakMode << ", drive limit "
        << image.driveLimitOverride << ", GUID";
    for (u8 byte : image.deviceGUID) out << " " << +byte;
    out << "\n";
}

}  // namespace nQVHost
