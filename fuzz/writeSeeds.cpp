// Writes the first inputs of each fuzz target into <directory>/<target>/, made with the host's tools
// (topology builder, typed requests' streams, card records) so that the fuzzers start past
// configure and past the checks of every record.
//
//     fuzzSeeds build/fuzz/seeds
#include "carrier/driver/carrierControlCodes.h"
#include "fuzz/fuzzSupport.h"
#include "fuzz/switchTopology.h"
#include "fuzz/tesselDevice.h"
#include "host/carrier/cardRecord.h"
#include "host/carrier/tFlashChipModel.h"
#include "host/requests/tDriverRequests.h"
#include "lib/registers/tPloxMarshal.h"
#include "switchDriver/controlCodes.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using nQVFuzz::tSeed;
using nQVHost::tDriverRequests;
using nQVHost::tTerminalRequest;
using namespace nQVHost::nActionType;

std::filesystem::path root;

void write(const std::string& target, const std::string& name, const tSeed& seed)
{
    std::filesystem::create_directories(root / target);
    std::ofstream out(root / target / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.data().data()), static_cast<std::streamsize>(seed.data().size()));
}

// A request of the switch-driver target: its code, the growable output block, its input.
tSeed& request(tSeed& seed, u32 code, const std::vector<u8>& input)
{
    // The target adds the first code back after % 47, so the code goes in as an offset: 1005
    // becomes 5 and is read as 1005. The 3 picks kGrowable from kRooms. The length has 16 bits, so
    // an input must stay below 65536 bytes, or the records after it are read from the wrong place.
    return seed.u8s(static_cast<u8>(code - nQVKOR100::kFirstControlCode))
        .u8s(3)
        .u16s(static_cast<u16>(input.size()))
        .bytes(input);
}

tTerminalRequest terminal(u32 type, std::u16string_view a, std::u16string_view b)
{
    return {.type = type, .first = nQVHost::tText(a), .second = nQVHost::tText(b)};
}

void switchRequests()
{
    using namespace nQVKOR100;
    std::vector<u8> configure =
        tDriverRequests::configurationStream(nQVFuzz::matrixConfiguration(), nQVFuzz::matrixTopology());
    // Each seed starts from its own copy: auto drops the reference that bytes() returns, so the
    // caller gets no reference to the temporary tSeed, which dies with the statement.
    auto configured = [&] { return tSeed().u32s(static_cast<u32>(configure.size())).bytes(configure); };
    write("switchRequestsFuzz", "configure", configured());

    tSeed connects = configured();
    // Two rows share no crosspoint, so this route needs a column; c3 is the one reserved for
    // routing, and the states asked for below are those of kr0c3 and kr1c3.
    request(connects, kControlExecuteTerminalActions,
        tDriverRequests::terminalActionStream({terminal(kConnect, u"r0", u"r1")}));
    request(connects, kControlFindPath, tDriverRequests::terminalActionStream({terminal(kConnect, u"r2", u"c0")}));
    request(connects, kControlGetRelayStates, tDriverRequests::relayStateActionStream({u"kr0c3", u"kr1c3"}));
    request(connects, kControlSerializeSwitchState, {});
    request(connects, kControlGetTopologyAndPaths, tSeed().u32s(0).data());
    request(connects, kControlExecuteTerminalActions,
        tDriverRequests::terminalActionStream({terminal(kDisconnect, u"r0", u"r1")}));
    request(connects, kControlResetSwitch, {});
    write("switchRequestsFuzz", "connect", connects);

    tSeed relays = configured();
    request(relays, kControlExecuteRelayActions,
        tDriverRequests::relayActionStream({{.type = kCloseRelay, .relay = u"kr0c0"}}));
    request(relays, kControlExecuteAndTestSettled,
        tDriverRequests::relayActionStream({{.type = kOpenRelay, .relay = u"kr0c0"}}));
    request(relays, kControlGetRelayCounts, tDriverRequests::relayStateActionStream({u"kr0c0"}));
    // The 4 counts bytes, not characters: r and 2 take four in UTF-16. name() would write 2 here.
    request(relays, kControlSetChannelUsage, tSeed().u32s(4).bytes({'r', 0, '2', 0}).u32s(1).data());
    request(relays, kControlReload,
        tDriverRequests::switchStateStream(nQVFuzz::matrixConfiguration(), nQVFuzz::matrixTopology()));
    write("switchRequestsFuzz", "relays", relays);
}

