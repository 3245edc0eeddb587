#include "command/commandSeeds.h"
#include "platform/ulm/brokerControl.h"
#include "platform/ulm/tObject.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using nQVULM100::tClass;
using nQVULM100::tObject;

// The abstract classes of the table; every other registered name makes an object.
const std::set<std::string> kAbstract = {"nQVKOR100::iCommand", "nQVKOR100::tCA2Command", "nQVKOR100::tCA3Command",
    "nQVKOR100::tRelayState", "nQVKOR100::tCA2Driver"};

// The names by which the user-mode half and the frameworks create the classes that exist so far.
// Each is an external identifier: a missing or misspelt one is a class that nobody can create.
TEST(RegisteredClasses, AreExactlyTheNamesOfTheModulesClasses)
{
    std::set<std::string> expected = {// The switch-state model.
        "nQVKOR100::tAnalogBusLines", "nQVKOR100::tRelayInformation", "nQVKOR100::tRelayInformationMap",
        "nQVKOR100::tSwitchChannelData", "nQVKOR100::tSwitchChannelDataMap", "nQVKOR100::tChannelNamesVector",
        "nQVKOR100::tRelayState", "nQVKOR100::tRegisterBasedRelayState", "nQVKOR100::tTesselRelayState",
        "nQVKOR100::tRelayBankState", "nQVKOR100::tRelayBankStateMap", "nQVKOR100::tRelayStateData",
        "nQVKOR100::tRelayStateDataMap",
        // The command classes; the seeds follow from their own table.
        "nQVKOR100::iCommand", "nQVKOR100::tCA1Command", "nQVKOR100::tCA2Command", "nQVKOR100::tXX52Command",
        "nQVKOR100::tXX53Command", "nQVKOR100::tCA3Command", "nQVKOR100::tPXIA1Command", "nQVKOR100::tVOLXA2Command",
        "nQVKOR100::tK2XCommand", "nQVKOR100::tK23Command", "nQVKOR100::tVOLXA1K51Command",
        "nQVKOR100::tVOLXA1K52Command", "nQVKOR100::tVOLXA1K53Command", "nQVKOR100::tCA2K54Command",
        "nQVKOR100::tCA2M42Command", "nQVKOR100::tTesselDeviceCommand",
        // The supervisors and their settings.
        "nQVKOR100::tFIFOSupervisor", "nQVKOR100::tTimingSupervisor", "nQVKOR100::tSoftwareTriggerSupervisor",
        "nQVKOR100::tFIFOSettings", "nQVKOR100::tTimingSettings", "nQVKOR100::tSoftwareTriggerSettings",
        // The drivers and the loader.
        "nQVKOR100::tCA2Driver", "nQVKOR100::tCA2DriverPXI", "nQVKOR100::tCA2DriverVOLX", "nQVKOR100::tCA3Driver",
        "nQVKOR100::tCA2AndCA3DriverLoader", "nQVKOR100::tCA1Driver", "nQVKOR100::tPXIA1Driver",
        "nQVKOR100::tVOLXA2Driver", "nQVKOR100::tVOLXA1Driver", "nQVKOR100::tK21Driver", "nQVKOR100::tK22Driver",
        "nQVKOR100::tK23Driver", "nQVKOR100::tTesselDeviceDriver",
        // The routing topographies.
        "nVOLXCA1::tTopography", "nVOLXCA2::tTopography", "nPXICA2::tTopography", "nVOLXCA2NOFRONTTRIG::tTopography",
        "nPXICA2NOFRONTTRIG::tTopography", "nVOLXA2::tTopography", "nPXIA1::tTopography",
        "nPXIA1NOFRONTTRIG::tTopography",
        // The controller-module drivers.
        "nQVKOR100::tK62Driver", "nQVKOR100::tK73Driver",
        // The serialisable vectors, spaces included.
        "nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<_STL::string >",
        "nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<_STL::wstring>",
        "nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<i8 >",
        "nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<u8 >",
        "nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<i16 >",
        "nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<u16 >",
        "nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<i32 >",
        "nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<u32 >",
        "nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<i64 >",
        "nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<u64 >",
        // The report items that the error raisers attach.
        "nQVTESK100::tIntrinsicTypeReportable<long>", "nQVTESK100::tIntrinsicTypeReportable<unsigned long>",
        "nQVTESK100::tIntrinsicTypeReportable<wstring>",
        // The carrier's records.
        "nQVTESSEL100::tCardInfoMap", "nQVTESSEL100::tDeviceInfo", "nQVTESSEL100::tDeviceInfoMap",
        "nQVTESSEL100::tGUID", "nQVTESSEL100::tGUIDMap", "nQVTESSEL100::tGUIDVector", "nQVTESSEL100::tCardInfo",
        "nQVTESSEL100::tCarrierInfo",
        // The carrier driver.
        "nQVTESSEL100::tCarrierDriver"};
    for (const auto& seed : nQVKOR100::nCA2CommandSeeds::kSeeds) expected.insert(seed.className);
    ASSERT_EQ(expected.size(), 127u);

    std::vector<std::string> names = nQVULM100::nTest::registeredClassNames();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
}

TEST(RegisteredClasses, AbstractOnesRefuseAndTheOthersMakeObjectsOfTheirOwnClass)
{
    nQVTest::tLeakCheck leaks;
    for (const std::string& name : nQVULM100::nTest::registeredClassNames()) {
        i32 code = 0;
        tClass type = tClass::forName(name.c_str(), code);
        tObject* object = type.newInstance(code);
        if (kAbstract.contains(name)) {
            EXPECT_EQ(code, -88306) << name;
            EXPECT_EQ(object, nullptr) << name;
            continue;
        }
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(code, 0) << name;
        EXPECT_EQ(object->getClass(code), type) << name;
        EXPECT_STREQ(object->getClass(code).getName(), name.c_str());
        type.deleteInstance(object, code);
    }
}

TEST(RegisteredClasses, CreateNothingOnAStatusThatHoldsAnError)
{
    nQVTest::tLeakCheck leaks;
    for (const std::string& name : nQVULM100::nTest::registeredClassNames()) {
        i32 code = 0;
        tClass type = tClass::forName(name.c_str(), code);
        nQVVEK100::nTest::failAllocation(0);
        u64 calls = nQVVEK100::nTest::allocatorCounts().calls;
        code = -1;
        EXPECT_EQ(type.implementation()->create()(code), nullptr) << name;
        EXPECT_EQ(code, -1) << name;
        EXPECT_EQ(nQVVEK100::nTest::allocatorCounts().calls, calls) << name;
    }
}

}  // namespace
