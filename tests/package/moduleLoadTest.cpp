#include "package/exports.h"
#include "package/staticInitializers.h"
#include "platform/kernel/poolControl.h"
#include "platform/kernel/systemControl.h"
#include "platform/tesk/traceControl.h"
#include "platform/ulm/brokerControl.h"
#include "platform/vek/moduleControl.h"
#include "registry/registries.h"
#include "tests/support/children.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"
#include "tests/support/module.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using nKernel::kNtDriverUnableToLoad;
using nKernel::kNtSuccess;
namespace vek = nQVVEK100::nTest;

constexpr const char* kVectorName = "nQVKOR100::nQVMERROW000::tCloneableExternalizableVector<u32 >";

bool canCreate(const char* name)
{
    i32 code = 0;
    nQVULM100::tObject* object = nQVULM100::tClass::forName(name, code).newInstance(code);
    if (object != nullptr) {
        i32 own = 0;
        object->getClass(own).deleteInstance(object, own);
    }
    return code >= 0 && object != nullptr;
}

class ModuleLoad : public ::testing::Test {
protected:
    ~ModuleLoad() override
    {
        vek::setQvvekkInitialized(true);
        vek::resetLibraryVersions();
        vek::failNextRegistration(0);
        nKernel::nTest::setSystemVersion(10, 0);
        nQVTESK100::nTest::reportChecks(true);
    }

    nQVTest::tModuleUnloaded unloaded;
    nQVTest::tLeakCheck leaks;
    nQVHost::tModuleLoader& module = nQVTest::testModule();
};

TEST_F(ModuleLoad, LoadStartStopAndUnloadRepeatAndLeaveNothing)
{
    ASSERT_TRUE(nQVULM100::nTest::registeredClassNames().empty());
    for (int round = 0; round < 3; ++round) {
        vek::clearLogs();
        ASSERT_EQ(module.load(), kNtSuccess);
        EXPECT_EQ(staticReferenceCount(), 2u);
        EXPECT_NE(vek::registeredModule("qvkork"), nullptr);
        EXPECT_TRUE(canCreate(kVectorName));
        {
            nQVTest::tDeviceTree tree;
            nQVTest::tRecordingCallback callback;
            tree.createChild(1, 0x1A, callback);
            tree.enumerate();
            EXPECT_EQ(tree.parent.node()->children().size(), 1u);
        }
        module.unload();
        EXPECT_EQ(staticReferenceCount(), 0u);
        EXPECT_EQ(vek::registeredModule("qvkork"), nullptr);
        EXPECT_TRUE(nQVULM100::nTest::registeredClassNames().empty());

        // Load, module start, module stop, unload: the wrapper logs the reason as the event.
        std::vector<vek::tPackageEvent> events = vek::packageEvents();
        ASSERT_EQ(events.size(), 4u);
        std::vector<i32> kinds;
        for (const auto& event : events) {
            kinds.push_back(event.event);
            EXPECT_EQ(event.fileName, "qvkork.dll");
            EXPECT_EQ(event.mainName, "ssMain");
            EXPECT_EQ(event.buildText.rfind("18.1.0f1 ", 0), 0u) << event.buildText;
            EXPECT_EQ(event.moduleMain, events[0].moduleMain);
        }
        EXPECT_EQ(kinds, (std::vector<i32>{0, 0, 1, 1}));
    }
}

TEST_F(ModuleLoad, AfterUnloadNoNameCanBeCreated)
{
    ASSERT_EQ(module.load(), kNtSuccess);
    std::vector<std::string> names = nQVULM100::nTest::registeredClassNames();
    EXPECT_GE(names.size(), 13u);
    module.unload();
    for (const std::string& name : names) {
        i32 code = 0;
        EXPECT_TRUE(nQVULM100::tClass::forName(name.c_str(), code).isNull()) << name;
        EXPECT_EQ(code, nQVULM100::kStatusClassNotFound);
    }
}

std::vector<int> gExitOrder;

TEST_F(ModuleLoad, TheExitListTakesTheLastBuiltFirstAndRunsOnce)
{
    ASSERT_EQ(module.load(), kNtSuccess);
    gExitOrder.clear();
    ASSERT_EQ(nQVKOR100::atexit([]() noexcept { gExitOrder.push_back(1); }), 0);
    ASSERT_EQ(nQVKOR100::atexit([]() noexcept {
        // Runs before the registries, which were built earlier.
        EXPECT_TRUE(tRegistryStep<tSwitchState>::isBuilt());
        gExitOrder.push_back(2);
    }),
        0);

    // Another start counts a reference and builds nothing again; its stop takes only that back.
    pkgWDMWrapperCallSSMain(0);
    EXPECT_EQ(staticReferenceCount(), 3u);
    pkgWDMWrapperCallSSMain(1);
    EXPECT_EQ(staticReferenceCount(), 2u);
    EXPECT_TRUE(gExitOrder.empty());

    module.unload();
    EXPECT_EQ(gExitOrder, (std::vector<int>{2, 1}));
    EXPECT_FALSE(tRegistryStep<iFIFOPrimitive>::isBuilt());
    EXPECT_FALSE(tRegistryStep<tSwitchState>::isBuilt());
}