// A name as the driver's blocks carry it: u32 count of characters, then UTF-16.
tSeed& name(tSeed& seed, std::u16string_view text)
{
    // Counts characters, not bytes: k1_0 gives 4 and then eight bytes, the low one of each pair
    // first.
    seed.u32s(static_cast<u32>(text.size()));
    for (char16_t c : text) seed.u16s(c);
    return seed;
}

void tesselRequests()
{
    using namespace nQVKOR100;
    namespace nCarrier = nQVTESSEL100::nCarrierControl;
    // The top bit sends the record to the carrier instead of the device's driver, and the target
    // masks it off before % 25. The 25 offsets fit below it, so offset 3 becomes 0x83 and comes
    // back as 3.
    auto carrier = [](tSeed& seed, u32 code, const tSeed& input) {
        seed.u8s(static_cast<u8>(0x80 | (code - nCarrier::kFirst))).u8s(3);
        seed.u16s(static_cast<u16>(input.data().size())).bytes(input.data());
    };
    std::vector<u8> configure =
        tDriverRequests::configurationStream(nQVFuzz::tesselConfiguration(), nQVFuzz::tesselTopology());
    auto configured = [&] { return tSeed().u32s(static_cast<u32>(configure.size())).bytes(configure); };
    auto connect = [](std::u16string_view a, std::u16string_view b) {
        return tDriverRequests::terminalActionStream({terminal(kConnect, a, b)});
    };
    write("tesselRequestsFuzz", "configure", configured());

    tSeed connects = configured();
    request(connects, kControlExecuteTerminalActions, connect(u"com1_0", u"no1_0"));
    request(connects, kControlExecuteTerminalActions, connect(u"com2_1", u"no2_1"));
    request(connects, kControlGetRelayStates, tDriverRequests::relayStateActionStream({u"k1_0", u"k2_1"}));
    request(connects, kControlGetRelayCounts, tDriverRequests::relayStateActionStream({u"k1_0"}));
    for (u32 code : {kControlGetCloseSettlingTime, kControlTesselDevice1037, kControlTesselDevice1038,
             kControlTesselDevice1039, kControlGetSimulated, kControlNothingEither})
        request(connects, code, {});
    request(connects, kControlExecuteTerminalActions,
        tDriverRequests::terminalActionStream({terminal(kDisconnect, u"com1_0", u"no1_0")}));
    request(connects, kControlResetSwitch, {});
    write("tesselRequestsFuzz", "connect", connects);

    tSeed relays = configured();
    request(relays, kControlExecuteRelayActions,
        tDriverRequests::relayActionStream(
            {{.type = kCloseRelay, .relay = u"k2_0"}, {.type = kCloseRelay, .relay = u"k1_1"}}));
    request(relays, kControlExecuteAndTestSettled,
        tDriverRequests::relayActionStream({{.type = kOpenRelay, .relay = u"k2_0"}}));
    request(relays, kControlSetCloseSettlingTime, tSeed().u32s(1000).data());
    request(relays, kControlSetSimulationMode, tSeed().u32s(1).data());
    request(relays, kControlSetSimulationMode, tSeed().u32s(0).data());
    tSeed count;
    name(count, u"k1_0").u32s(5);
    request(relays, kControlRelayCountOperation, count.data());
    request(relays, kControlReload,
        tDriverRequests::switchStateStream(nQVFuzz::tesselConfiguration(), nQVFuzz::tesselTopology()));
    request(relays, kControlSerializeSwitchState, {});
    write("tesselRequestsFuzz", "relays", relays);

    // The carrier's requests between the device's: its lines, a stop and a start, the device gone.
    constexpr u32 kDevice = 2;  // the carrier's id of the device: its first card's slot
    tSeed underFoot = configured();
    request(underFoot, kControlExecuteTerminalActions, connect(u"com1_0", u"no1_0"));
    carrier(underFoot, nCarrier::kQueryLine, tSeed().u32s(kDevice).u32s(3).u32s(1));
    carrier(underFoot, nCarrier::kGetDevices, tSeed());
    carrier(underFoot, nCarrier::kStop, tSeed());
    // Reaches the device's driver between the carrier's stop and start.
    request(underFoot, kControlExecuteTerminalActions, connect(u"com1_1", u"no1_1"));
    carrier(underFoot, nCarrier::kStart, tSeed().u32s(0));
    // Adds the device again with the record for slots 2 and 4, before the reload; the removal
    // below names it by kDevice, the first of these slots.
    carrier(underFoot, nCarrier::kAddDevice,
        tSeed().bytes(nQVTest::bytesOf(nQVTest::tTesselDeviceBench::deviceRecord(nQVFuzz::kTesselSlots))));
    request(underFoot, kControlReload,
        tDriverRequests::switchStateStream(nQVFuzz::tesselConfiguration(), nQVFuzz::tesselTopology()));
    request(underFoot, kControlExecuteTerminalActions, connect(u"com1_1", u"no1_1"));
    request(underFoot, kControlNothingEither, {});
    carrier(underFoot, nCarrier::kRemoveDevice, tSeed().u32s(kDevice));
    request(underFoot, kControlExecuteTerminalActions, connect(u"com1_2", u"no1_2"));
    request(underFoot, kControlResetSwitch, {});
    write("tesselRequestsFuzz", "carrier", underFoot);
}

