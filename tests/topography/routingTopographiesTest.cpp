// The routing topographies as the routing library meets them: classes created by name whose
// instances share one counted decompression, and the routing device nodes that drivers add to the
// pool of routing pools, with the components of their kind counted beside them.
#include "topography/routingTopographies.h"
#include "platform/garn/routingControl.h"
#include "platform/vek/deviceTreeControl.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace nQVKOR100;
using nQVGARN210::nTest::decompressions;
using nQVGARN210::nTest::liveComponents;
using nQVGARN210::nTest::liveTopographies;
using nQVGARN230::iReferenceCountingTopography;

const tGUID kFirst(std::array<u8, 16>{0x70, 1});
const tGUID kSecond(std::array<u8, 16>{0x70, 2});

// A routable resource that does nothing: the node only points at it.
class tIdleResource final : public nQVGARN210::iRoutableResource {
public:
    void setRoutingAttribute(u32, u32, tStatus2&) noexcept override { }
    void setRoutingAttributes(const nQVVEK100::tVector<nQVGARN210::tSettingPair>&, tStatus2&) noexcept override { }
    void flush(tStatus2&) noexcept override { }
};

// Objects made through their class are given back through it as well, so the holder needs neither
// the concrete type nor a plain delete. The test's copy, which comes from clone and not from
// newInstance, is freed in the same way.
struct tBrokerDelete {
    void operator()(nQVULM100::tObject* object) const
    {
        i32 code = 0;
        object->getClass(code).deleteInstance(object, code);
    }
};
using tObjectPtr = std::unique_ptr<nQVULM100::tObject, tBrokerDelete>;

// Both steps write to one code, so a name that is not found and an instance that cannot be made
// fail the same expectation. The expectation does not stop the test; the object is returned either
// way.
tObjectPtr createByName(const char* name)
{
    i32 code = 0;
    tObjectPtr object(nQVULM100::tClass::forName(name, code).newInstance(code));
    EXPECT_EQ(code, 0) << name;
    return object;
}

// The result is a view into the object and owns nothing: it must not be used after the holder has
// let the object go.
iReferenceCountingTopography* topographyOf(const tObjectPtr& object)
{
    return nQVULM100::brokerCast<iReferenceCountingTopography>(object.get());
}

// The pool and the counters outlive a single test, so they are reset on both sides of it, and the
// counts in a test start from its own beginning. TearDown runs before the members are destroyed,
// so the leak check ends only after the pool is emptied and the device is gone.
class RoutingTopographies : public ::testing::Test {
protected:
    void SetUp() override { nQVGARN210::nTest::resetRouting(); }
    void TearDown() override
    {
        // The pool goes first, because its nodes point at the device that the next line removes.
        nQVGARN210::nTest::resetRouting();
        nQVVEK100::nTest::removeDevice(71);
    }

    nQVTest::tLeakCheck leaks;
    tIdleResource resource;
    nQVVEK100::iDevice* device = nQVVEK100::nTest::addDevice(71);
};

