// Version texts, packing and order; the plain status record and its way to and from a tStatus2;
// the two text routines.
#include "lib/registers/Version.h"
#include "lib/registers/textRoutines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace nQVKOR100;

TEST(Version, ParsesBothFormsOrGivesTheZeroVersionWithItsCode)
{
    struct tCase {
        const char* text;
        u32 packed, wideBuild;
        i32 code;
    };
    const tCase cases[] = {
        {"110f11062413", 0x0110C000, 11062413, 0},
        {"1.2.3b45", 0x0123802D, 0, 0},
        {"1.1.0f16383", 0x0110FFFF, 0, 0},
        {"1.1.0f16384", 0x0110C000, 16384, 0},
        {"12.0.15d7", 0x0C0F0007, 0, 0},
        {"", 0, 0, 0},
        {nullptr, 0, 0, 0},
        {"1234", 0, 0, kStatusBadVersionText},  // no dot and shorter than 5
        {"12345", 0, 0, kStatusBadVersionText},  // 4 is no phase letter
        {"1x0f5", 0, 0, kStatusBadVersionText},
        {"110f", 0, 0, kStatusBadVersionText},  // no build
        {"1.2.3", 0, 0, kStatusBadVersionText},
        {"1.2.3f", 0, 0, kStatusBadVersionText},
        {"1.2.3f7x", 0, 0, kStatusBadVersionText},
        {"1.2,3f7", 0, 0, kStatusBadVersionText},
        {"0x1.2.3f4", 0, 0, kStatusBadVersionText},
        {" 1.2.3f4", 0, 0, kStatusBadVersionText},
        {"256.0.0f0", 0, 0, kStatusVersionPartTooLarge},
        {"1.16.0f0", 0, 0, kStatusVersionPartTooLarge},
    };
    for (const tCase& c : cases) {
        tStatusRecord record;
        Version version = Version::parse(c.text, record);
        EXPECT_EQ(version.packed(), c.packed) << (c.text ? c.text : "null");
        EXPECT_EQ(version.wideBuild(), c.wideBuild) << (c.text ? c.text : "null");
        EXPECT_EQ(record.code, c.code) << (c.text ? c.text : "null");
    }
    tStatusRecord failed;
    failed.setError(-1);
    EXPECT_EQ(Version::parse("1.2.3b45", failed), kZeroVersion);
}

TEST(Version, OrdersByThePackedWordFirstAndPrintsTheDottedForm)
{
    tStatusRecord record;
    Version narrow = Version::parse("1.1.0f5", record);
    Version wide = Version::parse("1.1.0f16384", record);
    EXPECT_GT(narrow, wide);
    EXPECT_GT(Version::parse("1.1.0f16385", record), wide);
    EXPECT_EQ(Version::parse("110f11062413", record), Version::parse("1.1.0f11062413", record));
    EXPECT_LT(Version::parse("1.1.0b99", record), Version::parse("1.1.0f0", record));

    char text[Version::kTextSize];
    Version::toString(Version::parse("110f11062413", record), text, record);
    EXPECT_STREQ(text, "1.1.0f11062413");
    Version::toString(Version::pack(255, 15, 15, 0, 16383, record), text, record);
    EXPECT_STREQ(text, "255.15.15d16383");
    EXPECT_EQ(record.code, 0);

    tStatusRecord failed;
    failed.setError(-1);
    std::strcpy(text, "kept");
    Version::toString(narrow, text, failed);
    EXPECT_STREQ(text, "kept");

    tStatusRecord phase;
    EXPECT_EQ(Version::phaseFromLetter('a', phase), 1u);
    EXPECT_EQ(Version::phaseFromLetter('e', phase), 0u);
    EXPECT_EQ(phase.code, kStatusBadVersionText);
    tStatusRecord digit;
    EXPECT_EQ(Version::digitValue('x', digit), 255u);
    EXPECT_EQ(digit.code, kStatusBadVersionText);
}