void fifoSettings()
{
    nQVHost::tScanSettings scan;
    scan.actions = {terminal(kConnect, u"r2", u"c0"),
        {.type = kWaitForTrigger, .first = {}, .second = {}, .trigger = 1000}, terminal(kDisconnect, u"r2", u"c0"),
        terminal(kConnect, u"r2", u"c1")};
    // Topology name, command class and GUID repeat what fifoSettingsFuzz configures, so the
    // settings name the device that it has running.
    scan.topologyName = u"matrix4x4";
    scan.commandClass = nQVFuzz::kCommandClass;
    scan.continuous = 0;
    scan.maxEntryExecuteTime = 5000;
    scan.deviceGUID = nQVFuzz::kDriverGUID.bytes();
    // The two seeds differ only in the continuous setting. The bytes after the stream are indexes
    // into the target's kControls, not controls: 4 sends 0x102, and 0 to 3 send 1 to 4.
    for (u32 continuous : {0u, 1u}) {
        scan.continuous = continuous;
        std::vector<u8> stream = tDriverRequests::scanSettingsStream(scan);
        // Load, start, a software trigger, stop, end the scan.
        tSeed seed = tSeed().u32s(static_cast<u32>(stream.size())).bytes(stream).u8s(0).u8s(1).u8s(4).u8s(2).u8s(3);
        write("fifoSettingsFuzz", continuous != 0 ? "continuous" : "once", seed);
    }
}

void marshalRequests()
{
    using namespace nQVKOR100::nMarshalRequest;
    // Writes one byte per character, unlike the UTF-16 name() above, which it hides here.
    // Returning the seed itself would give a copy, and the numbers chained after the name would be
    // lost with it; std::ref keeps them in the caller's seed.
    auto name = [](tSeed& seed, std::string_view text) {
        seed.u32s(static_cast<u32>(text.size())).bytes(std::vector<u8>(text.begin(), text.end()));
        return std::ref(seed);
    };
    // Room 2 is an output block of 64 bytes in this target's kRooms.
    auto request = [](tSeed& seed, u32 code, const tSeed& input) {
        seed.u8s(static_cast<u8>(code - kFirst)).u8s(2).u16s(static_cast<u16>(input.data().size())).bytes(input.data());
    };
    const std::string map = "tBaseRegisterMap_Ver110f11062413";
    tSeed seed;
    tSeed in;
    // The writers append, so `in` is replaced by an empty seed before each further input. This
    // write precedes the read of the same address.
    name(in, map).get().u32s(0x8000000C).u32s(7).u32s(0);
    request(seed, kWriteRegister, in);
    in = tSeed();
    name(in, map).get().u32s(0x8000000C).u32s(0);
    request(seed, kReadRegister, in);
    in = tSeed();
    name(in, "slotFlash1").get().u32s(0x10000).u32s(16).u32s(0);
    request(seed, kReadMemory, in);
    in = tSeed();
    // The 2 is the number of data bytes that follow, 0x12 and 0x34; change them together.
    name(in, "slotFlash2").get().u32s(0x100).u32s(2).u8s(0x12).u8s(0x34).u32s(0);
    request(seed, kWriteMemory, in);
    request(seed, kRegMapListLength, tSeed());
    request(seed, kRegMapList, tSeed());
    in = tSeed();
    name(in, "*").get().u32s(1);
    request(seed, kFlushRegMap, in);
    in = tSeed();
    name(in, map).get().u32s(0x8000000C);
    request(seed, kDecodeAddress64, in);
    write("marshalRequestsFuzz", "requests", seed);
}

