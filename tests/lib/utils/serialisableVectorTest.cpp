#include "lib/utils/tCloneableExternalizableVector.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"
#include "tests/support/streams.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using nQVKOR100::nQVMERROW000::tCloneableExternalizableVector;
using nQVTest::tBytes;

TEST(SerialisableVector, StreamsACountAndTheElements)
{
    nQVTest::tLeakCheck leaks;
    tCloneableExternalizableVector<u16> vector;
    vector.elements().pushBack(5);
    vector.elements().pushBack(7);
    nQVFENRA100::tParameterBlock block;
    i32 status = 0;
    vector.writeExternal(block.getWriter(), status);
    EXPECT_EQ(nQVTest::contents(block), tBytes().u64(2).u16(5).u16(7).bytes());

    tCloneableExternalizableVector<u16> empty;
    nQVFENRA100::tParameterBlock emptyBlock;
    empty.writeExternal(emptyBlock.getWriter(), status);
    EXPECT_EQ(nQVTest::contents(emptyBlock), tBytes().u64(0).bytes());
    EXPECT_EQ(status, 0);
}

TEST(SerialisableVector, ReadingReplacesAndStopsAtTheFirstError)
{
    nQVTest::tLeakCheck leaks;
    tCloneableExternalizableVector<nQVVEK100::tWString> names;
    names.elements().pushBack(u"old");

    nQVFENRA100::tParameterBlock truncatedCount;
    nQVTest::load(truncatedCount, tBytes().u32(1).bytes());
    i32 status = 0;
    names.readExternal(truncatedCount.getReader(), status);
    EXPECT_LT(status, 0);
    ASSERT_EQ(names.elements().size(), 1u);  // the count failed: nothing changed

    // Five announced, three present.
    nQVFENRA100::tParameterBlock shortBlock;
    nQVTest::load(shortBlock, tBytes().u64(5).wstr(u"a").wstr(u"b").wstr(u"c").bytes());
    status = 0;
    names.readExternal(shortBlock.getReader(), status);
    EXPECT_EQ(status, nQVULM100::kStatusEndOfData);
    ASSERT_EQ(names.elements().size(), 3u);
    EXPECT_EQ(names.elements()[2].str(), u"c");
}

TEST(SerialisableVector, AHugeCountReservesNothingItCannotBack)
{
    nQVTest::tLeakCheck leaks;
    tCloneableExternalizableVector<u64> vector;
    nQVFENRA100::tParameterBlock block;
    nQVTest::load(block, tBytes().u64(~u64{0}).u64(1).bytes());
    i32 status = 0;
    vector.readExternal(block.getReader(), status);
    EXPECT_EQ(status, nQVULM100::kStatusEndOfData);
    EXPECT_EQ(vector.elements().size(), 1u);
    EXPECT_LE(vector.elements().capacity(), 1u);
}

template <class T> void expectCreatedByName()
{
    nQVTest::tLeakCheck leaks;
    i32 status = 0;
    auto type = nQVULM100::tClass::forName(tCloneableExternalizableVector<T>::kClassName, status);
    nQVULM100::tObject* object = type.newInstance(status);
    ASSERT_NE(object, nullptr) << tCloneableExternalizableVector<T>::kClassName;
    auto* vector = nQVULM100::brokerCast<tCloneableExternalizableVector<T>>(object);
    ASSERT_NE(vector, nullptr);
    EXPECT_EQ(object->getClass(status), tCloneableExternalizableVector<T>::staticGetClass(status));
    auto* copy = vector->clone(status);
    EXPECT_NE(
        nQVULM100::brokerCast<tCloneableExternalizableVector<T>>(static_cast<nQVULM100::tObject*>(copy)), nullptr);
    type.deleteInstance(copy, status);
    type.deleteInstance(object, status);
    EXPECT_EQ(status, 0);
}

TEST(SerialisableVector, EveryInstanceIsCreatedByItsName)
{
    expectCreatedByName<nQVVEK100::tNString>();
    expectCreatedByName<nQVVEK100::tWString>();
    expectCreatedByName<i8>();
    expectCreatedByName<u8>();
    expectCreatedByName<i16>();
    expectCreatedByName<u16>();
    expectCreatedByName<i32>();
    expectCreatedByName<u32>();
    expectCreatedByName<i64>();
    expectCreatedByName<u64>();
}

TEST(SerialisableVector, EachFailedAllocationEndsInAnErrorWithNothingLeaked)
{
    nQVTest::tLeakCheck leaks;
    auto bytes = tBytes().u64(3).wstr(u"alpha").wstr(u"beta").wstr(u"gamma").bytes();
    u64 points = nQVTest::sweepAllocations([&](const nQVTest::tFaultPoint& point) {
        nQVTest::tLeakCheck each;
        tCloneableExternalizableVector<nQVVEK100::tWString> names;
        nQVFENRA100::tParameterBlock block;
        nQVTest::load(block, bytes);
        point.arm();
        i32 status = 0;
        names.readExternal(block.getReader(), status);
        i32 cloneStatus = status;
        nQVULM100::iCloneable* copy = names.clone(cloneStatus);
        if (status == 0)
            EXPECT_EQ(names.elements().size(), 3u);
        else
            EXPECT_EQ(status, kStatusOutOfMemory);
        delete copy;
    });
    EXPECT_GT(points, 3u);
}

}  // namespace
