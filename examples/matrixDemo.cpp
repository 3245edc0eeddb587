// A first look at the driver from above, as the user-mode half and the framework drive it: load the
// module, configure a 4 x 4 matrix on a modelled CA2 module in a PXI slot, connect two rows through
// the routing column, watch a connect be refused, and run a short scan. Then two Tessel carriers
// joined by the expansion bus, a device on each: one device connects over an analog-bus line and the
// other carrier's device is refused the same line. Last, unload. Each step prints the request, the
// route, the command words that reached the hardware and the relays that are closed.
//
// The module is a model of the hardware behind the stand-in's bus: it decodes the words by itself,
// so the grid shows what the hardware did, not what the driver meant to do.
#include "carrier/driver/carrierControlCodes.h"
#include "carrier/utility/makerIdentity.h"
#include "carrier/utility/tCarrierInfo.h"
#include "carrier/utility/tDeviceInfo.h"
#include "host/carrier/cardRecord.h"
#include "host/carrier/tCarrierModel.h"
#include "host/loader/tModuleLoader.h"
#include "host/loader/tNamedDriver.h"
#include "host/models/tCARegisters.h"
#include "host/models/tPXIModuleModel.h"
#include "host/requests/tDriverRequests.h"
#include "host/topology/tTopology.h"
#include "platform/fenra/runtimeControl.h"
#include "platform/vek/allocatorControl.h"
#include "platform/vek/deviceTreeControl.h"
#include "platform/vek/threadControl.h"
#include "platform/vek/timeControl.h"

#include <cstdio>
#include <string>

namespace {

using nQVHost::tText;
using nQVTESK100::tStatus2;

constexpr u32 kDeviceID = 7;
constexpr const char* kDriverClass = "nQVKOR100::tCA2DriverPXI";
constexpr const char* kCommandClass = "nQVKOR100::nCA2CommandSeeds::tK41Command";
// The framework's name for this driver instance: the registries key on it, the scan settings use it.
const nQVULM100::tGUID kDriverGUID(std::array<u8, 16>{0xDE, 0x30, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});

// The CA2 module's command register takes immediate words; its FIFO data register the scan's words.
constexpr u32 kCommandRegister = nQVHost::tCARegisters::kCommand;
constexpr u32 kFIFORegister = nQVHost::tCARegisters::kFIFOData;

// The FIFO supervisor's control requests, and the trigger number of a software trigger.
enum : u32 { kLoad = 1, kStart = 2, kStop = 3, kEndScan = 4, kSoftwareTrigger = 0x102 };
constexpr u32 kSoftwareTriggerNumber = 1000;

std::string narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// Report items turn themselves into text through a translator; this one writes them plainly.
class tPlainText final : public nQVTESK100::iReportableTranslator {
public:
    std::u16string_view openingText() const noexcept override { return u""; }
    void beginItem(nQVVEK100::tWString&) const noexcept override { }
    bool appendValue(nQVVEK100::tWString& out, i32 value) const noexcept override { return number(out, value); }
    bool appendValue(nQVVEK100::tWString& out, u32 value) const noexcept override { return number(out, value); }
    bool appendValue(nQVVEK100::tWString& out, std::u16string_view value) const noexcept override
    {
        return out.append(value);
    }
    std::u16string_view separatorText() const noexcept override { return u", "; }

private:
    static bool number(nQVVEK100::tWString& out, long long value) noexcept
    {
        std::string digits = std::to_string(value);
        return out.append(std::u16string(digits.begin(), digits.end()));
    }
};

// What a report item is, by its usage number: the ones that a connect reports.
const char* usageName(u32 usage)
{
    switch (usage) {
    case 0: return "channel";
    case 1: return "driver GUID";
    case 76: return "relay";
    case 80: return "channel pair";
    case 192: return "sources of the pair";
    case 401: return "analog-bus line";
    default: return "item";
    }
}

void printStatus(const tStatus2& status)
{
    std::printf("  status: %d\n", status.getCode());
    const nQVTESK100::tStatus2Description* description = status.getDescription();
    if (description == nullptr) return;
    tPlainText translator;
    for (u64 i = 0; i < description->itemCount(); ++i) {
        nQVVEK100::tWString text;
        tStatus2 own;
        description->itemAt(i).toString(translator, text, own);
        u32 usage = description->usageAt(i);
        std::printf("    report item %u (%s): %s\n", usage, usageName(usage), narrow(text.str()).c_str());
    }
}

// The device: rows r0 to r3 and columns c0 to c3, one crosspoint relay each (kr0c0 is relay 0,
// kr3c3 relay 15). Column c3 is reserved for routing, so that two rows can be joined through it.
struct tMatrix {
    nQVHost::tTopology topology;
    nQVHost::tMatrixNames names;

