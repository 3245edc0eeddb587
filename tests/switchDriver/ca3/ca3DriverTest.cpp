// The CA3 driver, created by name and driven through its requests, on a modelled CA3 module with
// its flash chip behind the PXI bus, and simulated: bring-up, the timing kind, the firmware image,
// the dump, the measured value and the insertion loss.
#include "host/models/tCARegisters.h"
#include "host/requests/tDriverRequests.h"
#include "platform/fenra/resourcePoolControl.h"
#include "platform/garn/routingControl.h"
#include "platform/vek/deviceTreeControl.h"
#include "status/tIntrinsicTypeReportable.h"
#include "switchDriver/ca3/tCA3Driver.h"
#include "switchDriver/controlCodes.h"
#include "tests/support/driverBench.h"
#include "tests/support/faultSweep.h"
#include "tests/support/hardwareBench.h"
#include "tests/support/leakCheck.h"
#include "tests/switchDriver/modelledDriver.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace nQVKOR100;
using nQVHost::tCAArchitecture;
using nQVHost::tCARegisters;
using nQVHost::tDriverRequests;
using nQVHost::tParallelFlashModel;
using nQVTest::tNamedDriver;
using nQVTest::tPXIBench;
using tBytes = std::vector<u8>;

// The product number that has both the measured value and the insertion loss; with 30000 instead,
// the last test gets kStatusUnsupported for either request.
constexpr u32 kProduct = 30138;
// Four bytes here read 0 once an image has been verified and 0xFF while it has not. They lie in an
// erase sector of their own below the image, so erasing the mark also clears address 0x1800.
constexpr u32 kMarkAddress = 0x1000;
// The image area runs from here up to 0x2A000: 0x28000 bytes, or 40 sectors of 0x1000.
constexpr u32 kImageAddress = 0x2000;

// Requests and answers carry their numbers least significant byte first. The insertion-loss table
// on the chip has the opposite order, so it cannot be built with this function.
tBytes u32Bytes(u32 value)
{
    return {static_cast<u8>(value), static_cast<u8>(value >> 8), static_cast<u8>(value >> 16),
        static_cast<u8>(value >> 24)};
}
// Reads four bytes without a range check, so a test must first assert that the request succeeded.
// Widening to u32 before the shift keeps a top byte of 0x80 or more out of the sign bit of an int.
u32 u32At(const tBytes& bytes, u64 at)
{
    return u32{bytes[at]} | u32{bytes[at + 1]} << 8 | u32{bytes[at + 2]} << 16 | u32{bytes[at + 3]} << 24;
}

// The order of the members matters. The leak check starts after the registries are warm and is
// destroyed after the models, the bench and the configuration, and the bench is built on the
// registers declared before it. Tests hold their driver in a local variable, so it is gone before
// any of these.
class CA3Driver : public ::testing::Test {
protected:
    // The common starting point is a real module of the product with a measurement and a front
    // trigger. Settings 6 and 7 are not touched here, and a test that wants the reset or the
    // startup command sets them before it calls configured(), since configure is what reads them.
    CA3Driver()
    {
        bench.model.attachFlash(chip);
        bench.model.signature = 0x40133133;
        configuration.productID = kProduct;
        configuration.simulated = 0;
        configuration.frontTrigger = 1;
        configuration.setting8 = 1;
        configuration.setting9 = 1;
        configuration.commandClass = "nQVKOR100::nCA2CommandSeeds::tM46Command";
    }

    // Initialised on the modelled module (or without a device), configured with the multiplexer.
    std::unique_ptr<tNamedDriver> configured(i32 expected = 0, u32 deviceID = tPXIBench::kDeviceID)
    {
        // The driver goes back to the test by pointer, because its destruction withdraws what
        // configure published: the test decides when that happens by ending the scope or dropping
        // the pointer.
        auto driver = std::make_unique<tNamedDriver>("nQVKOR100::tCA3Driver");
        tStatus2 status;
        driver->requests->initialize(nQVTest::kDriverGUID, deviceID, status);
        driver->requests->configure(configuration, nQVTest::multiplexer(), status);
        // The status stays in this function, so a test that needs more than the code, such as the
        // description, has to run configure itself. An ASSERT cannot stand here, as it needs a
        // function that returns void.
        EXPECT_EQ(status.getCode(), expected) << "configure";
        return driver;
    }
    // Control 1033 with the size and the image bytes.
    void writeImage(tNamedDriver& driver, u32 size, const tBytes& image, tStatus2& status)
    {
        // The announced size is separate from the bytes that follow, so a test can promise 100
        // bytes and deliver 60, or name a huge size with no data at all.
        tBytes input = u32Bytes(size);
        input.insert(input.end(), image.begin(), image.end());
        driver.requests->send(kControlWriteFlashImage, input, std::nullopt, status);
    }
    // The range is not checked: address plus count must stay within the 0x80000 bytes of the chip.
    tBytes chipRange(u32 address, u32 count)
    {
        return tBytes(chip.memory().begin() + address, chip.memory().begin() + address + count);
    }

