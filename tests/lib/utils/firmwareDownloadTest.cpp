// The firmware download of the carrier's Brindle device, against the model of the device behind
// the carrier's bus: the order of the words, the channel's settings, each way the device can fail,
// and streams that lie about their length.
#include "lib/utils/tBrindleFirmwareDownload.h"
#include "platform/fenra/iControlParameterBlock.h"
#include "tests/support/carrierBench.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"
#include "tests/support/streams.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using nQVHost::tFirmwareDeviceModel;
using tAccess = tFirmwareDeviceModel::tAccess;
using tSetting = tFirmwareDeviceModel::tSetting;

constexpr u32 W1 = tFirmwareDeviceModel::kRegisters;
constexpr u32 W2 = tFirmwareDeviceModel::kPort;

std::vector<u8> imageOf(u32 length)
{
    std::vector<u8> image;
    for (u32 i = 0; i < length; ++i) image.push_back(static_cast<u8>(i + 1));
    return image;
}

// An image stream: its length, then its bytes.
std::vector<u8> streamOf(const std::vector<u8>& image, u32 length)
{
    nQVTest::tBytes bytes;
    bytes.u32(length);
    for (u8 byte : image) bytes.u8(byte);
    return bytes.bytes();
}

struct tDownload {
    nQVTest::tCarrierBench bench;
    nQVFENRA100::tParameterBlock block;

    tFirmwareDeviceModel& device() { return bench.model.firmware; }
    i32 run(const std::vector<u8>& stream, u32 simulated = 0)
    {
        nQVTest::load(block, stream);
        tStatus2 status;
        tBrindleFirmwareDownload download(*bench.bus);
        download.download(&block.getReader(), simulated, status);
        download.freeDMABuffer(status);
        return status.getCode();
    }
    u64 writesAt(u32 address)
    {
        u64 count = 0;
        for (const tAccess& access : device().writes()) count += access.address == address ? 1 : 0;
        return count;
    }
};

TEST(BrindleFirmwareDownload, LoadsTheImageThroughThePortAndAChannel)
{
    nQVTest::tLeakCheck leaks;
    tDownload run;
    EXPECT_EQ(run.run(streamOf(imageOf(9), 9)), 0);

    // 0x314 reads 0x12345: the select takes it with bit 7 set, and afterwards with its low seven
    // bits cleared.
    const std::vector<tAccess> expected = {
        {true, W1 + 0x46C, 0x08000000},
        {true, W1 + 0x46C, 0x02000000},
        {true, W1 + 0xB0, 0},
        {true, W1 + 0xC4, 0},
        {true, W1 + 0xD4, 0},
        {true, W1 + 0xF4, 0},
        {true, W1 + 0xC0, 0x123C5},
        {true, W2 + 0x00, 0x01000000},
        {true, W2 + 0x04, 0},
        {true, W2 + 0x08, 0x00060532},
        {true, W2 + 0x0C, 0x100},
        {true, W2 + 0x10, 0xA53},
        {true, W2 + 0x14, 0x000606AC},
        {true, W2 + 0x18, 0},
        {true, W2 + 0x00, 4},
        {true, W2 + 0x20, 0xFFFFFFFF},  // the configuration was not done before the first nudge
        {true, W1 + 0xC4, 0},
        {true, W1 + 0xC0, 0x12380},
        {true, W1 + 0x46C, 0x01000000},
        {true, W1 + 0x46C, 0x04000000},
    };
    EXPECT_EQ(run.device().writes(), expected);
    EXPECT_TRUE(run.device().started());

    EXPECT_EQ(run.device().openedWith(), (std::pair<u32, u32>{0xFFFFFFFF, 0xFFFFFFFE}));
    const std::vector<tSetting> settings = {{false, 0, 4}, {false, 1, 4}, {true, 6, 6}, {false, 6, 0x1020},
        {true, 0x10015, 0x1002D}, {false, 0x10001, 0}, {true, 0x1000E, 0x10018}, {true, 0x10006, 0x10018},
        {true, 0x10002, 0x10007}};
    EXPECT_EQ(run.device().settings(), settings);
    EXPECT_EQ(run.device().controls(), (std::vector<u32>{1, 4}));
    EXPECT_FALSE(run.device().channelOpen());
    // Whole words: the last one is padded with zeros.
    std::vector<u8> words = imageOf(9);
    words.resize(12, 0);
    EXPECT_EQ(run.device().received(), words);
}

// The device moves one word each time it is looked at; the download asks how far it came until
// the image's whole words have gone, and the buffer pads the last word.
TEST(BrindleFirmwareDownload, BuffersWholeWordsAndWaitsForTheWholeWordsOfTheImage)
{
    struct tCase {
        u32 length;
        u64 buffer;
        u64 progressQueries;
    };
    for (tCase c : {tCase{0, 0, 1}, tCase{5, 8, 1}, tCase{9, 12, 2}, tCase{16, 16, 3}}) {
        nQVTest::tLeakCheck leaks;
        tDownload run;
        run.device().wordsPerQuery = 1;
        EXPECT_EQ(run.run(streamOf(imageOf(c.length), c.length)), 0) << c.length;
        EXPECT_EQ(run.device().bufferSize(), c.buffer) << c.length;
        EXPECT_EQ(run.device().progressQueries(), c.progressQueries) << c.length;
        EXPECT_EQ(run.device().received().size(), c.buffer) << c.length;
    }
}

TEST(BrindleFirmwareDownload, ASimulatedCarrierReadsTheImageAndTouchesNothing)
{
    nQVTest::tLeakCheck leaks;
    tDownload run;
    EXPECT_EQ(run.run(streamOf(imageOf(6), 6), 1), 0);
    EXPECT_EQ(run.block.readPosition(), 10u);  // the length and the six bytes
    EXPECT_TRUE(run.device().accesses().empty());
    EXPECT_FALSE(run.device().openedWith());
}