TEST_F(RoutingTopographies, InstancesShareOneCountedDecompressionThatAFailureDoesNotCount)
{
    tObjectPtr first = createByName("nPXICA2::tTopography");
    tObjectPtr second = createByName("nPXICA2::tTopography");
    ASSERT_NE(topographyOf(first), nullptr);
    i32 code = 0;
    // Only the next decompression fails, so the same instance can try again below and succeed.
    nQVGARN210::nTest::failNextDecompression(-52012);
    topographyOf(first)->acquireTopography(code);
    EXPECT_EQ(code, -52012);
    EXPECT_EQ(topographyOf(first)->getTopography(), nullptr) << "the failure counts nobody";

    // The code still holds -52012 and has to be cleared by hand, or the assertion after the two
    // acquisitions could not tell a new failure from the old one.
    code = 0;
    topographyOf(first)->acquireTopography(code);
    topographyOf(second)->acquireTopography(code);
    ASSERT_EQ(code, 0);
    // The argument is the byte count of a block: 768 picks this class's topography, as 487 picks
    // the components of the same kind in the tests below.
    EXPECT_EQ(decompressions(768), 2u) << "the failed one and one for both users";
    EXPECT_NE(topographyOf(second)->getTopography(), nullptr);
    EXPECT_EQ(topographyOf(first)->getTopography(), topographyOf(second)->getTopography());

    // A copy is one more instance of the same class.
    auto* copy = nQVULM100::brokerCast<nQVULM100::iCloneable>(second.get())->clone(code);
    // The copy never acquired anything, yet it sees the topography, because the count and the
    // pointer belong to the class and not to an instance.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(nQVULM100::brokerCast<iReferenceCountingTopography>(copy)->getTopography(),
        topographyOf(first)->getTopography());
    tBrokerDelete()(copy);

    // Two acquisitions need two releases: one leaves the topography alive, the second frees it.
    // The copy made and deleted in between has not changed the count, or these figures would be
    // off by one.
    topographyOf(first)->releaseTopography(code);
    EXPECT_EQ(liveTopographies(), 1u);
    topographyOf(second)->releaseTopography(code);
    EXPECT_EQ(liveTopographies(), 0u);
    // The count must stop at 0. If this release took it to -1, the next acquisition would only
    // bring it back to 0 and would not decompress, and the 3 expected below would stay 2.
    topographyOf(second)->releaseTopography(code);
    EXPECT_EQ(code, 0) << "a release with nobody counted does nothing";
    topographyOf(first)->acquireTopography(code);
    EXPECT_EQ(decompressions(768), 3u) << "counted from 0 again";
    topographyOf(first)->releaseTopography(code);
    EXPECT_EQ(liveTopographies(), 0u);
}

// Each kind's node, with the figures of its topography; the components' byte count tells which
// block was decompressed.
TEST_F(RoutingTopographies, EachKindAddsItsNodeWithItsTopographyAndComponents)
{
    struct tExpected {
        tTopographyKind kind;
        const char* className;
        u32 vertices;
        u32 routables;
        u32 componentBytes;
    };
    // The component byte counts all differ, so a count of 1 for a row's figure can come only from
    // that row's own block, although the counters are not reset between rows. Each kind without a
    // front trigger has two vertices fewer than its full form, such as 19 against 21 for VOLXCA2.
    const tExpected rows[] = {
        {tTopographyKind::kVOLXCA1, "nVOLXCA1::tTopography", 20, 21, 497},
        {tTopographyKind::kVOLXCA2, "nVOLXCA2::tTopography", 21, 22, 554},
        {tTopographyKind::kPXICA2, "nPXICA2::tTopography", 19, 21, 487},
        {tTopographyKind::kVOLXCA2NoFrontTrigger, "nVOLXCA2NOFRONTTRIG::tTopography", 19, 21, 427},
        {tTopographyKind::kPXICA2NoFrontTrigger, "nPXICA2NOFRONTTRIG::tTopography", 17, 19, 346},
        {tTopographyKind::kVOLXA2, "nVOLXA2::tTopography", 13, 8, 147},
        {tTopographyKind::kPXIA1, "nPXIA1::tTopography", 18, 12, 425},
        {tTopographyKind::kPXIA1NoFrontTrigger, "nPXIA1NOFRONTTRIG::tTopography", 16, 10, 297},
    };
    for (const tExpected& row : rows) {
        tStatus2 status;
        auto* node = addRoutingDevice(row.kind, device, kFirst, &resource, 0, status);
        ASSERT_EQ(status.getCode(), 0) << row.className;
        ASSERT_EQ(nQVGARN210::nTest::pooledNode(kFirst), node);
        EXPECT_STREQ(node->topographyClassName(), row.className);
        EXPECT_EQ(node->verticesCount(), row.vertices) << row.className;
        EXPECT_EQ(node->routableCount(), row.routables) << row.className;
        EXPECT_EQ(node->generatorVersion().value(), 0x01004012u);
        EXPECT_EQ(node->terminalSetsMask(), 0xFFFFFFFFu);
        EXPECT_EQ(node->device(), device);
        EXPECT_EQ(node->routable(), &resource);
        EXPECT_NE(node->components(), nullptr);
        EXPECT_EQ(decompressions(row.componentBytes), 1u) << row.className;
        // Every row uses the same GUID, so the node must leave the pool before the next row adds
        // its own.
        removeRoutingDevice(row.kind, kFirst, status);
        EXPECT_EQ(status.getCode(), 0);
        EXPECT_EQ(liveComponents(), 0u) << "the last device of the kind frees its components";
    }
}

