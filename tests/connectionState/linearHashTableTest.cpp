#include "connectionState/linear_hash_table.h"
#include "status/codes.h"
#include "tests/connectionState/modelFixtures.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace nQVKOR100;
using nQVVEK100::tVector;

// The table hash is 5381, then h * 33 + unit for each (first folded) unit. As 33 = 1 mod 32 and
// 5381 = 5 mod 32, a key lies in bucket (5 + sum of its units) mod 32 of a new table. CJK units fold
// to themselves, and U+4E00 is a multiple of 32: a last unit U+4E00 + r puts any prefix into bucket 0.
std::u16string inBucketZero(u32 i)
{
    std::u16string name = nQVTest::numbered(u"c", i);
    u32 sum = 5;
    for (char16_t unit : name) sum += unit;
    name += char16_t(0x4E00 + (32 - sum % 32) % 32);
    return name;
}

tVector<tName> namesOf(const std::vector<std::u16string>& names)
{
    tVector<tName> list;
    for (const auto& name : names) list.pushBack(tName(name));
    return list;
}

u32 indexIn(const linear_hash_table& table, std::u16string_view name)
{
    linear_hash_table::tFound found = table.find(name);
    EXPECT_TRUE(found.found);
    return table.at({found.bucket, found.position}).value;
}

TEST(LinearHashTable, ThirtyThreeKeysInOneBucketSplitBucketZeroOnce)
{
    nQVTest::tLeakCheck leaks;
    linear_hash_table table;
    for (u32 i = 0; i < 33; ++i) {
        std::u16string name = inBucketZero(i);
        linear_hash_table::tFound found = table.find(name);
        ASSERT_FALSE(found.found);
        ASSERT_EQ(found.bucket, 0u);
        table.insert(name, found.bucket);
    }
    EXPECT_EQ(table.bucketCount(), 33u);
    EXPECT_EQ(table.splitPointer(), 1u);
    EXPECT_EQ(table.modulus(), 32u);
    EXPECT_EQ(table.tableLevel(), 0u);
    EXPECT_EQ(table.size(), 33u);
    // Bucket 0 has been split once: its keys now go by the hash modulo 64.
    for (u32 i = 0; i < 33; ++i) {
        std::u16string name = inBucketZero(i);
        u32 expected = nQVCALD100::caseInsensitiveCharHash(name) % 64 == 0 ? 0 : 32;
        EXPECT_EQ(table.find(name).bucket, expected);
    }

    // Clearing removes the entries only.
    table.clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.bucketCount(), 33u);
    EXPECT_EQ(table.begin(), table.end());
}

TEST(LinearHashTable, ThirtyTwoSplitsDoubleTheModulus)
{
    nQVTest::tLeakCheck leaks;
    linear_hash_table table;
    tStatus2 status;
    std::vector<std::u16string> names;
    for (u32 i = 0; i < 300; ++i) names.push_back(nQVTest::numbered(u"ch", i));
    table.build(namesOf(names), status);
    u32 splitsSoFar = table.bucketCount() - 32;
    for (u32 i = splitsSoFar; i < 32; ++i) table.split();
    EXPECT_EQ(table.tableLevel(), 1u);
    EXPECT_EQ(table.modulus(), 64u);
    EXPECT_EQ(table.splitPointer(), 0u);
    EXPECT_EQ(table.bucketCount(), 64u);
    for (const auto& name : names) EXPECT_TRUE(table.find(name).found);
    EXPECT_EQ(status.getCode(), 0);
}

TEST(LinearHashTable, BuildSortsKeepsOneOfEqualNamesAndNumbersInIterationOrder)
{
    nQVTest::tLeakCheck leaks;
    // By the rule above: "!" and "a" lie in bucket 6, "0" in 21 and "Z" in 31. Sorted, "!" is
    // inserted before "a", so it comes first in bucket 6.
    linear_hash_table table;
    tStatus2 status;
    table.build(namesOf({u"Z", u"a", u"!", u"0", u"A"}), status);
    table.numberEntries(status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(table.size(), 4u);
    EXPECT_EQ(indexIn(table, u"!"), 0u);
    EXPECT_EQ(indexIn(table, u"A"), 1u);
    EXPECT_EQ(indexIn(table, u"0"), 2u);
    EXPECT_EQ(indexIn(table, u"z"), 3u);
    // Of two names equal under folding, the first in the list is kept.
    EXPECT_EQ(table.at(table.next(table.begin())).key.str(), u"a");
}

TEST(LinearHashTable, AnyOrderOfTheSameNamesGivesTheSameIndices)
{
    nQVTest::tLeakCheck leaks;
    std::vector<std::u16string> names;
    for (u32 i = 0; i < 500; ++i) names.push_back(nQVTest::numbered(i % 2 ? u"Row" : u"col", i));
    auto reversed = names;
    std::reverse(reversed.begin(), reversed.end());

    linear_hash_table forward;
    linear_hash_table backward;
    tStatus2 status;
    forward.build(namesOf(names), status);
    forward.numberEntries(status);
    backward.build(namesOf(reversed), status);
    backward.numberEntries(status);
    ASSERT_EQ(status.getCode(), 0);
    for (const auto& name : names) EXPECT_EQ(indexIn(forward, name), indexIn(backward, name));
}

TEST(LinearHashTable, AFailedGrowthIsRecordedAndBuildStops)
{
    nQVTest::tLeakCheck leaks;
    std::vector<std::u16string> names;
    for (u32 i = 0; i < 40; ++i) names.push_back(inBucketZero(i));
    u64 points = nQVTest::sweepAllocations([&](const nQVTest::tFaultPoint& point) {
        nQVTest::tLeakCheck each;
        tVector<tName> list = namesOf(names);
        linear_hash_table table;
        tStatus2 status;
        point.arm();
        table.build(list, status);
        if (status.isNotFatal())
            EXPECT_EQ(table.size(), 40u);
        else
            EXPECT_EQ(status.getCode(), kStatusOutOfMemory);
        // A split that could not allocate did not happen at all: every key is where find looks.
        for (auto at = table.begin(); at != table.end(); at = table.next(at))
            EXPECT_TRUE(table.find(table.at(at).key).found);
    });
    EXPECT_GT(points, 40u);
}

}  // namespace