TEST(BrindleFirmwareDownload, EachWayTheDeviceFailsEndsWithEverythingClosed)
{
    struct tCase {
        const char* what;
        void (*fault)(tFirmwareDeviceModel&);
        i32 code;
        bool channel;  // a channel was made
        u64 nudges;
        bool started;
    };
    const tCase cases[] = {
        {"never ready", [](tFirmwareDeviceModel& d) { d.neverReady = true; }, kStatusDeviceTimedOut, false, 0, false},
        {"ready after the 99th pause", [](tFirmwareDeviceModel& d) { d.readyAfterReads = 99; }, 0, true, 1, true},
        // The look after the 100th pause is not taken into account.
        {"ready after the 100th pause", [](tFirmwareDeviceModel& d) { d.readyAfterReads = 100; }, kStatusDeviceTimedOut,
            false, 0, false},
        {"no channel", [](tFirmwareDeviceModel& d) { d.refuseChannel = kStatusOutOfMemory; }, kStatusOutOfMemory, false,
            0, false},
        {"an error during the transfer",
            [](tFirmwareDeviceModel& d) {
                d.portErrorOnStart = true;
                d.wordsPerQuery = 1;
            },
            kStatusDeviceTimedOut, true, 0, false},
        {"a transfer that stalls", [](tFirmwareDeviceModel& d) { d.wordsPerQuery = 0; }, kStatusDeviceTimedOut, true,
            1000, false},
        // The configuration still ends, and the device is started, but the error stays.
        {"a channel error", [](tFirmwareDeviceModel& d) { d.channelError = true; }, kStatusDeviceTimedOut, true, 1,
            true},
        {"a configuration error", [](tFirmwareDeviceModel& d) { d.configurationError = true; }, kStatusDeviceTimedOut,
            true, 1, false},
        {"done on the 999th nudge", [](tFirmwareDeviceModel& d) { d.nudgesToFinish = 999; }, 0, true, 999, true},
        {"never done", [](tFirmwareDeviceModel& d) { d.nudgesToFinish = 1000; }, kStatusDeviceTimedOut, true, 1000,
            false},
    };
    for (const tCase& c : cases) {
        nQVTest::tLeakCheck leaks;
        {
            tDownload run;
            c.fault(run.device());
            EXPECT_EQ(run.run(streamOf(imageOf(16), 16)), c.code) << c.what;
            EXPECT_EQ(run.device().openedWith().has_value(), c.channel) << c.what;
            EXPECT_FALSE(run.device().channelOpen()) << c.what;
            EXPECT_EQ(run.writesAt(W2 + 0x20), c.nudges) << c.what;
            EXPECT_EQ(run.device().started(), c.started) << c.what;
        }  // the bench checks that both windows are closed
    }
}

// A window that cannot be opened ends the download before anything reaches it.
TEST(BrindleFirmwareDownload, StopsAtAWindowThatCannotBeOpened)
{
    for (u64 failing : {1u, 2u}) {
        nQVTest::tLeakCheck leaks;
        tDownload run;
        const u64 strays = nQVVEK100::nTest::strayAccesses();
        nQVVEK100::nTest::failWindowCreation(failing);
        EXPECT_EQ(run.run(streamOf(imageOf(8), 8)), kStatusOutOfMemory) << failing;
        nQVVEK100::nTest::failWindowCreation(0);
        EXPECT_EQ(nQVVEK100::nTest::strayAccesses(), strays) << "nothing was sent through a window that is not open";
        for (const tAccess& access : run.device().accesses())
            EXPECT_LT(access.address, failing == 1 ? W1 : W2) << failing;
        EXPECT_EQ(run.device().accesses().size(), failing == 1 ? 0u : 8u) << failing;
        EXPECT_FALSE(run.device().openedWith()) << failing;
    }
}

TEST(BrindleFirmwareDownload, TakesMemoryOnlyForTheBytesTheStreamHolds)
{
    nQVTest::tLeakCheck leaks;
    tDownload run;
    // A length far beyond the pool: read as far as the bytes go, and refused at their end.
    EXPECT_EQ(run.run(streamOf(imageOf(3), 0xFFFFFFF0)), nQVULM100::kStatusEndOfData);
    EXPECT_TRUE(run.device().accesses().empty());

    EXPECT_EQ(run.run(streamOf(imageOf(3), 4)), nQVULM100::kStatusEndOfData);
    EXPECT_TRUE(run.device().accesses().empty());

    tStatus2 status;
    tBrindleFirmwareDownload download(*run.bench.bus);
    download.download(nullptr, 0, status);
    EXPECT_EQ(status.getCode(), kStatusDeviceUnknown);
}

TEST(BrindleFirmwareDownload, AFailedAllocationEndsWithEverythingClosed)
{
    nQVTest::tLeakCheck leaks;
    u64 points = nQVTest::sweepAllocations([&](nQVTest::tFaultPoint point) {
        tDownload run;
        nQVTest::load(run.block, streamOf(imageOf(12), 12));
        tStatus2 status;
        point.arm();
        {
            tBrindleFirmwareDownload download(*run.bench.bus);
            download.download(&run.block.getReader(), 0, status);
        }
        EXPECT_TRUE(status.getCode() == 0 || status.getCode() == kStatusOutOfMemory) << status.getCode();
        EXPECT_FALSE(run.device().channelOpen());
    });
    EXPECT_GE(points, 3u);
}

}  // namespace