    nQVTest::tRegistriesWarm warm;
    nQVTest::tLeakCheck leaks;
    tCARegisters registers{tCAArchitecture::kCA3, false};
    tPXIBench bench{registers, 32};
    tParallelFlashModel chip;
    nQVHost::tConfiguration configuration;
};

TEST_F(CA3Driver, BringsTheModuleUpResetsItSendsTheStartupCommandAndConnects)
{
    // Setting 6 asks for the reset and setting 7 for the startup command. Both are on here, so one
    // configure shows the two sequences.
    configuration.setting6 = 1;
    configuration.setting7 = 1;
    auto driver = configured();
    // The reset request stays set in the image, so the pulse carries it too.
    std::vector<u32> control = registers.writesTo(tCARegisters::kControl);
    // Without three writes the range below would run past the end of the vector.
    ASSERT_GE(control.size(), 3u);
    // Bit 2 is set first, then bit 8 goes up and down again while bit 2 stays: 0x4, 0x104, 0x4.
    // Later writes to the register are left open.
    EXPECT_EQ(std::vector<u32>(control.begin(), control.begin() + 3), (std::vector<u32>{0x4, 0x104, 0x4}));
    EXPECT_EQ(registers.writesTo(tCARegisters::kStartupMode), (std::vector<u32>{4u << 16, 1u << 16}));
    EXPECT_EQ(registers.startupCommands(), (std::vector<u32>{0x40001}));
    // Checked before the connect, to show that bring-up alone makes the module run no relay words.
    EXPECT_TRUE(registers.executed().empty());

    tStatus2 status;
    driver->requests->connect(u"com", u"ch2", status);
    EXPECT_EQ(status.getCode(), 0);
    nQVVEK100::nTest::advanceVirtualClock(1000000);  // the module runs its queue
    EXPECT_TRUE(registers.isClosed(2));
    EXPECT_FALSE(registers.isClosed(1));
    EXPECT_EQ(driver->requests->getU32(kControlGetArchitectureGeneration, status), 3u);
    EXPECT_EQ(driver->requests->getU32(kControlGetSimulated, status), 0u);
    EXPECT_EQ(status.getCode(), 0);
}

// Opening the eight relays of bank 0 makes the word 0x00000000, which the module would take as the
// template of the delay word after it and run as nothing.
TEST_F(CA3Driver, OpeningAWholeBankBeforeASettleOpensIt)
{
    nQVHost::tTopology topology = nQVTest::multiplexer();
    // With relays 4 to 7 added, k0 to k7 cover the whole of bank 0. If one relay of the bank
    // stayed out of the list, its part of the word would not be cleared and the zero word would
    // not arise.
    for (u32 n = 4; n < 8; ++n) topology.relay(nQVHost::numbered(u"k", n), n);
    auto driver = std::make_unique<tNamedDriver>("nQVKOR100::tCA3Driver");
    tStatus2 status;
    driver->requests->initialize(nQVTest::kDriverGUID, tPXIBench::kDeviceID, status);
    driver->requests->configure(configuration, topology, status);
    ASSERT_EQ(status.getCode(), 0);
    // An action type given as a bare number with an empty relay name: it stands for a wait and
    // becomes the delay word.
    constexpr u32 kSettle = 1;
    std::vector<nQVHost::tRelayRequest> close, open;
    for (u32 n = 0; n < 8; ++n) {
        close.push_back({nQVHost::nActionType::kCloseRelay, nQVHost::numbered(u"k", n)});
        open.push_back({nQVHost::nActionType::kOpenRelay, nQVHost::numbered(u"k", n)});
    }
    // The wait comes last, so the delay word follows directly on the zero word.
    open.push_back({kSettle, u""});
    driver->requests->executeRelayActions(close, status);
    nQVVEK100::nTest::advanceVirtualClock(1000000);
    // Proves that the relays did close; otherwise the check for open relays below would pass on a
    // module that had run nothing.
    ASSERT_TRUE(registers.isClosed(7));
    driver->requests->executeRelayActions(open, status);
    nQVVEK100::nTest::advanceVirtualClock(1000000);
    for (u32 n = 0; n < 8; ++n) EXPECT_FALSE(registers.isClosed(n)) << n;
    EXPECT_EQ(status.getCode(), 0);
}

