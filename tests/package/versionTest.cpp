#include "package/versions.h"
#include "platform/tesk/traceControl.h"
#include "status/tStatus.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;

struct tRangeCase {
    u32 highest;
    u32 lowest;
    i32 expected;
};

TEST(ModuleVersion, ChecksACallersRange)
{
    for (tRangeCase c : {
             tRangeCase{0x02000000, 0x03000000, -50000},  // reversed, though both lie inside
             tRangeCase{0x1220C000, 0x1210C001, 0},  // lowest is the current version
             tRangeCase{0x1220C000, 0x1210C002, -50252},
             tRangeCase{0x01304000, 0x01000000, 0},  // highest is the oldest compatible version
             tRangeCase{0x01303FFF, 0x01000000, -50253},
             tRangeCase{0x01303FFF, 0x1210C002, -50000},  // the order is checked first
         }) {
        tStatus2 status;
        compareVersion(c.highest, c.lowest, status, "tester");
        EXPECT_EQ(status.getCode(), c.expected) << std::hex << c.highest << " " << c.lowest;
    }
}

TEST(ModuleVersion, TracesAFailureWithTheRanges)
{
    nQVTESK100::nTest::clearTrace();
    tStatus2 named;
    compareVersion(0x1220C000, 0x1210C002, named, "tester");
    tStatus2 anonymous;
    compareVersion(0x01303FFF, 0x01000000, anonymous, nullptr);
    std::vector<std::string> lines = nQVTESK100::nTest::traceLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("version check failed with status = -50252. Component 'tester' desires the range "
                            "18.1.0f2 - 18.2.0f0 however the installed range is 1.3.0a0 - 18.1.0f1"),
        std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("version check failed with status = -50253. The calling component desires the range "
                            "1.0.0d0 - 1.3.0d16383 however the installed range is 1.3.0a0 - 18.1.0f1"),
        std::string::npos)
        << lines[1];
    EXPECT_EQ(nQVTESK100::nTest::checkNotifications(),
        (std::vector<std::string>{"CHECK(vekStatusIsNonfatal(status))", "CHECK(vekStatusIsNonfatal(status))"}));
    EXPECT_STREQ(named.getComponent(), "qvkork");
}

TEST(ModuleVersion, FollowsThePrecedenceRule)
{
    nQVTESK100::nTest::clearTrace();
    tStatus2 failed;
    setError(failed, -223100);
    compareVersion(0x01000000, 0x02000000, failed, "tester");
    EXPECT_EQ(failed.getCode(), -223100);
    EXPECT_TRUE(nQVTESK100::nTest::traceLines().empty());

    tStatus2 warned;
    setWarning(warned, 7);
    compareVersion(0x1220C000, 0x01000000, warned, "tester");
    EXPECT_EQ(warned.getCode(), 7);
    compareVersion(0x01000000, 0x02000000, warned, "tester");
    EXPECT_EQ(warned.getCode(), -50000);
}

TEST(ModuleVersion, AnswersItsVersionsWithoutTouchingTheStatus)
{
    tStatus2 status;
    setWarning(status, 7);
    EXPECT_EQ(getCurrentVersion(status).value(), 0x1210C001u);
    EXPECT_EQ(getOldestCompatibleVersion(status).value(), 0x01304000u);
    EXPECT_EQ(status.getCode(), 7);
    char text[nQVVEK100::tSSVersion::kTextSize];
    getCurrentVersion(status).toString(text, sizeof text);
    EXPECT_STREQ(text, "18.1.0f1");
}

}  // namespace