    tMatrix()
    {
        topology.topologyName(u"matrix4x4");
        names = topology.matrix({.rows = 4, .columns = 4});
        topology.reserveForRouting({u"c3"});
        topology.timing().closeSettling = 300;  // microseconds
        topology.nonLatchingSwitch(1);
        topology.hardwareStateValid(1);
    }
};

// What the module has seen since the last look: the words written to one of its registers.
class tBusWatch {
public:
    explicit tBusWatch(nQVHost::tCARegisters& registers) : registers_(registers) { }

    void printWords(u32 reg, const char* what)
    {
        const auto& log = registers_.log();
        std::printf("  %s:", what);
        u32 words = 0;
        for (size_t i = seen_; i < log.size(); ++i)
            if (log[i].write && log[i].reg == reg) {
                std::printf(" 0x%08X", log[i].value);
                ++words;
            }
        std::printf("%s\n", words == 0 ? " none" : "");
        seen_ = log.size();
    }

    void printClosedRelays(tMatrix& matrix)
    {
        std::printf("  closed relays:\n       ");
        for (const tText& column : matrix.names.columns) std::printf(" %s", narrow(column).c_str());
        std::printf("\n");
        for (u32 row = 0; row < matrix.names.rows.size(); ++row) {
            std::printf("    %s ", narrow(matrix.names.rows[row]).c_str());
            for (u32 column = 0; column < matrix.names.columns.size(); ++column) {
                u32 relay = matrix.topology.relay(matrix.names.relay(row, column)).number();
                std::printf("  %c", registers_.isClosed(relay) ? 'X' : '.');
            }
            std::printf("\n");
        }
    }

private:
    nQVHost::tCARegisters& registers_;
    size_t seen_ = 0;
};

void printRoute(nQVHost::tDriverRequests& driver, std::u16string_view a, std::u16string_view b)
{
    tStatus2 status;
    nQVHost::tPathAnswer answer = driver.findPath(a, b, status);
    std::printf("  route (request 1014, find path):");
    bool found = false;
    for (const nQVHost::tTerminalRequest& action : answer.actions)
        for (size_t i = 0; i < action.path.size(); ++i) {
            std::printf("%s%s", i == 0 ? " " : " -> ", narrow(action.path[i]).c_str());
            found = true;
        }
    std::printf("%s\n", found ? "" : " none");
}

// The poll timer of a scan runs on the platform's clock; here it is a virtual one, moved by hand,
// so that the demo takes no time and prints the same on every run.
void letTimePass(u64 milliseconds)
{
    nQVVEK100::nTest::advanceVirtualClock(milliseconds * 1'000'000);
    nQVVEK100::nTest::waitForParkedThreads();
}

// One connect request (control 1008), with the route it takes, the words it sends and the relays
// it leaves closed. A refused connect leaves its code and report items in the status.
void connect(
    nQVHost::tDriverRequests& driver, tBusWatch& bus, tMatrix& matrix, std::u16string_view a, std::u16string_view b)
{
    std::printf("\nconnect %s to %s\n", narrow(a).c_str(), narrow(b).c_str());
    printRoute(driver, a, b);
    std::printf("  request: 1008 execute terminal actions, connect %s %s\n", narrow(a).c_str(), narrow(b).c_str());
    tStatus2 status;
    driver.connect(a, b, status);
    printStatus(status);
    bus.printWords(kCommandRegister, "words on the bus");
    bus.printClosedRelays(matrix);
}

nQVHost::tTerminalRequest connection(u32 type, std::u16string_view a, std::u16string_view b)
{
    return {.type = type, .first = tText(a), .second = tText(b)};
}

void runScan(tBusWatch& bus, tMatrix& matrix)
{
    using namespace nQVHost::nActionType;
    std::printf("\nscan r2 over c0 and c1\n");
    std::printf("  settings: connect r2 to c0, wait for a software trigger, disconnect r2 from c0, connect r2 to c1\n");
    nQVHost::tScanSettings scan;
    scan.actions = {connection(kConnect, u"r2", u"c0"),
        {.type = kWaitForTrigger, .first = {}, .second = {}, .trigger = kSoftwareTriggerNumber},
        connection(kDisconnect, u"r2", u"c0"), connection(kConnect, u"r2", u"c1")};
    scan.topologyName = u"matrix4x4";  // the supervisor refuses a device of another topology
    scan.commandClass = kCommandClass;
    scan.continuous = 0;
    scan.maxEntryExecuteTime = 5000;
    scan.deviceGUID = kDriverGUID.bytes();

    // The settings come from user mode as a whole object in a stream, which the framework reads.
    std::vector<u8> stream = nQVHost::tDriverRequests::scanSettingsStream(scan);
    nQVFENRA100::tParameterBlock block;
    block.load(stream.data(), stream.size());
    i32 code = 0;
    nQVULM100::tObject* settings = block.getReader().readObject(code);

    // The framework creates the FIFO supervisor by name and drives it. While it holds its resource
    // the supervisor borrows the driver's switch state and FIFO primitive; it works out the words on
    // a copy of the switch state, so the r0 to r1 route stays as it is.
    tStatus2 status;
    nQVFENRA100::tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
    nQVFENRA100::tSupervisorMap map;
    task.configure(nQVULM100::brokerCast<nQVFENRA100::iPrimitiveSettings>(settings), status);
    task.reserve(map, status);
    std::printf("  request: load (supervisor control 1)\n");
    task.control(kLoad, status);
    bus.printWords(kFIFORegister, "words loaded into the FIFO");
    std::printf("  request: start (supervisor control 2)\n");
    task.control(kStart, status);
    letTimePass(31);
    bus.printClosedRelays(matrix);
    std::printf("  request: software trigger (supervisor control 0x102)\n");
    task.control(kSoftwareTrigger, status);
    letTimePass(31);
    letTimePass(31);  // the poll timer looks every 30 ms and then posts its event
    std::printf("  is-done events: %u\n", task.facade().stream().isDoneEvents());
    bus.printClosedRelays(matrix);
    std::printf("  request: stop, end the scan, release (supervisor controls 3 and 4)\n");
    task.control(kStop, status);
    task.control(kEndScan, status);
    task.release(status);
    printStatus(status);
    if (settings != nullptr) settings->getClass(code).deleteInstance(settings, code);
}

// The second scene: Tessel carriers on nodes 601 and 602, their expansion links joined, so that they
// share one pool of analog-bus lines. Each has one card of type 29968 (close 300 us, open 100 us),
// in slot 2 of the left carrier and slot 3 of the right one, and a device made of that card.
constexpr const char* kCarrierClass = "nQVTESSEL100::tCarrierDriver";
constexpr const char* kTesselDriverClass = "nQVKOR100::tTesselDeviceDriver";
constexpr const char* kTesselCommandClass = "nQVKOR100::tTesselDeviceCommand";
constexpr u32 kCardType = 29968;
constexpr u32 kCarrierType = 29810;
constexpr u32 kBusLine = 3;  // the analog-bus line that relay k1_0 of each device puts its channel on

struct tCarrier {
    nQVHost::tCarrierModel model;
    u32 nodeID;
    u32 slot;