TEST_F(RoutingTopographies, DevicesOfAKindShareItsComponentsUntilTheLastGoes)
{
    tStatus2 status;
    auto* first = addRoutingDevice(tTopographyKind::kPXICA2, device, kFirst, &resource, 0, status);
    auto* second = addRoutingDevice(tTopographyKind::kPXICA2, device, kSecond, &resource, 0, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(first->components(), second->components());
    EXPECT_EQ(decompressions(487), 1u);
    removeRoutingDevice(tTopographyKind::kPXICA2, kFirst, status);
    EXPECT_EQ(liveComponents(), 1u);
    // The first node has already gone, so this removal must not lower the count: it would fall
    // from 1 to 0 and free the components that the second node still points at.
    removeRoutingDevice(tTopographyKind::kPXICA2, kFirst, status);
    EXPECT_EQ(status.getCode(), 0) << "a GUID the pool does not know is no error";
    EXPECT_EQ(liveComponents(), 1u);
    removeRoutingDevice(tTopographyKind::kPXICA2, kSecond, status);
    EXPECT_EQ(liveComponents(), 0u);

    // Nothing is kept for later once the last device has gone: adding one again decompresses the
    // block a second time.
    addRoutingDevice(tTopographyKind::kPXICA2, device, kFirst, &resource, 0, status);
    EXPECT_EQ(decompressions(487), 2u) << "decompressed anew";
    removeRoutingDevice(tTopographyKind::kPXICA2, kFirst, status);
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(RoutingTopographies, AFailedAdditionLeavesNothingInThePoolOrCounted)
{
    tStatus2 status;
    auto* kept = addRoutingDevice(tTopographyKind::kVOLXCA2, device, kFirst, &resource, 0, status);
    // The kept device already holds the components of this kind, so the failed addition can only
    // have raised their count from 1 to 2. It has to take that back, which shows only at the end
    // of the test, when removing the kept device must free them.
    nQVGARN210::nTest::failNextAdd(-52010);
    EXPECT_EQ(addRoutingDevice(tTopographyKind::kVOLXCA2, device, kSecond, &resource, 0, status), nullptr);
    EXPECT_EQ(status.getCode(), -52010);
    EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), 1u);
    EXPECT_EQ(nQVGARN210::nTest::pooledNode(kFirst), kept);

    tStatus2 components;
    // This needs a kind with no device in the pool. Another VOLXCA2 would share the components
    // already there, nothing would be decompressed, and the failure would stay armed for a later
    // call.
    nQVGARN210::nTest::failNextDecompression(-52012);
    EXPECT_EQ(addRoutingDevice(tTopographyKind::kVOLXA2, device, kSecond, &resource, 0, components), nullptr);
    EXPECT_EQ(components.getCode(), -52012);
    EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), 1u);

    // The failed decompression counted nobody: the next device of the kind decompresses afresh.
    tStatus2 later;
    auto* node = addRoutingDevice(tTopographyKind::kVOLXA2, device, kSecond, &resource, 0, later);
    ASSERT_EQ(later.getCode(), 0);
    EXPECT_NE(node->components(), nullptr);
    // One is the failed attempt and one the success. Had the failure been counted as a user, this
    // addition would have found a count above 0, skipped the decompression and left the node
    // without components.
    EXPECT_EQ(decompressions(147), 2u);
    removeRoutingDevice(tTopographyKind::kVOLXA2, kSecond, later);

    // A fresh status, because the first one still holds -52010 from the failed addition.
    tStatus2 removal;
    removeRoutingDevice(tTopographyKind::kVOLXCA2, kFirst, removal);
    EXPECT_EQ(removal.getCode(), 0);
    EXPECT_EQ(liveComponents(), 0u) << "what the failed additions acquired was given back";
}

}  // namespace
