// The marshal's three tables: versioned lookup of register maps, exact lookup of memory maps, and
// what a failed or refused add leaves behind.
#include "lib/registers/tPloxMarshal.h"
#include "platform/vek/allocatorControl.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace nQVKOR100;

// A register map that only tells its versions and counts its deletions.
class tVersionedMap final : public iRegMap {
public:
    // Keeps the pointers it is given, so the texts must outlive the map; the tests pass literals.
    // Without a counter the deletion goes uncounted.
    tVersionedMap(const char* current, const char* oldest, int* deleted = nullptr)
        : current_(current), oldest_(oldest), deleted_(deleted)
    {
    }
    ~tVersionedMap() override
    {
        // The counter lies outside the map, so a test can still read it once the marshal has
        // deleted the map. It must outlive the marshal, and the tests declare it first.
        if (deleted_ != nullptr) ++*deleted_;
    }
    void flush(u32, tStatus2&, u32) noexcept override { }
    void flushAll(u32, tStatus2&) noexcept override { }
    void markWritableDirty(tStatus2&) noexcept override { }
    void set(u32, u32, tStatus2&) noexcept override { }
    void write(u32, u32, tStatus2&, u32) noexcept override { }
    u32 get(u32, tStatus2&) noexcept override { return 0; }
    u32 read(u32, tStatus2&) noexcept override { return 0; }
    void refresh(u32, tStatus2&) noexcept override { }
    u32 isWritable(u32, tStatus2&) noexcept override { return 0; }
    u32 isReadable(u32, tStatus2&) noexcept override { return 0; }
    u32 decodeAddress(u32, tStatus2&) noexcept override { return 0; }
    const char* getVersion() const noexcept override { return current_; }
    const char* getOldestCompatibleVersion() const noexcept override { return oldest_; }
    const char* const* getName() const noexcept override { return nullptr; }

private:
    const char* current_;
    const char* oldest_;
    int* deleted_;
};

// Stands for a memory by its address alone: the table tests compare pointers and never look at
// contents.
class tNoMemory final : public iMemMap {
public:
    void flush(u32, u32, u32, tStatus2&) noexcept override { }
    void flushAll(u32, tStatus2&) noexcept override { }
    void set(u32, const tByteVector&, tStatus2&) noexcept override { }
    void write(u32, const tByteVector&, u32, tStatus2&) noexcept override { }
    void get(u32, u32, tByteVector&, tStatus2&) noexcept override { }
    void read(u32, u32, tByteVector&, tStatus2&) noexcept override { }
    u32 size(tStatus2&) noexcept override { return 0; }
};

// Used as both current and oldest compatible version, it leaves exactly one version that is
// accepted without a code.
constexpr const char* kCarrierVersion = "110f11062413";

TEST(MarshalTables, RegisterMapsAreFoundByVersionedName)
{
    nQVTest::tLeakCheck leaks;
    tPloxMarshal marshal;
    tStatus2 status;
    marshal.addRegMap(new tVersionedMap(kCarrierVersion, kCarrierVersion), "tBaseRegisterMap", status);
    // Accepts 1.0.0f0 up to 2.0.0f0, and its name itself contains the marker "_Ver", to show where
    // a request's name is split.
    marshal.addRegMap(new tVersionedMap("2.0.0f0", "1.0.0f0"), "a_Ver1", status);
    ASSERT_EQ(status.getCode(), 0);
    struct tCase {
        const char* name;
        bool found;
        i32 code;
    };
    // A request below the oldest version finds nothing, one above the current version finds the
    // map and leaves a warning. "110f11062413" and "1.1.0f11062413" are the same version in two
    // spellings. "a_Ver1_Ver1.5.0f0" splits into "a_Ver1" and 1.5.0f0, which lies between the two
    // limits. Names and marker are compared with case.
    const tCase cases[] = {
        {"tBaseRegisterMap_Ver110f11062413", true, 0},
        {"tBaseRegisterMap_Ver1.1.0f11062413", true, 0},
        {"tBaseRegisterMap", false, kStatusRegVersionTooOld},  // the zero version
        {"tBaseRegisterMap_Ver", false, kStatusRegVersionTooOld},
        {"tBaseRegisterMap_Ver1.1.0f11062412", false, kStatusRegVersionTooOld},
        {"tBaseRegisterMap_Ver2.0.0f0", true, kStatusRegVersionNewer},
        {"tBaseRegisterMap_Ver1.1.0f11062414", true, kStatusRegVersionNewer},
        {"tBaseRegisterMap_Verx", false, kStatusBadVersionText},
        {"tBaseRegisterMap_Ver1_Ver110f11062413", false, kStatusNoRegMap},  // only the last suffix is split off
        {"a_Ver1_Ver1.5.0f0", true, 0},
        {"a_Ver1_Ver0.9.0f0", false, kStatusRegVersionTooOld},
        {"tbaseregistermap_Ver110f11062413", false, kStatusNoRegMap},
        {"tBaseRegisterMap_ver110f11062413", false, kStatusNoRegMap},
    };
    for (const tCase& c : cases) {
        // A fresh status for each row, since a code left by one lookup would hide the next one's.
        tStatus2 own;
        iRegMap* map = marshal.findRegMap(c.name, true, own);
        EXPECT_EQ(map != nullptr, c.found) << c.name;
        EXPECT_EQ(own.getCode(), c.code) << c.name;
    }
    tStatus2 optional;
    // With false as the second argument a missing map is an ordinary answer: null, and the status
    // stays untouched.
    EXPECT_EQ(marshal.findRegMap("nothing_Ver1.0.0f0", false, optional), nullptr);
    EXPECT_EQ(optional.getCode(), 0);
    tStatus2 warned;
    setWarning(warned, 5);
    EXPECT_NE(marshal.findRegMap("tBaseRegisterMap_Ver2.0.0f0", true, warned), nullptr);
    EXPECT_EQ(warned.getCode(), 5) << "the newer-version warning only goes into a clean status";
    tStatus2 blocks;
    // The name is valid in the register-map table, but each kind is looked up in its own table.
    EXPECT_EQ(marshal.findBlockObject("tBaseRegisterMap_Ver110f11062413", true, blocks), nullptr);
    EXPECT_EQ(blocks.getCode(), kStatusNoBlockObject);
}