// The same word at the end of a list, from relay actions or from a digital port: the module holds it
// until the next word comes, and the next list may begin with a delay word.
TEST_F(CA3Driver, OpeningAWholeBankAtTheEndOfAListOpensIt)
{
    nQVHost::tTopology topology = nQVTest::multiplexer();
    for (u32 n = 4; n < 8; ++n) topology.relay(nQVHost::numbered(u"k", n), n);
    constexpr u32 kSettle = 1;
    std::vector<nQVHost::tRelayRequest> close, open;
    for (u32 n = 0; n < 8; ++n) {
        close.push_back({nQVHost::nActionType::kCloseRelay, nQVHost::numbered(u"k", n)});
        open.push_back({nQVHost::nActionType::kOpenRelay, nQVHost::numbered(u"k", n)});
    }
    for (bool throughPort : {false, true}) {
        SCOPED_TRACE(throughPort ? "digital port" : "relay actions");
        // Each pass builds a new driver that publishes one port, and the port branch expects to
        // find exactly that one entry.
        nQVFENRA100::nTest::resetResourcePool();
        configuration.digitalPorts = 1;
        auto driver = std::make_unique<tNamedDriver>("nQVKOR100::tCA3Driver");
        tStatus2 status;
        driver->requests->initialize(nQVTest::kDriverGUID, tPXIBench::kDeviceID, status);
        driver->requests->configure(configuration, topology, status);
        ASSERT_EQ(status.getCode(), 0);
        // The register model lives through both passes, and the first one leaves the relays open,
        // so they have to be closed again here.
        driver->requests->executeRelayActions(close, status);
        nQVVEK100::nTest::advanceVirtualClock(1000000);
        ASSERT_TRUE(registers.isClosed(7));
        if (throughPort) {
            auto entries = nQVFENRA100::nTest::resourceEntries(nQVTest::kDriverGUID);
            ASSERT_EQ(entries.size(), 1u);
            nQVULM100::castableCast<nQVWEX110::tImmedDigResource>(entries[0].resource)
                ->getPrimitive()
                ->write(0xFF, 0, status);
        } else {
            driver->requests->executeRelayActions(open, status);
        }
        // A list of its own that begins with a delay word. Handling the zero word just within one
        // list would not be enough here, because the word before this delay came with an earlier
        // request.
        driver->requests->executeRelayActions({{kSettle, u""}}, status);
        nQVVEK100::nTest::advanceVirtualClock(1000000);
        for (u32 n = 0; n < 8; ++n) EXPECT_FALSE(registers.isClosed(n)) << n;
        EXPECT_EQ(status.getCode(), 0);
    }
}

TEST_F(CA3Driver, TheModuleIsPublishedForRoutingWithItsFrontTriggerAndWithdrawnWithTheDriver)
{
    nQVGARN210::nTest::resetRouting();
    // The front trigger decides which topography class the node names, so both values are tried.
    // The inner block ends the driver before the pool is looked at again.
    for (u32 frontTrigger : {1u, 0u}) {
        configuration.frontTrigger = frontTrigger;
        {
            auto driver = configured();
            const nQVGARN210::tRoutingDeviceNode* node = nQVGARN210::nTest::pooledNode(nQVTest::kDriverGUID);
            ASSERT_NE(node, nullptr);
            EXPECT_STREQ(node->topographyClassName(),
                frontTrigger != 0 ? "nPXICA2::tTopography" : "nPXICA2NOFRONTTRIG::tTopography");
            tStatus2 status;
            driver->requests->deploy(status);
            EXPECT_EQ(status.getCode(), 0);
            EXPECT_EQ(nQVGARN210::nTest::reservations(nQVTest::kDriverGUID), 1u);
        }
        EXPECT_EQ(nQVGARN210::nTest::pooledNode(nQVTest::kDriverGUID), nullptr);
        // The second pass starts from an empty routing model and again expects a single
        // reservation.
        nQVGARN210::nTest::resetRouting();
    }
}