void carrierRequests()
{
    namespace nCarrier = nQVTESSEL100::nCarrierControl;
    // The offset goes in without the top bit: in this target a set bit selects the marshal's
    // requests, while in the Tessel target it selects the carrier's.
    auto request = [](tSeed& seed, u32 code, const tSeed& input) {
        seed.u8s(static_cast<u8>(code - nCarrier::kFirst)).u8s(3).u16s(static_cast<u16>(input.data().size()));
        seed.bytes(input.data());
    };
    tSeed seed;
    request(seed, nCarrier::kGetDevices, tSeed());
    request(seed, nCarrier::kGetCarrierInfo, tSeed());
    request(seed, nCarrier::kGetSlotPowerUsage, tSeed().u32s(2));
    request(seed, nCarrier::kGetCarrierPowerLimit, tSeed().u32s(nCarrier::kAnySlot));
    request(seed, nCarrier::kGetCardRevision, tSeed().u32s(3));
    // Reserve, query and unreserve carry the same three numbers, so the query comes between taking
    // the line and giving it back.
    request(seed, nCarrier::kReserveLine, tSeed().u32s(1).u32s(4).u32s(1));
    request(seed, nCarrier::kQueryLine, tSeed().u32s(1).u32s(4).u32s(1));
    request(seed, nCarrier::kUnreserveLine, tSeed().u32s(1).u32s(4).u32s(1));
    request(seed, nCarrier::kReadRelayCounts, tSeed());
    request(seed, nCarrier::kStop, tSeed());
    request(seed, nCarrier::kStart, tSeed().u32s(0));
    write("carrierRequestsFuzz", "requests", seed);
}

void cardRecords()
{
    for (u32 checksumError : {0u, 1u}) {
        nQVHost::tFlashChipModel chip;
        nQVHost::tCardRecord record = nQVHost::tCardRecord::wellFormed(QV_PCI_VENDOR_ID, 0x7301);
        record.checksumError = checksumError;
        nQVHost::writeCardRecord(chip, record);
        auto header = chip.memory().begin() + nQVHost::tFlashChipModel::kSize / 2;
        tSeed seed;
        // Must be as long as the target's kHeaderBytes: with 24 bytes here, the first eight tag
        // bytes would be read as header.
        seed.bytes(std::vector<u8>(header, header + 32));
        // Eight bytes for each tag and room for two entries more: three tags give 40 bytes. The
        // target leaves the rest of the tag area erased.
        seed.bytes(std::vector<u8>(header + 0x2000, header + 0x2000 + 8 * (record.tags.size() + 2)));
        write("cardRecordFuzz", checksumError != 0 ? "checksum" : "good", seed);
    }
}

void insertionLoss()
{
    // Product 30138, 1003 MHz on its first path; the header: two marks, the reference, start, stop
    // and step (x 100, x 100, x 1000), eight paths of six points.
    tSeed seed = tSeed().u8s(0).u32s(1003).u8s(0);
    // The block's words are big-endian, the reverse of what u32s() writes: 100000 goes in as 00 01
    // 86 A0.
    auto bigEndian = [&seed](u32 value) {
        for (u32 i = 0; i < 4; ++i) seed.u8s(static_cast<u8>(value >> (24 - 8 * i)));
    };
    // Start 1000 and stop 1010 in steps of 2 give (1010 - 1000) / 2 + 1 = 6 points for each path,
    // which the loop below must match. The lookup at 1003 falls between the points 1002 and 1004.
    for (u32 word : {0xA1u, 0xA2u, 0x1FFu, 100000u, 101000u, 2000u, 8u}) bigEndian(word);
    // Each value tells its place: 13 is point 1 of path 2, counted from 0, and gives 2010.
    for (u32 point = 0; point < 8 * 6; ++point) bigEndian(1000 * (point / 6) + 10 * (point % 6));
    write("insertionLossFuzz", "table", seed);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    // Has to be set before the writers run, since write() builds its paths on it. They share
    // nothing else, so their order is free.
    root = argv[1];
    switchRequests();
    tesselRequests();
    fifoSettings();
    marshalRequests();
    carrierRequests();
    cardRecords();
    insertionLoss();
    return 0;
}