// addRegMap takes the wrapper over in every case, so the caller must not use or delete it after a
// refusal. The counter goes up by one for a taken name, for a version text that does not parse and
// for an error already in the status.
TEST(MarshalTables, AWrapperThatIsNotStoredIsDeleted)
{
    nQVTest::tLeakCheck leaks;
    int deleted = 0;
    tPloxMarshal marshal;
    tStatus2 status;
    marshal.addRegMap(new tVersionedMap(kCarrierVersion, kCarrierVersion, &deleted), "m", status);
    marshal.addRegMap(new tVersionedMap("3.0.0f0", "3.0.0f0", &deleted), "m", status);
    EXPECT_EQ(status.getCode(), kStatusRegMapNameTaken);
    EXPECT_EQ(deleted, 1);
    tStatus2 first;
    // The version tells the two apart: had the 3.0.0f0 map replaced the first one, this request
    // would be too old for it and give null.
    EXPECT_NE(marshal.findRegMap("m_Ver110f11062413", true, first), nullptr) << "the first entry stays";
    EXPECT_EQ(first.getCode(), 0);

    tStatus2 badText;
    // Version texts are parsed when the map is added, so "1.2" is refused here and not at the
    // first lookup.
    marshal.addRegMap(new tVersionedMap("1.2", kCarrierVersion, &deleted), "n", badText);
    EXPECT_EQ(badText.getCode(), kStatusBadVersionText);
    tStatus2 error;
    setError(error, -1);
    // The status already holds an error, so the add stores nothing, yet the wrapper is still
    // deleted.
    marshal.addRegMap(new tVersionedMap(kCarrierVersion, kCarrierVersion, &deleted), "o", error);
    EXPECT_EQ(deleted, 3);

    tStatus2 removal;
    // Removing a name that is not there is no error, and the next removal with the same status
    // still works.
    marshal.removeRegMap("absent", removal);
    EXPECT_EQ(removal.getCode(), 0);
    // Deletes the stored wrapper, the fourth deletion after the three refusals.
    marshal.removeRegMap("m", removal);
    EXPECT_EQ(deleted, 4);
    EXPECT_EQ(marshal.findRegMap("m_Ver110f11062413", false, removal), nullptr);
    EXPECT_EQ(removal.getCode(), 0);
}

// Unlike register-map wrappers, memories stay with the caller: both are locals here and the
// marshal must never delete them, whether they are stored, refused or removed.
TEST(MarshalTables, MemoryMapsAreFoundByTheirExactNameAndStayTheirOwners)
{
    nQVTest::tLeakCheck leaks;
    tNoMemory one, two;
    tPloxMarshal marshal;
    tStatus2 status;
    marshal.addMemMap(&one, "slotFlash1", status);
    marshal.addMemMap(&two, "slotFlash1", status);
    EXPECT_EQ(status.getCode(), kStatusMemMapNameTaken);
    tStatus2 find;
    EXPECT_EQ(marshal.findMemMap("slotFlash1", true, find), &one);
    // A memory name is compared as a whole; the version suffix is not split off, so this counts as
    // another name.
    EXPECT_EQ(marshal.findMemMap("slotFlash1_Ver110f11062413", true, find), nullptr);
    EXPECT_EQ(find.getCode(), kStatusNoMemMap);
    tStatus2 removal;
    marshal.removeMemMap("slotFlash1", removal);
    marshal.removeMemMap("slotFlash9", removal);
    EXPECT_EQ(marshal.findMemMap("slotFlash1", false, removal), nullptr);
    EXPECT_EQ(removal.getCode(), 0);
}