// The ports drive relays 32 p to 32 p + 31 as their lines, and leave the pool also when the routing
// node cannot be given back, so that nothing published drives a command object that is about to go.
TEST_F(CA3Driver, DigitalPortsArePublishedAndLeaveThePoolWhateverTheRoutingNodeDoes)
{
    nQVFENRA100::nTest::resetResourcePool();
    nQVGARN210::nTest::resetRouting();
    configuration.digitalPorts = 2;
    auto driver = configured();
    auto entries = nQVFENRA100::nTest::resourceEntries(nQVTest::kDriverGUID);
    // The entries are indexed below, so a wrong count has to stop the test here.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].number, 1u);
    auto* port = nQVULM100::castableCast<nQVWEX110::tImmedDigResource>(entries[0].resource);
    ASSERT_NE(port, nullptr);
    tStatus2 status;
    // Bit 3 of port 0 is relay 3; the same bit of port 1 would be relay 35.
    port->getPrimitive()->write(0x8, 0x8, status);
    EXPECT_EQ(status.getCode(), 0);
    nQVVEK100::nTest::advanceVirtualClock(1000000);
    EXPECT_TRUE(registers.isClosed(3));

    // Makes the teardown inside the reload fail to take the node back. The reload reports that
    // error, and the ports must be gone all the same.
    nQVGARN210::nTest::failNextRemove(-52013);
    driver->requests->reload(configuration, nQVTest::multiplexer(), status);
    EXPECT_EQ(status.getCode(), -52013);
    EXPECT_TRUE(nQVFENRA100::nTest::resourceEntries(nQVTest::kDriverGUID).empty());
}

// Whichever allocation fails, configure on the module either fails or publishes everything, and
// the driver leaves nothing behind.
TEST_F(CA3Driver, AFailedAllocationInConfigureLeavesNothing)
{
    nQVGARN210::nTest::resetRouting();
    configuration.digitalPorts = 1;
    configuration.setting7 = 1;
    u64 points = nQVTest::sweepAllocations([&](const nQVTest::tFaultPoint& point) {
        // A leak check for each fault point ties a leak to the allocation that failed, where the
        // one in the fixture would show it just at the end.
        nQVTest::tLeakCheck each;
        {
            tNamedDriver driver("nQVKOR100::tCA3Driver");
            tStatus2 status;
            driver.requests->initialize(nQVTest::kDriverGUID, tPXIBench::kDeviceID, status);
            // The request is built before the fault is armed, so that the failing allocation falls
            // in the handling of the request and not in the test's own preparation. For the same
            // reason the ready stream goes out through send.
            auto stream = tDriverRequests::configurationStream(configuration, nQVTest::multiplexer());
            point.arm();
            driver.requests->send(kControlConfigure, stream, std::nullopt, status);
            // One port is configured, so the count is 1 after success and 0 after failure. A
            // success with no port published would mean that a failed allocation went unreported.
            u64 published = status.isNotFatal() ? 1 : 0;
            EXPECT_EQ(nQVFENRA100::nTest::resourceEntries(nQVTest::kDriverGUID).size(), published) << point.n;
        }
        EXPECT_TRUE(nQVFENRA100::nTest::resourceEntries().empty()) << point.n;
        EXPECT_TRUE(nQVTest::nothingRegistered(nQVTest::kDriverGUID));
        EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), 0u);
        EXPECT_EQ(nQVVEK100::nTest::heldBuses(), 0u);
    });
    // Guards the sweep itself: if it ended after a few allocations, the checks above would have
    // proved little.
    EXPECT_GT(points, 50u);
}

// After the pulse the module is looked at until 100 ms of waits have passed (25 ms, halving to
// 40 us: the last look comes 99988 us after the pulse, the next wait ends at 100028 us), and not
// once more after that.
TEST_F(CA3Driver, ThePulseWaitEndsWithTheLastWaitThatRunsOutOfTime)
{
    configuration.setting6 = 1;
    struct tCase {
        u64 busyAfterPulse;
        i32 code;
    };
    // The waits 25000, 12500, 6250, 3125, 1562, 781, 390, 195, 97 and 48 add up to 49948, and 1251
    // more of 40 make 99988. A module idle at 99980 is seen by that last look. One idle at 100020
    // is ready before the final wait ends at 100028, but nobody looks again, so it counts as timed
    // out.
    for (tCase c : {tCase{99980, 0}, tCase{100020, kStatusTimeout}}) {
        registers.resetTime = c.busyAfterPulse;
        // The returned driver is dropped at the end of this statement, which frees the module for
        // the next case.
        configured(c.code);
    }
}

TEST_F(CA3Driver, WithoutTheSettingsTheModuleIsNeitherResetNorStarted)
{
    auto driver = configured();
    // The control register may be written for other reasons, so the test looks at the request bit
    // and the pulse bit (0x4 and 0x100) instead of asking for an empty log.
    for (u32 word : registers.writesTo(tCARegisters::kControl)) EXPECT_EQ(word & 0x104, 0u);
    EXPECT_TRUE(registers.writesTo(tCARegisters::kStartupMode).empty());
}

