#include "lib/utils/caseFolding.h"
#include "lib/utils/tCaseInsensitiveBasicString.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using namespace nQVCALD100;

TEST(CaseFolding, ComparesByFoldedUnits)
{
    struct tCase {
        std::u16string_view a, b;
        i32 expected;
    };
    const tCase cases[] = {
        {u"Relay1", u"RELAY1", 0}, {u"Stra\u00DFe", u"STRASSE", 0}, {u"\uFB03", u"ffi", 0},
        {u"\u212A", u"k", 1},  // the Kelvin sign lies outside the folded ranges
        {u"abc", u"abd", -1}, {u"ab", u"abc", -1}, {u"B", u"a", 1}, {u"", u"", 0}, {u"", u"a", -1},
        {u"\u0130", u"i\u0307", 0}, {u"\u24B6x", u"\u24D0X", 0},
        {u"ss", u"\u00DFa", -1},  // folded "ss" is a prefix of "ssa"
    };
    for (const tCase& c : cases) {
        EXPECT_EQ(caseInsensitiveCompare(c.a, c.b), c.expected) << "case " << (&c - cases);
        EXPECT_EQ(caseInsensitiveCompare(c.b, c.a), -c.expected) << "case " << (&c - cases);
    }
}

TEST(CaseFolding, FoldsOnlyInsideTheRanges)
{
    char16_t out[3];
    EXPECT_EQ(foldCase(u'\u00DF', out), 2u);
    EXPECT_EQ(out[0], u's');
    EXPECT_EQ(out[1], u's');
    EXPECT_EQ(foldCase(u'\uFB03', out), 3u);
    EXPECT_EQ(std::u16string_view(out, 3), u"ffi");
    EXPECT_EQ(foldCase(u'\u0391', out), 1u);  // Greek capital alpha stays
    EXPECT_EQ(out[0], u'\u0391');
    EXPECT_EQ(foldCase(u'\u2160', out), 1u);
    EXPECT_EQ(out[0], u'\u2170');
    // ASCII folds only A to Z, and nothing next to them.
    const std::pair<char16_t, char16_t> ascii[] = {
        {u'@', u'@'}, {u'A', u'a'}, {u'Z', u'z'}, {u'[', u'['}, {u'a', u'a'}, {u'0', u'0'}, {u'\x7F', u'\x7F'}};
    for (auto [unit, fold] : ascii) {
        EXPECT_EQ(foldCase(unit, out), 1u);
        EXPECT_EQ(out[0], fold) << static_cast<u32>(unit);
    }
}

// The tables as the generator wrote them, read here on their own, so that any shortcut in front of
// them is held to every unit.
namespace nTables {
struct tFoldRange {
    char16_t first;
    char16_t last;
    u32 width;
    const char16_t* entries;
};
#include "lib/utils/foldTables.inc"
}  // namespace nTables

std::u16string tableFold(char16_t unit)
{
    for (const nTables::tFoldRange& range : nTables::kFoldRanges) {
        if (unit < range.first || unit > range.last) continue;
        const char16_t* entry = range.entries + (unit - range.first) * range.width;
        std::u16string fold;
        for (u32 k = 0; k < range.width && entry[k] != 0; ++k) fold += entry[k];
        return fold;
    }
    return std::u16string(1, unit);
}

TEST(CaseFolding, EveryUnitFoldsAsTheTablesSay)
{
    for (u32 u = 0; u <= 0xFFFF; ++u) {
        const auto unit = static_cast<char16_t>(u);
        const std::u16string expected = tableFold(unit);
        char16_t out[3];
        const u32 count = foldCase(unit, out);
        ASSERT_EQ(std::u16string_view(out, count), expected) << u;
        ASSERT_EQ(foldedUnitCount(unit), expected.size()) << u;
        // A unit and its fold hash and compare alike, whatever the fold's length.
        ASSERT_EQ(caseInsensitiveHash(std::u16string_view(&unit, 1)), caseInsensitiveHash(expected)) << u;
        ASSERT_EQ(caseInsensitiveCompare(std::u16string_view(&unit, 1), expected), 0) << u;
    }
}

TEST(CaseFolding, FoldedLengthFoldsInPlace)
{
    nQVTESK100::tStatus2 status;
    char16_t text[8] = u"Stra\u00DFe";
    EXPECT_EQ(foldedLength(text, 0, status), 7u);
    EXPECT_EQ(foldedLength(text, 6, status), 0u);
    EXPECT_EQ(status.getCode(), -50150);
    EXPECT_EQ(std::u16string_view(text), u"Stra\u00DFe");

    status.clear();
    EXPECT_EQ(foldedLength(text, 7, status), 7u);
    EXPECT_EQ(std::u16string_view(text, 7), u"strasse");
    EXPECT_EQ(status.getCode(), 0);
}

TEST(CaseFolding, HashesAreThoseOfTheStreamFormat)
{
    EXPECT_EQ(caseInsensitiveHash(u""), 5381u);
    EXPECT_EQ(caseInsensitiveHash(u"A"), 177670u);
    EXPECT_EQ(caseInsensitiveHash(u"AB"), 6600198u);
    EXPECT_EQ(caseInsensitiveHash(u"abc"), 217806633u);
    EXPECT_EQ(caseInsensitiveHash(u"ABC"), 217806633u);
    // A multi-unit fold pairs across unit boundaries: "ß" hashes as "ss".
    EXPECT_EQ(caseInsensitiveHash(u"\u00DF"), caseInsensitiveHash(u"ss"));
    EXPECT_EQ(caseInsensitiveHash(u"x\u00DFy"), caseInsensitiveHash(u"XSSY"));

    EXPECT_EQ(caseInsensitiveCharHash(u""), 5381u);
    EXPECT_EQ(caseInsensitiveCharHash(u"A"), 177670u);
    EXPECT_EQ(caseInsensitiveCharHash(u"AB"), 5863208u);
    EXPECT_EQ(caseInsensitiveCharHash(u"abc"), 193485963u);
    EXPECT_EQ(caseInsensitiveCharHash(u"ABC"), 193485963u);
    // Only the first unit of a fold enters the char hash.
    EXPECT_EQ(caseInsensitiveCharHash(u"\u00DF"), caseInsensitiveCharHash(u"s"));
}

}  // namespace