TEST(Version, UnsignedNumbersSkipBlanksAndAHexPrefixButReadDecimal)
{
    EXPECT_EQ(parseUnsignedNumber(" \t42abc"), 42u);
    EXPECT_EQ(parseUnsignedNumber("0x17"), 17u);
    EXPECT_EQ(parseUnsignedNumber("0XA5"), 0u);
    EXPECT_EQ(parseUnsignedNumber("4294967297"), 1u);  // wraps
    EXPECT_EQ(parseUnsignedNumber(nullptr), 0u);
}

TEST(StatusRecord, TakesCodesByPrecedenceAndKeepsTheSite)
{
    tStatusRecord record;
    EXPECT_FALSE(record.setCode(0, "a", "f", 1));
    EXPECT_TRUE(record.setCode(5, "first", "w.cpp", 10));
    EXPECT_FALSE(record.setCode(6, "second", "w.cpp", 11));
    EXPECT_TRUE(record.setCode(-7, "qvkork", "e.cpp", 12));
    EXPECT_FALSE(record.setCode(-8, "qvkork", "e.cpp", 13));
    EXPECT_EQ(record.code, -7);
    EXPECT_STREQ(record.component, "qvkork");
    EXPECT_EQ(record.line, 12u);

    tStatusRecord longNames;
    std::string path = std::string(60, 'a') + std::string(30, 'm') + std::string(60, 'z');
    longNames.setCode(-1, "componentname", path.c_str(), 1);
    EXPECT_STREQ(longNames.component, "component");
    EXPECT_EQ(std::string(longNames.file), std::string(49, 'a') + ".." + std::string(49, 'z'));

    tStatusRecord small;
    small.size = 16;
    small.setCode(-1, "qvkork", "x.cpp", 9);
    EXPECT_EQ(small.code, -1);
    EXPECT_STREQ(small.file, "");
}

TEST(StatusRecord, TravelsToAndFromAStatus)
{
    tStatus2 status;
    setWarning(status, 240000, "marshal.cpp", 30);
    tStatusRecord record;
    tStatusRecord::fromStatus2(status, record);
    EXPECT_EQ(record.code, 240000);
    EXPECT_STREQ(record.file, "marshal.cpp");

    {
        tStatusRecord local;
        local.setCode(-240008, "qvkork", "Version.cpp", 77);
        tStatusRecord::mergeInto(local, status);
    }
    EXPECT_EQ(status.getCode(), -240008);
    EXPECT_STREQ(status.getFile(), "Version.cpp") << "the site outlives the record";
    EXPECT_EQ(status.getLine(), 77u);

    tStatusRecord later;
    later.setCode(-1, "qvkork", "other.cpp", 1);
    tStatusRecord::mergeInto(later, status);
    EXPECT_EQ(status.getCode(), -240008) << "the first error stays";

    tStatus2 warned;
    setWarning(warned, 1);
    tStatusRecord warning;
    warning.setCode(2, "qvkork", "w.cpp", 1);
    tStatusRecord::mergeInto(warning, warned);
    EXPECT_EQ(warned.getCode(), 1);

    tStatus2 from, into;
    setError(from, -5, "from.cpp", 3);
    setWarning(into, 9);
    mergeStatus(from, into);
    EXPECT_EQ(into.getCode(), -5);
    EXPECT_STREQ(into.getFile(), "from.cpp");
}

TEST(TextRoutines, ACutPrintIsTerminatedAndDecimalsAreWhole)
{
    char buffer[8];
    snprintfTerminated(buffer, sizeof buffer, "%s", "slotFlash3");
    EXPECT_STREQ(buffer, "slotFla");
    EXPECT_EQ(snprintfTerminated(buffer, sizeof buffer, "%u", 12u), 2);
    EXPECT_STREQ(buffer, "12");

    char digits[21];
    EXPECT_EQ(formatUnsignedDecimal(digits, 0), digits + 1);
    EXPECT_STREQ(digits, "0");
    EXPECT_EQ(formatUnsignedDecimal(digits, ~u64{0}), digits + 20);
    EXPECT_STREQ(digits, "18446744073709551615");
}

}  // namespace