TEST_F(CA3Driver, StatusBits14And15ChooseTheTimingPrimitive)
{
    struct tCase {
        u32 kind;
        i32 code;
        bool settlingDelayWritten;
    };
    // Kind 3 is accepted and has the settling delay written to register 68, kind 0 is accepted
    // without that write, and 1 and 2 make configure fail before it.
    for (tCase c : {tCase{3, 0, true}, tCase{0, 0, false}, tCase{2, kStatusCA3StatusBits, false},
             tCase{1, kStatusCA3StatusBits, false}}) {
        registers.timingKind = c.kind;
        // The model keeps its log from one case to the next, so the write made for kind 3 would
        // otherwise be counted for kind 0.
        registers.clearLog();
        auto driver = configured(c.code);
        EXPECT_EQ(!registers.writesTo(68).empty(), c.settlingDelayWritten) << c.kind;
    }
    // The refusal carries the status register as it read.
    registers.timingKind = 2;
    // This part needs the status with its description, which configured() does not hand out.
    tNamedDriver driver("nQVKOR100::tCA3Driver");
    tStatus2 status;
    driver.requests->initialize(nQVTest::kDriverGUID, tPXIBench::kDeviceID, status);
    driver.requests->configure(configuration, nQVTest::multiplexer(), status);
    const nQVTESK100::tStatus2Description* description = status.getDescription();
    ASSERT_NE(description, nullptr);
    u64 index = 0;
    tStatus2 own;
    // A result other than 0 means that the usage type was found, and index then tells which item
    // of the description holds it.
    ASSERT_NE(description->findMatchingUsageType(nUsage::kRegisterValue, index, own), 0u);
    EXPECT_EQ(nQVULM100::brokerCast<nQVTESK100::tUnsignedReportable>(&description->itemAt(index))->values()[0],
        registers.peek(tCARegisters::kStatus));
}