TEST_F(ModuleLoad, RefusesAPlatformThatIsNotUpOrTooOld)
{
    vek::clearLogs();
    vek::setQvvekkInitialized(false);
    EXPECT_EQ(module.load(), kNtDriverUnableToLoad);
    EXPECT_TRUE(vek::debugPrints().empty());

    vek::setQvvekkInitialized(true);
    vek::setLibraryVersions(nQVVEK100::tLibrary::kVek, 0x01FFFFFF, 0x01000000);
    EXPECT_EQ(module.load(), kNtDriverUnableToLoad);
    EXPECT_EQ(vek::debugPrints(), (std::vector<std::string>{"QV-VEK Version 2.0 or later required\n"}));

    EXPECT_TRUE(vek::packageEvents().empty());
    EXPECT_EQ(staticReferenceCount(), 0u);
    EXPECT_TRUE(nQVULM100::nTest::registeredClassNames().empty());
}

TEST_F(ModuleLoad, AFailedRegistrationTakesTheStaticStateDownAgain)
{
    vek::failNextRegistration(-50120);
    EXPECT_EQ(module.load(), kNtDriverUnableToLoad);
    EXPECT_EQ(staticReferenceCount(), 0u);
    EXPECT_TRUE(nQVULM100::nTest::registeredClassNames().empty());
    EXPECT_EQ(vek::registeredModule("qvkork"), nullptr);

    ASSERT_EQ(module.load(), kNtSuccess);
    module.unload();
}

TEST_F(ModuleLoad, EveryFailedAllocationWhileLoadingLeavesNothingBehind)
{
    u64 points = nQVTest::sweepAllocations([&](nQVTest::tFaultPoint point) {
        u64 before = nQVVEK100::nTest::allocatorCounts().liveBlocks;
        point.arm();
        nKernel::tNtStatus result = module.load();
        if (result == kNtSuccess) module.unload();
        EXPECT_EQ(nQVVEK100::nTest::allocatorCounts().liveBlocks, before) << "allocation " << point.n;
        EXPECT_TRUE(nQVULM100::nTest::registeredClassNames().empty()) << "allocation " << point.n;
        EXPECT_EQ(staticReferenceCount(), 0u);
    });
    EXPECT_GT(points, 10u);
}

TEST_F(ModuleLoad, TheWrappersPoolFollowsTheSystemVersion)
{
    struct tCase {
        u32 major, minor;
        bool fails;
        nKernel::tPoolType expected;
    };
    for (tCase c :
        {tCase{6, 1, false, nKernel::tPoolType::kNonPaged}, tCase{6, 2, false, nKernel::tPoolType::kNonPagedNx},
            tCase{7, 0, false, nKernel::tPoolType::kNonPagedNx}, tCase{10, 0, true, nKernel::tPoolType::kNonPaged}}) {
        nKernel::nTest::setSystemVersion(c.major, c.minor, c.fails);
        ASSERT_EQ(module.load(), kNtSuccess);
        {
            nQVTest::tDeviceTree tree;
            EXPECT_EQ(nKernel::nTest::poolBlocks(nKernel::makeTag("vek "), c.expected), 1u)
                << c.major << "." << c.minor;
        }
        module.unload();
    }
}

TEST_F(ModuleLoad, AFailedDependencyCheckIsOnlyTraced)
{
    using nQVVEK100::tLibrary;
    struct tCase {
        tLibrary library;
        const char* name;
    };
    for (tCase c : {tCase{tLibrary::kWex, "qvwex"}, tCase{tLibrary::kSarp, "qvsarp"}, tCase{tLibrary::kTesk, "qvtesk"},
             tCase{tLibrary::kGarn, "qvgarn"}, tCase{tLibrary::kHolt, "qvholt"}, tCase{tLibrary::kUlm, "qvulm"},
             tCase{tLibrary::kTolm, "qvtolm"}}) {
        vek::resetLibraryVersions();
        // Older than every row's lowest version.
        vek::setLibraryVersions(c.library, 0x01000000, 0x01000000);
        nQVTESK100::nTest::clearTrace();
        ASSERT_EQ(module.load(), kNtSuccess) << c.name;
        std::vector<std::string> lines = nQVTESK100::nTest::traceLines();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_NE(
            lines[0].find(std::string("version check against dependency '") + c.name + "' failed with status = -50252"),
            std::string::npos)
            << lines[0];
        EXPECT_EQ(lines[0].rfind("[qvkork ", 0), 0u) << lines[0];
        EXPECT_EQ(nQVTESK100::nTest::checkNotifications(),
            (std::vector<std::string>{"CHECK(vekStatusIsNonfatal(versionCheckStatus))"}));
        // Another start checks again.
        pkgWDMWrapperCallSSMain(0);
        EXPECT_EQ(nQVTESK100::nTest::traceLines().size(), 2u);
        pkgWDMWrapperCallSSMain(1);
        module.unload();
    }
}

TEST_F(ModuleLoad, AFailedPlatformCheckTracesBothRanges)
{
    // Loads (2.0 or later), but is older than the 2.5.1b1 the dependency row asks for.
    vek::setLibraryVersions(nQVVEK100::tLibrary::kVek, 0x02400000, 0x02000000);
    nQVTESK100::nTest::clearTrace();
    ASSERT_EQ(module.load(), kNtSuccess);
    std::vector<std::string> lines = nQVTESK100::nTest::traceLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("version check against dependency 'QV-VEK' failed with status = -50252. This component "
                            "desires the range 2.5.1b1 - 18.2.0f0 however the installed QV-VEK supports the range "
                            "2.0.0d0 - 2.4.0d0"),
        std::string::npos)
        << lines[0];
    module.unload();

    // Checks that the status library holds back are not traced.
    nQVTESK100::nTest::clearTrace();
    nQVTESK100::nTest::reportChecks(false);
    ASSERT_EQ(module.load(), kNtSuccess);
    EXPECT_TRUE(nQVTESK100::nTest::traceLines().empty());
    module.unload();
}

}  // namespace