TEST(MarshalTables, AFailedAddLeavesNoEntryAndTheFailureStays)
{
    nQVTest::tLeakCheck leaks;
    // Fail each allocation of an add in turn.
    u64 points = 0;
    // Each round starts with a new marshal and lets the n-th allocation fail. The loop ends with
    // the first n that the add no longer reaches, and that round must succeed.
    for (u64 n = 1;; ++n) {
        int deleted = 0;
        tPloxMarshal marshal;
        tStatus2 status;
        // Created before the failure is armed, so that the counting covers the add alone and not
        // the wrapper's own allocation.
        auto* wrapper = new tVersionedMap(kCarrierVersion, kCarrierVersion, &deleted);
        nQVVEK100::nTest::failAllocation(n);
        marshal.addRegMap(wrapper, "m", status);
        bool injected = nQVVEK100::nTest::injectedFailures() != 0;
        nQVVEK100::nTest::failAllocation(0);
        tStatus2 find;
        iRegMap* found = marshal.findRegMap("m_Ver110f11062413", false, find);
        // No allocation failed in this round, so the add ran to its end and has to have stored the
        // map.
        if (!injected) {
            EXPECT_EQ(status.getCode(), 0);
            EXPECT_NE(found, nullptr);
            break;
        }
        ++points;
        EXPECT_EQ(status.getCode(), kStatusOutOfMemory);
        EXPECT_EQ(found, nullptr) << "a failed add leaves no entry";
        // Exactly one deletion: the failed add neither leaks the wrapper nor deletes it twice.
        EXPECT_EQ(deleted, 1);
        tStatus2 again;
        // The allocator works again by now; the add is refused because the table remembers its
        // failure. This wrapper is deleted as well.
        marshal.addRegMap(new tVersionedMap(kCarrierVersion, kCarrierVersion), "n", again);
        EXPECT_EQ(again.getCode(), kStatusOutOfMemory) << "the table's failure stays";
        tStatus2 cleared;
        marshal.clear(cleared);
        EXPECT_EQ(cleared.getCode(), kStatusOutOfMemory);
    }
    // Guards the loop itself: with fewer than two failing rounds the injection would not have
    // covered the add's separate allocations.
    EXPECT_GE(points, 2u);

    tNoMemory memory;
    tPloxMarshal marshal;
    tStatus2 status;
    // The same for the memory table, where there is no wrapper to delete and the caller's object
    // simply stays out.
    nQVVEK100::nTest::failAllocation(1, true);
    marshal.addMemMap(&memory, "slotFlash1", status);
    nQVVEK100::nTest::failAllocation(0);
    EXPECT_EQ(status.getCode(), kStatusOutOfMemory);
    tStatus2 find;
    EXPECT_EQ(marshal.findMemMap("slotFlash1", false, find), nullptr);
}

TEST(MarshalTables, ClearDeletesTheWrappersAndEmptiesEveryTable)
{
    nQVTest::tLeakCheck leaks;
    int deleted = 0;
    tNoMemory memory;
    tPloxMarshal marshal;
    tStatus2 status;
    marshal.addRegMap(new tVersionedMap(kCarrierVersion, kCarrierVersion, &deleted), "a", status);
    marshal.addRegMap(new tVersionedMap(kCarrierVersion, kCarrierVersion, &deleted), "b", status);
    marshal.addMemMap(&memory, "slotFlash1", status);
    tStatus2 error;
    setError(error, -1);
    // Unlike the add, clear does its work with an error in the status, so it can be used for
    // cleaning up after a failure.
    marshal.clear(error);
    EXPECT_EQ(deleted, 2) << "clear works whatever the status holds";
    EXPECT_EQ(marshal.findMemMap("slotFlash1", false, status), nullptr);
    EXPECT_EQ(status.getCode(), 0);

    // A table that failed to grow is still emptied, and the failure is reported.
    tPloxMarshal failing;
    tStatus2 added;
    failing.addRegMap(new tVersionedMap(kCarrierVersion, kCarrierVersion, &deleted), "a", added);
    // Allocated while the allocator still works, so that the failure below hits the table's growth
    // and not this object.
    auto* second = new tVersionedMap(kCarrierVersion, kCarrierVersion, &deleted);
    nQVVEK100::nTest::failAllocation(1, true);
    failing.addRegMap(second, "b", added);
    nQVVEK100::nTest::failAllocation(0);
    EXPECT_EQ(added.getCode(), kStatusOutOfMemory);
    EXPECT_EQ(deleted, 3) << "the wrapper not stored";
    tStatus2 cleared;
    // Cleaning up and reporting are separate: the entry stored before the failure is deleted, and
    // the status still receives the failure.
    failing.clear(cleared);
    EXPECT_EQ(cleared.getCode(), kStatusOutOfMemory);
    EXPECT_EQ(deleted, 4) << "the wrapper stored before the failure";
    EXPECT_EQ(failing.findRegMap("a_Ver110f11062413", false, status), nullptr);
    // Set back so that the 3 expected at the end stands for one deletion, made by the destructor.
    deleted = 2;

    // The destructor deletes what is still there.
    {
        // Never cleared by hand; leaving the scope is what deletes its wrapper.
        tPloxMarshal owner;
        owner.addRegMap(new tVersionedMap(kCarrierVersion, kCarrierVersion, &deleted), "c", status);
    }
    EXPECT_EQ(deleted, 3);
}

}  // namespace