TEST_F(CA3Driver, TheArchitectureFlagIsBit7OfRegister25)
{
    auto driver = configured();
    tStatus2 status;
    driver->requests->setU32(kControlSetArchitectureFlag, 0, status);
    EXPECT_EQ(driver->requests->getU32(kControlGetArchitectureFlag, status), 0u);
    EXPECT_EQ(registers.writesTo(25).back() >> 7 & 1, 0u);
    // A value other than 0 or 1 counts as set: 5 reads back as 1, and bit 7 goes up.
    driver->requests->setU32(kControlSetArchitectureFlag, 5, status);
    EXPECT_EQ(driver->requests->getU32(kControlGetArchitectureFlag, status), 1u);
    EXPECT_EQ(registers.writesTo(25).back() >> 7 & 1, 1u);
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(CA3Driver, AFirmwareImageIsWrittenVerifiedAndMarkedValid)
{
    auto driver = configured();
    chip.memory()[0x0123] = 0x5A;  // the protected sector
    chip.memory()[0x1800] = 0x11;  // behind the mark: erased with it
    chip.memory()[0x40000] = 0x77;  // the insertion-loss block
    // 5000 bytes reach from 0x2000 to 0x3387, so the write crosses the sector border at 0x3000.
    tBytes image(5000);
    for (u32 i = 0; i < image.size(); ++i) image[i] = static_cast<u8>(i * 7 + 3);
    tStatus2 status;
    writeImage(*driver, static_cast<u32>(image.size()), image, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(chipRange(kImageAddress, 5000), image);
    EXPECT_EQ(chipRange(kMarkAddress, 4), (tBytes{0, 0, 0, 0}));
    EXPECT_EQ(chip.memory()[0x1800], 0xFF);
    EXPECT_EQ(chip.memory()[0x0123], 0x5A);
    EXPECT_EQ(chip.memory()[0x40000], 0x77);
    // The image needs two sectors, but the whole area is erased, 0x28000 / 0x1000 = 40, so no
    // remains of a longer image survive behind a shorter one. The erase of the mark lies below the
    // area and is not counted.
    u32 erased = 0;
    for (const tParallelFlashModel::tOperation& operation : chip.operations())
        if (operation.erase && operation.address >= kImageAddress) {
            EXPECT_LT(operation.address, 0x2A000u);
            ++erased;
        }
    EXPECT_EQ(erased, 40u);
    EXPECT_EQ(chip.violations, 0u);
}

TEST_F(CA3Driver, AnImageThatFillsTheAreaIsWrittenToItsLastByte)
{
    auto driver = configured();
    chip.memory()[0x2A000] = 0x66;  // the first byte beyond the area
    tBytes image(0x28000);
    // The shift binds before the exclusive or, so the pattern also changes from one 256-byte
    // stretch to the next: offset 0 holds 0x00 and offset 0x100 holds 0x10. Data displaced by 256
    // bytes would therefore not match.
    for (u32 i = 0; i < image.size(); ++i) image[i] = static_cast<u8>(i >> 4 ^ i);
    tStatus2 status;
    writeImage(*driver, static_cast<u32>(image.size()), image, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(chipRange(kImageAddress, 0x28000), image);
    EXPECT_EQ(chipRange(kMarkAddress, 4), (tBytes{0, 0, 0, 0}));
    EXPECT_EQ(chip.memory()[0x2A000], 0x66);
}

TEST_F(CA3Driver, AnEmptyImageErasesTheAreaAndMarksItValid)
{
    auto driver = configured();
    // An erased byte reads 0xFF, so a programmed byte is needed in the area to make the erase
    // visible.
    chip.memory()[0x3000] = 0;
    tStatus2 status;
    writeImage(*driver, 0, {}, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(chip.memory()[0x3000], 0xFF);
    EXPECT_EQ(chipRange(kMarkAddress, 4), (tBytes{0, 0, 0, 0}));
    for (const tParallelFlashModel::tOperation& operation : chip.operations())
        EXPECT_TRUE(operation.erase || operation.address < 0x2000u) << "only the mark is programmed";
}

TEST_F(CA3Driver, AnImageThatCannotBeWrittenWhollyLeavesTheChipUntouched)
{
    auto driver = configured();
    struct tCase {
        const char* what;
        u32 size;
        u32 given;
        i32 code;
    };
    // The second case sends no image bytes, yet ends with the size error and not with the end of
    // the data: the size is judged first. The third passes the size check and fails because 40 of
    // the 100 bytes are missing.
    for (tCase c : {tCase{"one byte beyond the image area", 0x28001, 0x28001, kStatusImageTooLarge},
             tCase{"beyond what the size check allows", 0x1400001, 0, kStatusImageTooLarge},
             tCase{"a request cut short", 100, 60, nQVULM100::kStatusEndOfData}}) {
        tStatus2 status;
        writeImage(*driver, c.size, tBytes(c.given, 0x42), status);
        EXPECT_EQ(status.getCode(), c.code) << c.what;
        // No operation at all means that the old image and its mark are still there: the request
        // is checked as a whole before the first erase.
        EXPECT_TRUE(chip.operations().empty()) << c.what;
    }
}

TEST_F(CA3Driver, AnImageThatReadsBackWrongLeavesTheMarkInvalid)
{
    auto driver = configured();
    chip.programTime = 150;  // longer than the two 40-microsecond steps the driver waits: bytes are lost
    tStatus2 status;
    // Zero bytes need programming, so a lost one stays 0xFF and shows up in the comparison. An
    // image of 0xFF would read back right even if nothing had been programmed.
    writeImage(*driver, 64, tBytes(64, 0x00), status);
    EXPECT_EQ(status.getCode(), kStatusFlashVerify);
    // The mark is erased before the image is written and programmed only after the read-back
    // agrees, so a failed write leaves it at 0xFF.
    EXPECT_EQ(chipRange(kMarkAddress, 4), (tBytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(CA3Driver, TheDumpGivesTheWholeChipOrTheSizeItNeeds)
{
    auto driver = configured();
    chip.memory()[0] = 0x12;
    chip.memory()[0x7FFFF] = 0x34;
    tStatus2 status;
    // One byte less than the chip holds. The answer is then not a partial dump but the size
    // needed, as four bytes.
    tBytes needed = driver->requests->send(kControlDumpFlash, u32Bytes(0x7FFFF), tDriverRequests::kGrowable, status);
    EXPECT_EQ(status.getCode(), kStatusCallerBufferShort);
    EXPECT_EQ(needed, u32Bytes(0x80000));
    tStatus2 dumped;
    tBytes contents = driver->requests->send(kControlDumpFlash, u32Bytes(0x80000), tDriverRequests::kGrowable, dumped);
    EXPECT_EQ(dumped.getCode(), 0);
    EXPECT_EQ(contents, chip.memory());
}

TEST_F(CA3Driver, TwoFlashRequestsAtOnceTakeTheChipInTurn)
{
    auto driver = configured();
    // A copy of the chip before either thread starts, for the case that the dump goes first.
    tBytes before = chip.memory();
    tBytes image(4096, 0x3C);
    tBytes dumped;
    tStatus2 written, dumping;
    std::thread writer([&] { writeImage(*driver, 4096, image, written); });
    std::thread dumper([&] {
        // The dumping thread makes its own request object on the same driver, so the two threads
        // share the driver and its chip but neither a request object nor a status.
        tDriverRequests requests(*driver->as<nQVFENRA100::iDriver>());
        dumped = requests.send(kControlDumpFlash, u32Bytes(0x80000), tDriverRequests::kGrowable, dumping);
    });
    writer.join();
    dumper.join();
    EXPECT_EQ(written.getCode(), 0);
    EXPECT_EQ(dumping.getCode(), 0);
    EXPECT_EQ(chip.violations, 0u);
    EXPECT_EQ(chipRange(kImageAddress, 4096), image);
    // The order of the threads is open, so the dump may match the chip before the write or after
    // it. A mixture, such as an erased area without its image, matches neither.
    EXPECT_TRUE(dumped == before || dumped == chip.memory()) << "the dump saw the chip between two steps";
}

TEST_F(CA3Driver, TheMeasuredValueArrivesAsA16BitSignedNumber)
{
    auto driver = configured();
    struct tCase {
        u32 value;
        i32 answer;
    };
    // The module gives 10 bits with bit 9 as the sign. 0x3FF is -1 and arrives as 0xFFFF, 0x200 is
    // -512 and arrives as 0xFE00, and 0x1FF stays 511. The upper half of the answer stays zero, so
    // a caller sees 65535 and not -1.
    for (tCase c : {tCase{0x3FF, 0xFFFF}, tCase{0x1FF, 511}, tCase{0x200, 0xFE00}, tCase{0, 0}}) {
        registers.measurement.value = c.value;
        tStatus2 status;
        EXPECT_EQ(driver->requests->getI32(kControlReadMeasuredValue, status), c.answer) << c.value;
        EXPECT_EQ(status.getCode(), 0) << c.value;
    }
    // One measurement for each of the four requests: the value is not kept from an earlier one.
    EXPECT_EQ(registers.measurementsStarted, 4u);
}

TEST_F(CA3Driver, AMeasurementThatCannotBeMadeEndsWithItsError)
{
    auto driver = configured();
    registers.measurement.present = false;
    tStatus2 absent;
    driver->requests->getI32(kControlReadMeasuredValue, absent);
    EXPECT_EQ(absent.getCode(), kStatusUnsupported);
    EXPECT_EQ(registers.measurementsStarted, 0u);

    registers.measurement.present = true;
    registers.measurement.staysBusy = true;
    // Drops what configure wrote, so that a write to register 10 could come only from the request
    // below.
    registers.clearLog();
    tStatus2 busy;
    driver->requests->getI32(kControlReadMeasuredValue, busy);
    EXPECT_EQ(busy.getCode(), kStatusTimeout);
    EXPECT_TRUE(registers.writesTo(10).empty()) << "the first idle wait ends the request";

    // With the module idle again the first wait passes, and it is the wait for the result that
    // runs out.
    registers.measurement.staysBusy = false;
    registers.measurement.resultTime = 1000000;  // the result never comes in time
    tStatus2 late;
    driver->requests->getI32(kControlReadMeasuredValue, late);
    EXPECT_EQ(late.getCode(), kStatusTimeout);
}

TEST_F(CA3Driver, InsertionLossIsReadOnceAndInterpolated)
{
    auto driver = configured();
    // Reference 0x3FF; 1000 to 1010 in steps of 2; path p's value i is 100 p + 10 i.
    u32 header[] = {0, 0, 0x3FF, 100000, 101000, 2000, 8};
    // Stores a word most significant byte first, the order in which the driver reads the table.
    auto put = [&](u32 offset, u32 value) {
        for (u32 i = 0; i < 4; ++i) chip.memory()[0x40000 + offset + i] = static_cast<u8>(value >> (24 - 8 * i));
    };
    // Seven header words take 28 bytes, which is why the values start at offset 28. The limits are
    // stored a hundredfold (100000 for 1000) and the step a thousandfold (2000 for 2); the last
    // word is the number of paths.
    for (u32 k = 0; k < 7; ++k) put(4 * k, header[k]);
    for (u32 p = 0; p < 8; ++p)
        for (u32 i = 0; i < 6; ++i) put(28 + 4 * (p * 6 + i), 100 * p + 10 * i);
    auto lossAt = [&](std::u16string_view path, u32 frequency, tStatus2& status) {
        nQVFENRA100::tParameterBlock in;
        i32 code = 0;
        in.getWriter().writeWString(path, code);
        in.getWriter().writeU32(frequency, code);
        tBytes input(in.data(), in.data() + in.getSize());
        return driver->requests->send(kControlGetInsertionLoss, input, tDriverRequests::kGrowable, status);
    };
    tStatus2 status;
    tBytes answer = lossAt(u"CH1A->COMA", 1003, status);
    ASSERT_EQ(status.getCode(), 0);
    // 1003 lies halfway between 1002 and 1004, whose values for path 1 are 110 and 120, which
    // gives 115. The path is found although its name is in capitals here and in small letters
    // below.
    EXPECT_EQ(u32At(answer, 0), 115u);
    // The reference 0x3FF is widened from 10 to 16 bits with its sign, just as the measured value
    // is.
    EXPECT_EQ(u32At(answer, 4), 0xFFFFu);
    chip.memory()[0x40000 + 24 + 3] = 7;  // a path count that would be refused: the table is not read again
    answer = lossAt(u"ch3B->comB", 1010, status);
    ASSERT_EQ(status.getCode(), 0);
    // The last path at the upper limit: 700 + 10 * 5 = 750. The limit itself still belongs to the
    // table, while 1011 is refused and not extrapolated.
    EXPECT_EQ(u32At(answer, 0), 750u);
    tStatus2 outside;
    lossAt(u"ch3B->comB", 1011, outside);
    EXPECT_EQ(outside.getCode(), kStatusInvalidArgument);
}

TEST_F(CA3Driver, ATableThatFailedToLoadFailsEveryLaterRequest)
{
    auto driver = configured();  // a blank chip
    tStatus2 first;
    nQVFENRA100::tParameterBlock in;
    i32 code = 0;
    in.getWriter().writeWString(u"ch0A->comA", code);
    in.getWriter().writeU32(1000, code);
    tBytes input(in.data(), in.data() + in.getSize());
    driver->requests->send(kControlGetInsertionLoss, input, tDriverRequests::kGrowable, first);
    EXPECT_EQ(first.getCode(), kStatusInvalidArgument);
    // The blank header is replaced by one with the limits, step and path count that the test above
    // loads. The second request still fails, so the outcome of the first load is kept and the chip
    // is not read again.
    u32 header[] = {0, 0, 0, 100000, 101000, 2000, 8};
    for (u32 k = 0; k < 7; ++k)
        for (u32 i = 0; i < 4; ++i) chip.memory()[0x40000 + 4 * k + i] = static_cast<u8>(header[k] >> (24 - 8 * i));
    tStatus2 second;
    driver->requests->send(kControlGetInsertionLoss, input, tDriverRequests::kGrowable, second);
    EXPECT_EQ(second.getCode(), kStatusInvalidArgument);
}

TEST_F(CA3Driver, ASimulatedDriverAnswers92AndRefusesTheFlash)
{
    configuration.simulated = 1;
    auto driver = configured(0, nQVKOR100::tDriver::kNoDevice);
    tStatus2 status;
    EXPECT_EQ(driver->requests->getU32(kControlGetSimulated, status), 1u);
    EXPECT_EQ(driver->requests->getI32(kControlReadMeasuredValue, status), 92);
    EXPECT_EQ(status.getCode(), 0);
    // These three need the flash chip, which simulation does not imitate, so they are refused,
    // while the measured value gets a fixed answer.
    for (u32 code : {kControlWriteFlashImage, kControlDumpFlash, kControlGetInsertionLoss}) {
        tStatus2 refused;
        driver->requests->send(code, u32Bytes(0x80000), tDriverRequests::kGrowable, refused);
        EXPECT_EQ(refused.getCode(), kStatusUnsupported) << code;
    }
    // The modelled module is still on the bench, so empty logs show that the simulated driver did
    // not touch it.
    EXPECT_TRUE(registers.log().empty());
    EXPECT_TRUE(chip.operations().empty());
    EXPECT_EQ(nQVGARN210::nTest::pooledNode(nQVTest::kDriverGUID), nullptr);
}

TEST_F(CA3Driver, AnotherProductHasNoMeasurementAndNoInsertionLoss)
{
    configuration.productID = 30000;
    auto driver = configured();
    tStatus2 status;
    driver->requests->getI32(kControlReadMeasuredValue, status);
    EXPECT_EQ(status.getCode(), kStatusUnsupported);
    tStatus2 loss;
    // The request is empty, with neither path nor frequency, and is still answered with
    // kStatusUnsupported: the product is checked before the input is read.
    driver->requests->send(kControlGetInsertionLoss, tBytes{}, tDriverRequests::kGrowable, loss);
    EXPECT_EQ(loss.getCode(), kStatusUnsupported);
}

}  // namespace