    tCarrier(u32 node, u32 cardSlot) : nodeID(node), slot(cardSlot)
    {
        for (u32 s = 1; s <= nQVHost::tCarrierModel::kSlots; ++s) model.chip(s).present = false;
        nQVHost::tCardRecord record =
            nQVHost::tCardRecord::wellFormed(nQVTESSEL100::kMakerPCIVendorID, kCardType, 0x00C0FFEE, 3000, 1000, 0);
        record.powerClass = 1;
        model.chip(slot).present = true;
        nQVHost::writeCardRecord(model.chip(slot), record);
        model.setNonLatching(slot, true);
        model.poke(0x10, nQVTESSEL100::kNoCarrierID);  // no id published yet
    }
    // The node of the carrier, with its type, bus kind (PXI) and PXI slot.
    void plugIn()
    {
        nQVVEK100::iDevice* node =
            nQVVEK100::nTest::addDevice(nodeID, nQVVEK100::kNoDeviceID, nQVVEK100::nTest::tDeviceBus::kModel, &model);
        tStatus2 status;
        node->setU32Attribute(2, kCarrierType, status);
        node->setU32Attribute(4, 5, status);
        node->setU32Attribute(10, 10, status);
    }
    // The thread that the card's slot is routed to, and the words it ran since the last look.
    void printWords()
    {
        const std::vector<u32>& words = model.executedWords(model.routing(slot).thread);
        std::printf("  words run by the card's thread:");
        for (size_t i = seen; i < words.size(); ++i) std::printf(" 0x%08X", words[i]);
        std::printf("%s\n", seen == words.size() ? " none" : "");
        seen = words.size();
    }
    size_t seen = 0;
};

// The record of a device of one card, as user mode describes it to its carrier (request 203005).
std::vector<u8> deviceRecord(u32 slot, u8 guidTag)
{
    nQVTESSEL100::tCardInfo card;
    card.slot = slot;
    card.productID = kCardType;
    card.cardCode = 0x00C0FFEE;
    card.enumerated = 1;
    card.present = 1;
    card.powerClass = 1;
    nQVTESSEL100::tDeviceInfo device;
    device.cards.map().insert(slot, card);
    device.deviceType = kCardType;
    device.guid = nQVTESSEL100::tGUID(std::array<u8, 16>{guidTag, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    device.name = "bus card";
    nQVFENRA100::tParameterBlock block;
    i32 code = 0;
    device.writeExternal(block.getWriter(), code);
    return std::vector<u8>(block.data(), block.data() + block.getSize());
}

// The device's card as the topology sees it: channels com1_0 and no1_0 joined by relay k1_0, which
// takes analog-bus line 3 and belongs to com1_0, so that a refusal names the channel and the line.
nQVHost::tTopology busCard()
{
    nQVHost::tTopology topology{nQVHost::tRelayStateKind::kTessel};
    topology.nonLatchingSwitch(1);
    topology.hardwareStateValid(1);
    topology.channel(u"com1_0").relays({u"k1_0"});
    topology.channel(u"no1_0");
    topology.relay(u"k1_0", 0).lines({kBusLine});
    topology.connection(u"com1_0", u"no1_0").relays(u"k1_0");
    return topology;
}

// A Tessel device driver by name, initialised on the node that its carrier made for the device, and
// configured with the card.
void bringUp(nQVHost::tNamedDriver& device, tCarrier& carrier, u8 guidTag)
{
    tStatus2 status;
    u32 node = nQVVEK100::nTest::childrenOf(carrier.nodeID).back()->getDeviceID();
    std::printf("  create %s, initialize it on node %u\n", kTesselDriverClass, node);
    device.requests->initialize(
        nQVULM100::tGUID(std::array<u8, 16>{guidTag, 5, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}), node, status);
    nQVHost::tConfiguration configuration;
    configuration.productID = kCardType;
    configuration.simulated = 0;
    configuration.commandClass = kTesselCommandClass;
    std::printf("  request: 1004 configure, %s\n", kTesselCommandClass);
    device.requests->configure(configuration, busCard(), status);
    printStatus(status);
    carrier.printWords();
}

void connectOverTheBus(nQVHost::tDriverRequests& device, tCarrier& carrier, const char* who)
{
    std::printf("\n%s device: connect com1_0 to no1_0\n", who);
    printRoute(device, u"com1_0", u"no1_0");
    std::printf("  request: 1008 execute terminal actions, connect com1_0 no1_0\n");
    tStatus2 status;
    device.connect(u"com1_0", u"no1_0", status);
    printStatus(status);
    carrier.printWords();
    std::printf("  relay k1_0 of slot %u: %s\n", carrier.slot,
        carrier.model.relayClosed(carrier.slot, 0, 0) ? "closed" : "open");
}

void linkedCarriers()
{
    std::printf("\ntwo Tessel carriers joined by the expansion bus, a card in each\n");
    tCarrier left(601, 2);
    tCarrier right(602, 3);
    nQVHost::tCarrierModel::join(left.model, 0, right.model, 1);
    left.plugIn();
    right.plugIn();
    {
        nQVHost::tNamedDriver leftCarrier(kCarrierClass);
        nQVHost::tNamedDriver rightCarrier(kCarrierClass);
        if (!leftCarrier || !rightCarrier) return;
        struct tSide {
            nQVHost::tNamedDriver& driver;
            tCarrier& carrier;
            u8 tag;
        };
        for (const tSide& side : {tSide{leftCarrier, left, 0xC1}, tSide{rightCarrier, right, 0xC2}}) {
            std::printf(
                "  create %s, initialize it on node %u, start it (203002), add the device of slot %u (203005)\n",
                kCarrierClass, side.carrier.nodeID, side.carrier.slot);
            tStatus2 status;
            side.driver.requests->initialize(
                nQVULM100::tGUID(std::array<u8, 16>{side.tag, 0xA7, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}),
                side.carrier.nodeID, status);
            std::vector<u8> noSkip(4, 0);
            side.driver.requests->send(
                nQVTESSEL100::nCarrierControl::kStart, noSkip, nQVHost::tDriverRequests::kGrowable, status);
            side.driver.requests->send(nQVTESSEL100::nCarrierControl::kAddDevice,
                deviceRecord(side.carrier.slot, side.tag + 0x10), std::nullopt, status);
            printStatus(status);
        }
        nQVHost::tNamedDriver leftDevice(kTesselDriverClass);
        nQVHost::tNamedDriver rightDevice(kTesselDriverClass);
        if (!leftDevice || !rightDevice) return;
        std::printf("\nthe left carrier's device\n");
        bringUp(leftDevice, left, 0x7E);
        std::printf("\nthe right carrier's device\n");
        bringUp(rightDevice, right, 0x7F);

        connectOverTheBus(*leftDevice.requests, left, "left");
        // The right device's relay needs the same line, which the left device holds alone: the
        // connect is refused with -201352, its items name the channel and the line, and the card's
        // relay stays open.
        connectOverTheBus(*rightDevice.requests, right, "right");
        std::printf("\ndestroy the Tessel drivers and the carrier drivers\n");
    }
    nQVVEK100::nTest::removeDevice(left.nodeID);
    nQVVEK100::nTest::removeDevice(right.nodeID);
}

}  // namespace

int main()
{
    nQVVEK100::nTest::useVirtualClock(true);

    // The hardware: a CA2 relay module whose 32-bit registers the bus of device 7 reaches.
    nQVHost::tCARegisters registers(nQVHost::tCAArchitecture::kCA2, false);
    nQVHost::tPXIModuleModel slot(registers, 32);
    nQVVEK100::nTest::addDevice(kDeviceID, nQVVEK100::kNoDeviceID, nQVVEK100::nTest::tDeviceBus::kModel, &slot);
    tBusWatch bus(registers);
    tMatrix matrix;

    std::printf("load the module\n");
    nQVHost::tModuleLoader module;
    std::printf("  DllInitialize: 0x%08X\n", static_cast<u32>(module.load()));
    {
        std::printf("\ncreate %s, initialize it on device %u\n", kDriverClass, kDeviceID);
        nQVHost::tNamedDriver named(kDriverClass);
        if (!named) return 1;  // not a registered driver class
        nQVHost::tDriverRequests& driver = *named.requests;
        tStatus2 status;
        driver.initialize(kDriverGUID, kDeviceID, status);
        printStatus(status);

        std::printf("\nconfigure the 4 x 4 matrix, c3 reserved for routing\n");
        std::printf("  request: 1004 configure, %s\n", kCommandClass);
        nQVHost::tConfiguration configuration;
        configuration.simulated = 0;  // the words go to the module
        configuration.setting8 = 1;  // every status read checks bit 13: a module is there and answers
        configuration.commandClass = kCommandClass;
        driver.configure(configuration, matrix.topology, status);
        printStatus(status);
        bus.printWords(kCommandRegister, "words on the bus");
        bus.printClosedRelays(matrix);

        // Two rows meet only through a column, and c3 is the one that routes.
        connect(driver, bus, matrix, u"r0", u"r1");
        // Now c3 carries r0 and r1, and no other column routes: this connect is refused with -200180
        // (no free route), its report items name the pair and the driver, and nothing reaches the module.
        connect(driver, bus, matrix, u"r2", u"r3");

        runScan(bus, matrix);
        std::printf("\ndestroy the driver\n");
    }
    linkedCarriers();
    std::printf("unload the module\n");
    module.unload();
    nQVVEK100::nTest::removeDevice(kDeviceID);
    std::printf("  still held: %llu kernel blocks, %llu buses\n",
        static_cast<unsigned long long>(nQVVEK100::nTest::allocatorCounts().liveBlocks),
        static_cast<unsigned long long>(nQVVEK100::nTest::heldBuses()));
    return 0;
}
