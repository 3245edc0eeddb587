// The loader that picks the CA2 or the CA3 driver for a PXI module of the CA family, created by name
// as the framework creates it, in front of a modelled module.
#include "host/models/tCARegisters.h"
#include "host/requests/tDriverRequests.h"
#include "platform/vek/busControl.h"
#include "switchDriver/controlCodes.h"
#include "switchDriver/loader/tCA2AndCA3DriverLoader.h"
#include "tests/support/driverBench.h"
#include "tests/support/hardwareBench.h"
#include "tests/support/leakCheck.h"
#include "tests/switchDriver/modelledDriver.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using nQVHost::tDriverRequests;
using nQVTest::tPXIBench;

// Drives the loader through its requests against a modelled 32-bit PXI module whose signature the
// tests set, then reads back which driver it chose. initialize makes the choice: signature
// 0x40133133, no device or a device marked simulated leads to generation 3, the other signatures
// tried to generation 2. The generation request answers with the top bit set, 0x80000003 or
// 0x80000002, while generation() asks the loader object itself for the plain number. Without a
// successful initialize requests are refused, and after one a second initialize is.
struct tLoader : nQVTest::tNamedDriver {
    tLoader() : tNamedDriver(tCA2AndCA3DriverLoader::kClassName) { }
    u32 generation() const { return as<tCA2AndCA3DriverLoader>()->generation(); }
};

class DriverLoader : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the bench goes before the
    // registers it refers to, and both are gone when leaks is destroyed.
    nQVTest::tRegistriesWarm warm;
    nQVTest::tLeakCheck leaks;
    nQVHost::tCARegisters registers{nQVHost::tCAArchitecture::kCA3, false};
    tPXIBench bench{registers, 32};
};

TEST_F(DriverLoader, ACA3ModuleADeviceWithoutIdAndASimulatedDeviceGetTheCA3Driver)
{
    struct tCase {
        const char* what;
        u32 deviceID;
        u32 signature;
        bool simulatedMark;
    };
    // The simulated case has to stay last: its mark is set on the device that all cases share and
    // is not cleared between them.
    for (tCase c : {tCase{"the CA3 identification", tPXIBench::kDeviceID, 0x40133133, false},
             tCase{"no device", tDriver::kNoDevice, 0, false},
             tCase{"a simulated device, whatever it reads", tPXIBench::kDeviceID, 0x12345678, true}}) {
        bench.model.signature = c.signature;
        tStatus2 status;
        if (c.simulatedMark)
            bench.device()->setFourCCAttribute(
                nQVVEK100::kDeviceKindAttribute, nQVVEK100::kSimulatedDeviceFourCC, status);
        tLoader loader;
        // Only the identification is read through a window of the module.
        if (c.signature != 0x40133133) nQVVEK100::nTest::failWindowCreation(1);
        loader.requests->initialize(nQVTest::kDriverGUID, c.deviceID, status);
        // A failure that initialize did not use up would otherwise still be armed for the requests
        // below.
        nQVVEK100::nTest::failWindowCreation(0);
        EXPECT_EQ(status.getCode(), 0) << c.what;
        EXPECT_EQ(loader.generation(), 3u) << c.what;
        EXPECT_EQ(loader.requests->getU32(kControlGetArchitectureGeneration, status), 0x80000003u) << c.what;
        // Every other request reaches the CA3 driver, which is not configured yet.
        tStatus2 forwarded;
        loader.requests->getU32(kControlGetSimulated, forwarded);
        EXPECT_EQ(forwarded.getCode(), kStatusInvalidArgument) << c.what;
    }
}

TEST_F(DriverLoader, AnyOtherIdentificationGetsTheCA2Driver)
{
    // 0x40133134 is one above the CA3 signature, so a comparison of the upper bits alone would
    // fail here.
    for (u32 signature : {0u, 0x40133134u, 0x22B0u}) {
        bench.model.signature = signature;
        // Each signature needs a new loader, since one that has loaded refuses another initialize.
        tLoader loader;
        tStatus2 status;
        loader.requests->initialize(nQVTest::kDriverGUID, tPXIBench::kDeviceID, status);
        EXPECT_EQ(status.getCode(), 0) << signature;
        EXPECT_EQ(loader.requests->getU32(kControlGetArchitectureGeneration, status), 0x80000002u) << signature;
    }
}

TEST_F(DriverLoader, RequestsBeforeADriverIsLoadedAreRefused)
{
    tLoader loader;
    for (u32 code : {kControlGetArchitectureGeneration, kControlGetSimulated, kControlConfigure}) {
        tStatus2 status;
        loader.requests->send(code, std::nullopt, tDriverRequests::kGrowable, status);
        EXPECT_EQ(status.getCode(), kStatusLoaderEmpty) << code;
    }
    tStatus2 unknown;
    // An unknown device ID is an error, unlike kNoDevice, which loads the CA3 driver. The loader
    // stays empty after it, as the next request shows.
    loader.requests->initialize(nQVTest::kDriverGUID, 99, unknown);
    EXPECT_EQ(unknown.getCode(), kStatusNoUsableDevice);
    tStatus2 after;
    loader.requests->getU32(kControlGetArchitectureGeneration, after);
    EXPECT_EQ(after.getCode(), kStatusLoaderEmpty);
}

TEST_F(DriverLoader, ASecondInitializeIsRefusedAndChangesNothing)
{
    tLoader loader;
    tStatus2 status;
    loader.requests->initialize(nQVTest::kDriverGUID, tDriver::kNoDevice, status);
    tStatus2 again;
    loader.requests->initialize(nQVTest::kDriverGUID, tPXIBench::kDeviceID, again);
    EXPECT_EQ(again.getCode(), kStatusLoaderLoaded);
    // Still generation 3 from the first initialize, which named no device; the refused call did
    // not replace the driver.
    EXPECT_EQ(loader.requests->getU32(kControlGetArchitectureGeneration, status), 0x80000003u);
    EXPECT_EQ(status.getCode(), 0);
}

}  // namespace
