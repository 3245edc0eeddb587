// The register-map core and the adaptor, driven through the carrier's maps on the hardware model:
// when a register reaches the bus, what a refusal leaves behind, and what an error in the status
// still lets through.
#include "carrier/registerMaps/tBaseRegisterMap.h"
#include "carrier/registerMaps/tSlotRamRegisterMap.h"
#include "carrier/registerMaps/tSlotRegisterMap.h"
#include "carrier/registerMaps/tThreadRegisterMap.h"
#include "lib/registers/tRegisterMapAdaptor.h"
#include "tests/support/carrierBench.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace {

using namespace nQVKOR100;
using namespace nQVTESSEL100;
namespace nBase = nQVTESSEL100::nBaseRegister;

// Puts an error into the status and hands the same object back, so that it can be prepared within
// a call's argument list.
tStatus2& failed(tStatus2& status)
{
    setError(status, -1);
    return status;
}

// A new map has a shadow of zeros with the writable registers dirty, so its first flush brings the
// hardware to a known state. The flush clears the flags, and read-only registers are left out even
// under force.
TEST(RegisterMap, ANewMapWritesEachWritableRegisterOnceOnItsFirstFlush)
{
    nQVTest::tLeakCheck leaks;
    nQVTest::tCarrierBench bench;
    // The words follow two runs: 512 packed words from the window's start and 1024 plain words
    // from 0x1000 on. The first run ends at 0x800, so the addresses between the two must not be
    // written.
    std::vector<u32> slotRamWords;
    for (u32 n = 0; n < 512; ++n) slotRamWords.push_back(0x9000 + 4 * n);
    for (u32 n = 0; n < 1024; ++n) slotRamWords.push_back(0x9000 + 0x1000 + 4 * n);
    // The map is made when its turn comes in the loop and not with the table, so one map at a time
    // is open on the bus.
    struct tCase {
        std::function<tRegisterMapCore*(tStatus2&)> make;
        std::vector<u32> written;  // in register-index order
    };
    // The addresses are not ascending, since a flush goes by register index: in the base map 0x40
    // comes after 0x190.
    const tCase cases[] = {
        {[&](tStatus2& s) { return new tBaseRegisterMap(bench.bus, s); },
            {0x0C, 0x10, 0x60, 0x64, 0x180, 0x190, 0x40, 0x7C, 0x80, 0x84}},
        {[&](tStatus2& s) { return new tThreadRegisterMap(bench.bus, threadWindowOffset(2), s); }, {0x1100, 0x1110}},
        {[&](tStatus2& s) { return new tSlotRegisterMap(bench.bus, slotWindowOffset(0), s); },
            {0x4000, 0x4100, 0x4004, 0x4008, 0x400C, 0x4010, 0x4014, 0x4018, 0x401C, 0x4020, 0x4024}},
        {[&](tStatus2& s) { return new tSlotRamRegisterMap(bench.bus, slotRamWindowOffset(1), s); }, slotRamWords},
    };
    for (const tCase& c : cases) {
        tStatus2 status;
        std::unique_ptr<tRegisterMapCore> map(c.make(status));
        // Drops whatever the constructor did on the bus, so that the log holds the flushes alone.
        bench.model.clearLog();
        map->flushAll(status, 0);
        EXPECT_EQ(bench.writtenAddresses(), c.written);
        for (const auto& access : bench.model.accesses()) EXPECT_EQ(access.value, 0u);
        map->flushAll(status, 0);
        EXPECT_EQ(bench.model.writes().size(), c.written.size()) << "a second flush writes nothing";
        EXPECT_EQ(bench.model.postFlushes(), 2u) << "but still makes the post-flush call";
        bench.model.clearLog();
        map->flushAll(status, 1);
        EXPECT_EQ(bench.writtenAddresses(), c.written) << "a forced flush writes the writable ones only";
        EXPECT_EQ(status.getCode(), 0);
    }
}

// Four writes, three of which go out: the first changes the value, the second is dropped, the
// third is forced and the last finds the register dirty.
TEST(RegisterMap, AWholeRegisterReachesTheBusWhenChangedDirtyOrForced)
{
    nQVTest::tCarrierBench bench;
    tStatus2 status;
    tThreadRegisterMap thread(bench.bus, threadWindowOffset(0), status);
    thread.flushAll(status, 0);
    bench.model.clearLog();
    thread.write(nThreadRegister::kFIFOPort, 0x1234, status, 0);
    thread.write(nThreadRegister::kFIFOPort, 0x1234, status, 0);  // unchanged and clean
    thread.write(nThreadRegister::kFIFOPort, 0x1234, status, 1);
    // Changes the shadow and marks the register dirty without touching the bus. Without that mark
    // the next write of the same value would be dropped and 0x55 would never arrive.
    thread.set(nThreadRegister::kFIFOPort, 0x55, status);
    thread.write(nThreadRegister::kFIFOPort, 0x55, status, 0);  // unchanged, but dirty
    EXPECT_EQ(bench.writesAt(0x1010), (std::vector<u32>{0x1234, 0x1234, 0x55}));
    EXPECT_EQ(thread.isDirty(nThreadRegister::kFIFOPort, status), 0u);
    EXPECT_EQ(status.getCode(), 0);
}

TEST(RegisterMap, RefusalsLeaveShadowDirtyFlagAndHardwareAlone)
{
    nQVTest::tCarrierBench bench;
    tStatus2 status;
    tBaseRegisterMap base(bench.bus, status);
    tThreadRegisterMap thread(bench.bus, threadWindowOffset(0), status);
    // Flushed first, so that a dirty flag found after the refusals can only come from one of them.
    base.flushAll(status, 0);
    thread.flushAll(status, 0);
    bench.model.clearLog();
    struct tCase {
        const char* what;
        std::function<void(tStatus2&)> operation;
        i32 code;
    };
    // Field 2 of this register has four bits from bit 24 on: 15 fits and gives 0x0F000000, 16 is
    // refused.
    const u32 deviceIndex = fieldId(2, nBase::kReg80);
    // Where an operation takes force it is set, so a refusal that came too late would show on the
    // bus. Refused values are not cut to the field's width, and the unused flag bits 25 and 26
    // make an id invalid instead of being ignored.
    const tCase cases[] = {
        {"a value wider than its field", [&](tStatus2& s) { base.set(deviceIndex, 16, s); }, kStatusValueTooWide},
        {"a wide value in a write", [&](tStatus2& s) { thread.write(fieldId(2, 0), 2, s, 1); }, kStatusValueTooWide},
        {"a write to a read-only register", [&](tStatus2& s) { base.write(nBase::kReg14, 1, s, 1); },
            kStatusNotWritable},
        {"a forced flush of a read-only register", [&](tStatus2& s) { base.flushRegister(nBase::kReg88, s, 1); },
            kStatusNotWritable},
        {"a field the register lacks", [&](tStatus2& s) { thread.set(fieldId(1, 0), 1, s); }, kStatusBadRegister},
        {"flag bit 25", [&](tStatus2& s) { base.write(nBase::kReg0C | 1u << 25, 1, s, 1); }, kStatusBadRegister},
        {"flag bit 26", [&](tStatus2& s) { base.set(fieldId(1, nBase::kReg0C) | 1u << 26, 1, s); }, kStatusBadRegister},
        {"an index beyond the map", [&](tStatus2& s) { base.flushRegister(22, s, 1); }, kStatusBadRegister},
        {"dirty of an index beyond the map", [&](tStatus2& s) { base.isDirty(22, s); }, kStatusBadRegister},
    };
    for (const tCase& c : cases) {
        tStatus2 own;
        c.operation(own);
        EXPECT_EQ(own.getCode(), c.code) << c.what;
    }
    EXPECT_TRUE(bench.model.accesses().empty());
    EXPECT_EQ(base.get(nBase::kReg80, status), 0u);
    EXPECT_EQ(base.isDirty(nBase::kReg80, status), 0u);
    EXPECT_EQ(thread.get(0, status), 0u);
    EXPECT_EQ(thread.isDirty(0, status), 0u);

    base.set(deviceIndex, 15, status);
    EXPECT_EQ(base.get(nBase::kReg80, status), 0x0F000000u);
    EXPECT_EQ(base.isDirty(nBase::kReg80, status), 1u);

    // A read-only register takes a set in its shadow only, and a read replaces it.
    bench.model.poke(0x1004, 0x2A);
    // The value lands in the shadow without making the register dirty, so no flush tries to write
    // it. The read below then replaces 63 by the 0x2A that the hardware holds.
    thread.set(fieldId(1, nThreadRegister::kStatus), 63, status);
    EXPECT_EQ(thread.get(nThreadRegister::kStatus, status), 63u);
    EXPECT_EQ(thread.isDirty(nThreadRegister::kStatus, status), 0u);
    thread.flushAll(status, 0);
    EXPECT_TRUE(bench.model.writes().empty());
    EXPECT_EQ(thread.read(fieldId(1, nThreadRegister::kStatus), status), 0x2Au);
    EXPECT_EQ(status.getCode(), 0);
}

TEST(RegisterMap, ACodeCarriesTheComponentAndTheMapKindAsItsSite)
{
    nQVTest::tCarrierBench bench;
    tStatus2 status;
    tBaseRegisterMap base(bench.bus, status);
    tThreadRegisterMap thread(bench.bus, threadWindowOffset(0), status);
    tSlotRegisterMap slot(bench.bus, slotWindowOffset(0), status);
    std::unique_ptr<tSlotRamRegisterMap> ram(new tSlotRamRegisterMap(bench.bus, slotRamWindowOffset(0), status));
    const std::pair<tRegisterMapCore*, const char*> maps[] = {{&base, "tBaseRegisterMap"},
        {&thread, "tThreadRegisterMap"}, {&slot, "tSlotRegisterMap"}, {ram.get(), "tSlotRamRegisterMap"}};
    for (const auto& [map, name] : maps) {
        tStatus2 refused;
        // No register at index 0 has a field 31, so one call provokes the same refusal in each
        // kind of map.
        map->get(fieldId(31, 0), refused);
        EXPECT_EQ(refused.getCode(), kStatusBadRegister) << name;
        EXPECT_STREQ(refused.getComponent(), "qvkork");
        // The file entry of the status carries the map kind's name here, which tells apart
        // refusals raised by the shared core.
        EXPECT_STREQ(refused.getFile(), name);
        tStatus2 undecoded;
        // An address code that cannot be decoded takes another path through the map and must name
        // the same site.
        map->decodeAddress(0x01000000, undecoded);
        EXPECT_STREQ(undecoded.getFile(), name);
    }
    EXPECT_EQ(status.getCode(), 0);
}

// A read of such a register must not ask the hardware, so it gives the last value set. A refresh
// has nothing to fetch and reports kStatusNotReadable, in the plain and in the atomic form.
TEST(RegisterMap, AWriteOnlyRegisterAnswersReadsFromItsShadow)
{
    nQVTest::tCarrierBench bench;
    tStatus2 status;
    tSlotRegisterMap slot(bench.bus, slotWindowOffset(0), status);
    tRegisterMapAdaptor adaptor(slot);
    slot.set(nSlotRegister::kCloseTime, 70, status);
    // Differs from the shadow's 70, so a read that did go to the hardware would be recognised by
    // its 1.
    bench.model.poke(0x4004, 1);
    bench.model.clearLog();
    EXPECT_EQ(slot.read(nSlotRegister::kCloseTime, status), 70u);
    EXPECT_EQ(slot.at(nSlotRegister::kCloseTime).readAtomic(0, status), 70u);
    EXPECT_TRUE(bench.model.accesses().empty());
    adaptor.refresh(nSlotRegister::kCloseTime, status);
    EXPECT_EQ(status.getCode(), kStatusNotReadable);
    // A new status, since the first one now holds the code that this check expects again.
    tStatus2 atomic;
    slot.at(nSlotRegister::kCloseTime).refreshAtomic(atomic);
    EXPECT_EQ(atomic.getCode(), kStatusNotReadable);
}

// Under an error a value comes back as all ones, the dirty question as 0, and writes and flushes
// do nothing. What differs is the shadow: the map's read and the adaptor's refresh keep it, while
// a register's own refresh and the read accessors overwrite it with all ones.
TEST(RegisterMap, AnErrorInTheStatusKeepsEveryOperationOffTheBus)
{
    nQVTest::tCarrierBench bench;
    tStatus2 status;
    tBaseRegisterMap base(bench.bus, status);
    tRegisterMapAdaptor adaptor(base);
    // Done with a clean status, so the shadow holds 5 and the register is dirty; the 0 from
    // isDirty below is therefore the answer to the error, not the real state.
    base.set(nBase::kReg0C, 5, status);
    bench.model.clearLog();
    tStatus2 error;
    failed(error);
    EXPECT_EQ(base.get(nBase::kReg0C, error), 0xFFFFFFFFu);
    EXPECT_EQ(base.read(nBase::kReg0C, error), 0xFFFFFFFFu);
    EXPECT_EQ(base.at(nBase::kReg0C).readAtomic(0, error), 0xFFFFFFFFu);
    EXPECT_EQ(base.isDirty(nBase::kReg0C, error), 0u);
    base.set(nBase::kReg0C, 6, error);
    base.write(nBase::kReg0C, 6, error, 1);
    base.flushRegister(nBase::kReg0C, error, 1);
    base.flushAll(error, 1);
    base.at(nBase::kReg0C).flushAtomic(error, 1);
    adaptor.refresh(nBase::kReg0C, error);
    base.writeReg80Bits0to23(1, error, 1);
    EXPECT_TRUE(bench.model.accesses().empty());
    EXPECT_EQ(bench.model.postFlushes(), 0u);
    // Asked with the clean status, because the other one would give all ones whatever the shadow
    // holds.
    EXPECT_EQ(base.get(nBase::kReg0C, status), 5u) << "read and the adaptor's refresh leave the shadow alone";

    base.at(nBase::kReg0C).refresh(error);
    EXPECT_EQ(base.get(nBase::kReg0C, status), 0xFFFFFFFFu);
    // Puts 5 back, so that the all ones after refreshAtomic come from that call and not from the
    // refresh before it.
    base.set(nBase::kReg0C, 5, status);
    base.at(nBase::kReg0C).refreshAtomic(error);
    EXPECT_EQ(base.get(nBase::kReg0C, status), 0xFFFFFFFFu);
    // The accessor refreshes the whole register and cuts out bits 0 and 1, so all ones become 3
    // and the shadow keeps 0xFFFFFFFF.
    EXPECT_EQ(base.readReg7CBits0to1(error), 3u) << "a read accessor gives the field's all-ones value";
    EXPECT_EQ(base.get(nBase::kReg7C, status), 0xFFFFFFFFu);
    EXPECT_TRUE(bench.model.accesses().empty());
    EXPECT_EQ(error.getCode(), -1);
}

TEST(RegisterMap, AtomicFormsRunInsideOneAtomicRunOfTheBus)
{
    nQVTest::tCarrierBench bench;
    tStatus2 status;
    tBaseRegisterMap base(bench.bus, status);
    bench.model.poke(0x6C, 0x00AB1234);
    bench.model.clearLog();
    // Field 2 is bits 16 to 23, 0xAB of 0x00AB1234; the shadow receives the whole register, as the
    // next line shows.
    EXPECT_EQ(base.at(nBase::kReg6C).readAtomic(2, status), 0xABu);
    EXPECT_EQ(base.get(nBase::kReg6C, status), 0x00AB1234u);
    base.at(nBase::kReg0C).set(0, 9, status);
    base.at(nBase::kReg0C).flushAtomic(status, 0);
    base.at(nBase::kReg0C).flushAtomic(status, 0);  // clean now
    base.at(nBase::kReg44).refreshAtomic(status);
    using tAccess = nQVHost::tCarrierModel::tAccess;
    // The first member is true for the write and false for the two reads. The second flushAtomic
    // left no entry, as it found the register clean.
    EXPECT_EQ(bench.model.accesses(),
        (std::vector<tAccess>{{false, 0x6C, 0x00AB1234, true}, {true, 0x0C, 9, true}, {false, 0x44, 0, true}}));
    EXPECT_EQ(status.getCode(), 0);
}

TEST(RegisterMap, AMapWithoutABusSaysSoAndNeverReachesForOne)
{
    nQVTest::tLeakCheck leaks;
    tStatus2 status;
    // The constructor reports the missing bus but still leaves a usable object, whose bus
    // operations each report it again instead of following the null pointer.
    tBaseRegisterMap base(nullptr, status);
    EXPECT_EQ(status.getCode(), kStatusNoBus);
    EXPECT_FALSE(base.isAttached());
    struct tCase {
        const char* what;
        std::function<void(tStatus2&)> operation;
    };
    // The write and flushAtomic are forced, so they cannot pass merely because there is nothing to
    // write.
    const tCase cases[] = {
        {"flushAll", [&](tStatus2& s) { base.flushAll(s, 0); }},
        {"read", [&](tStatus2& s) { base.read(nBase::kReg0C, s); }},
        {"write", [&](tStatus2& s) { base.write(nBase::kReg0C, 1, s, 1); }},
        {"readAtomic", [&](tStatus2& s) { base.at(nBase::kReg0C).readAtomic(0, s); }},
        {"flushAtomic", [&](tStatus2& s) { base.at(nBase::kReg0C).flushAtomic(s, 1); }},
        {"a read accessor", [&](tStatus2& s) { base.readReg20(s); }},
    };
    for (const tCase& c : cases) {
        tStatus2 own;
        c.operation(own);
        EXPECT_EQ(own.getCode(), kStatusNoBus) << c.what;
    }
    // An error that was there first is kept.
    tStatus2 error;
    // The status already holds -1 when the constructor finds no bus, and kStatusNoBus must not
    // replace that first cause.
    tThreadRegisterMap thread(nullptr, threadWindowOffset(0), failed(error));
    EXPECT_EQ(error.getCode(), -1);
}

TEST(RegisterMap, AMapClosesItsWindowAndNothingElse)
{
    nQVTest::tCarrierBench bench;
    tStatus2 status;
    {
        tSlotRegisterMap slot(bench.bus, slotWindowOffset(3), status);
        tThreadRegisterMap thread(bench.bus, threadWindowOffset(3), status);
        // One window for each map; leaving the scope must close both and leave the bench's bus
        // open.
        EXPECT_EQ(nQVVEK100::nTest::liveWindows(), 2u);
    }
    EXPECT_EQ(nQVVEK100::nTest::liveWindows(), 0u);
    EXPECT_EQ(nQVVEK100::nTest::liveBuses(), 1u);
}

// A strobe bit starts something in the hardware, so it must go out once: after the write it is
// taken out of the shadow, while the other fields stay and are written again with the next flush.
TEST(RegisterMap, StrobesReachTheHardwareOnceAndTheRestIsWrittenAgain)
{
    nQVTest::tCarrierBench bench;
    tStatus2 status;
    tSlotRegisterMap slot(bench.bus, slotWindowOffset(0), status);
    tBaseRegisterMap base(bench.bus, status);
    tThreadRegisterMap thread(bench.bus, threadWindowOffset(0), status);
    slot.flushAll(status, 0);
    base.flushAll(status, 0);
    thread.flushAll(status, 0);
    bench.model.clearLog();

    // A routing command (argument 5, mode 4, strobe bit 5), then an enable pulse (bit 11).
    slot.set(fieldId(1, nSlotRegister::kControl), 5, status);
    slot.set(fieldId(4, nSlotRegister::kControl), 4, status);
    slot.set(fieldId(2, nSlotRegister::kControl), 1, status);
    // Argument 5, bit 5 and mode 4 at bit 8 give 0x5 + 0x20 + 0x400 = 0x425. The next value,
    // 0xC05, has bit 11 set and bit 5 gone, though nobody cleared it; 0x405 is what remains once
    // bit 11 is set to 0.
    slot.flushRegister(nSlotRegister::kControl, status, 0);
    slot.setReg00Bit11(1, status);
    slot.setReg00Bit12(0, status);
    slot.flushRegister(nSlotRegister::kControl, status, 1);
    slot.setReg00Bit11(0, status);
    slot.flushRegister(nSlotRegister::kControl, status, 1);
    EXPECT_EQ(bench.writesAt(0x4000), (std::vector<u32>{0x425, 0xC05, 0x405}));

    // A slot pulse, then the field written back to 0, which finds the shadow clear and clean.
    base.writeReg60Bits0to5(1u << 2, status, 0);
    base.writeReg60Bits0to5(0, status, 0);
    EXPECT_EQ(bench.writesAt(0x60), std::vector<u32>{4});

    // A thread start leaves none of the strobe bits 16-19 in the shadow.
    thread.set(fieldId(4, nThreadRegister::kControl), 1, status);
    thread.setReg00Bit16(1, status);
    thread.setReg00Bit17(0, status);
    // Fields 2 to 5 are bits 16 to 19. Field 2 through its accessor and field 4 give 0x10000 +
    // 0x40000 = 0x50000; afterwards all four read 0.
    thread.flushRegister(nThreadRegister::kControl, status, 0);
    EXPECT_EQ(bench.writesAt(0x1000), std::vector<u32>{0x50000});
    for (u32 field = 2; field <= 5; ++field)
        EXPECT_EQ(thread.get(fieldId(field, nThreadRegister::kControl), status), 0u);
    EXPECT_EQ(status.getCode(), 0);
}

TEST(RegisterMap, NamedAccessorsMaskWhereTheGenericOperationsRefuse)
{
    nQVTest::tCarrierBench bench;
    tStatus2 status;
    tBaseRegisterMap base(bench.bus, status);
    base.flushAll(status, 0);
    bench.model.clearLog();
    // The accessor keeps the low 24 bits, so 0x1ABCDEF goes out as 0xABCDEF. The generic set
    // refuses the same value, so replacing one form by the other changes what a caller gets for a
    // value too wide.
    base.writeReg80Bits0to23(0x1ABCDEF, status, 0);
    EXPECT_EQ(bench.writesAt(0x80), std::vector<u32>{0xABCDEF});
    tStatus2 generic;
    base.set(fieldId(1, nBase::kReg80), 0x1ABCDEF, generic);
    EXPECT_EQ(generic.getCode(), kStatusValueTooWide);
    bench.model.poke(0x14, 1u << 18);
    EXPECT_EQ(base.readReg14Bit18(status), 1u);
    EXPECT_EQ(base.readReg14Bit19(status), 0u);
    EXPECT_EQ(status.getCode(), 0);
}

TEST(RegisterMap, ASlotRamWordJustReadReachesTheHardwareOnlyWhileDirty)
{
    nQVTest::tCarrierBench bench;
    tStatus2 status;
    std::unique_ptr<tSlotRamRegisterMap> ram(new tSlotRamRegisterMap(bench.bus, slotRamWindowOffset(0), status));
    bench.model.poke(0x6000 + 4 * 7, 0x1234);
    // Plain word 7 is register 512 + 7 = 519, behind the packed words, at 0x5000 + 0x1000 + 4 * 7.
    tRegister word = ram->word(7);
    // In the first pass the register is still dirty from construction, so even the value just read
    // is written back. That flush cleans it, and in the second pass setting an equal value does
    // not make it dirty again.
    for (int pass = 0; pass < 2; ++pass) {
        u32 value = word.refreshAndGet(status);
        EXPECT_EQ(value, 0x1234u);
        word.set(0, value, status);
        word.flush(status, 0);
    }
    EXPECT_EQ(bench.writesAt(0x6000 + 4 * 7), std::vector<u32>{0x1234}) << "written only while still dirty";
    word.markDirty(status);
    EXPECT_EQ(ram->isDirty(512 + 7, status), 1u);

    // Packed words: fields of three bits; the plain words: field 1 is the whole word.
    ram->set(fieldId(2, 0), 7, status);
    EXPECT_EQ(ram->get(0, status), 7u << 3);
    tStatus2 wide;
    ram->set(fieldId(2, 0), 8, wide);
    EXPECT_EQ(wide.getCode(), kStatusValueTooWide);
    ram->set(700, 0xCAFEF00D, status);
    EXPECT_EQ(ram->get(fieldId(1, 700), status), 0xCAFEF00Du);
    tStatus2 packedOnly;
    // Register 700 lies beyond the 512 packed words and has no second field.
    ram->get(fieldId(2, 700), packedOnly);
    EXPECT_EQ(packedOnly.getCode(), kStatusBadRegister);
    tStatus2 beyond;
    // Valid indices end at 512 + 1024 - 1 = 1535.
    ram->get(1536, beyond);
    EXPECT_EQ(beyond.getCode(), kStatusBadRegister);
    EXPECT_EQ(status.getCode(), 0);
}

// A map of byte registers on the memory bus of a simulated device: the same core, 8-bit accesses.
constexpr tRegisterRow kByteRows[] = {
    {0x0, {tAccess::kReadWrite, {{1, 0, 4}, {2, 4, 4}}}},
    {0x3, {tAccess::kReadOnly, {{1, 0, 8}}}},
};
// The list ends with a null pointer, the form in which getName of an adaptor gives its names too.
constexpr const char* kByteNames[] = {"tByteMap", nullptr};
// The 8 is the width of a register in bits, which sets both the bus access used and the largest
// value a whole register takes.
constinit const tMapLayout kByteLayout = listedLayout<kByteRows>("tByteMap", kByteNames, 8);

// The template argument has to match the number of rows in the layout, here two.
class tByteMap final : public tRegisterMap<2> {
public:
    tByteMap(iBus* bus, u32 window, tStatus2& status) noexcept : tRegisterMap(kByteLayout, bus, window, status) { }
};

TEST(RegisterMap, TheCoreServesByteRegistersToo)
{
    nQVTest::tLeakCheck leaks;
    tStatus2 status;
    nQVVEK100::iBus* memory = nQVVEK100::openMemoryBus(status);
    {
        tByteMap map(memory, 0x100, status);
        // A second window on the same place, so the test can look at the memory without going
        // through the map.
        u32 window = memory->createWindow(0x100, status);
        map.write(fieldId(2, 0), 0xA, status, 0);
        // Field 2 starts at bit 4, so 0xA becomes 0xA0. Reading 32 bits also covers the three
        // neighbouring bytes, which must still be 0.
        EXPECT_EQ(memory->read32(window, 0), 0xA0u) << "one byte written, at the register's offset";
        tStatus2 wide;
        // 0x100 needs nine bits. Force does not help: the width is checked before the bus is used.
        map.write(0, 0x100, wide, 1);
        EXPECT_EQ(wide.getCode(), kStatusValueTooWide);
        memory->write8(window, 3, 0x7E);
        EXPECT_EQ(map.read(1, status), 0x7Eu);
        // The top bits stand for a whole read-only register, and offset 3 is the second row, index
        // 1.
        EXPECT_EQ(map.decodeAddress(0xC0000003, status), 1u);
        // This window belongs to the test; the map closes its own at the end of the scope, and
        // both must be gone before the bus is closed.
        memory->releaseWindow(window);
    }
    nQVVEK100::closeBus(memory);
    EXPECT_EQ(status.getCode(), 0);
}

TEST(RegisterMapAdaptor, ForwardsToItsMapAndAnswersTheRestItself)
{
    nQVTest::tLeakCheck leaks;
    nQVTest::tCarrierBench bench;
    tStatus2 status;
    tBaseRegisterMap base(bench.bus, status);
    // On the heap, so that it can be deleted below while the map goes on working.
    auto* adaptor = new tRegisterMapAdaptor(base);
    base.flushAll(status, 0);
    bench.model.clearLog();

    // The registers are clean after the flush above; this makes the writable ones dirty again, so
    // that an unforced flushAll writes them all.
    adaptor->markWritableDirty(status);
    adaptor->flushAll(0, status);
    EXPECT_EQ(
        bench.writtenAddresses(), (std::vector<u32>{0x0C, 0x10, 0x60, 0x64, 0x180, 0x190, 0x40, 0x7C, 0x80, 0x84}));

    bench.model.poke(0x184, 0x80000041);
    bench.model.clearLog();
    adaptor->refresh(fieldId(10, nBase::kReg184), status);  // a field id refreshes the whole register
    EXPECT_EQ(bench.model.readAddresses(), std::vector<u32>{0x184});
    EXPECT_EQ(base.get(nBase::kReg184, status), 0x80000041u);

    // A register may be writable without being readable, so the two questions are independent.
    EXPECT_EQ(adaptor->isWritable(nBase::kReg84, status), 1u);
    EXPECT_EQ(adaptor->isReadable(nBase::kReg84, status), 0u);
    EXPECT_EQ(adaptor->isReadable(nBase::kReg88 | 1u << 26, status), 1u) << "the queries ignore the flag bits";
    tStatus2 beyond;
    // The answer 0 alone could mean a register that is not writable; the code in the status is
    // what marks the index as invalid.
    EXPECT_EQ(adaptor->isWritable(22, beyond), 0u);
    EXPECT_EQ(beyond.getCode(), kStatusBadRegister);
    EXPECT_STREQ(adaptor->getVersion(), "110f11062413");
    EXPECT_STREQ(adaptor->getOldestCompatibleVersion(), "110f11062413");

    tThreadRegisterMap one(bench.bus, threadWindowOffset(1), status);
    tThreadRegisterMap four(bench.bus, threadWindowOffset(4), status);
    tRegisterMapAdaptor first(one), second(four);
    // Compares the pointers: maps of one kind share a single list of all six names, ended by null.
    // The list therefore does not tell which instance an adaptor stands for.
    EXPECT_EQ(first.getName(), second.getName());
    EXPECT_STREQ(first.getName()[5], "tThreadRegisterMap5");
    EXPECT_EQ(first.getName()[6], nullptr);

    // The adaptor refers to the map without owning it, so deleting it must leave the map and its
    // window in order.
    delete adaptor;
    base.write(nBase::kReg0C, 3, status, 0);
    EXPECT_EQ(bench.writesAt(0x0C).back(), 3u) << "the map outlives its adaptor";
    EXPECT_EQ(status.getCode(), 0);
}

TEST(RegisterMapAdaptor, OperationsWithA64BitArgumentAreNotProvided)
{
    nQVTest::tCarrierBench bench;
    tStatus2 status;
    tSlotRegisterMap slot(bench.bus, slotWindowOffset(0), status);
    tRegisterMapAdaptor adaptor(slot);
    u8 bytes[1];
    u64 values[1];
    // All are brought to the form that returns u64, the void ones by returning 0, so one loop can
    // check that each answers 0 and leaves kStatusRegUnsupported.
    const std::function<u64(tStatus2&)> operations[] = {
        [&](tStatus2& s) {
            adaptor.set64(0, 1, 2, s);
            return 0;
        },
        [&](tStatus2& s) {
            adaptor.write64(0, 1, 2, s, 1);
            return 0;
        },
        [&](tStatus2& s) { return adaptor.get64(0, 1, s); },
        [&](tStatus2& s) { return adaptor.read64(0, 1, s); },
        [&](tStatus2& s) {
            adaptor.flush64(0, 1, s, 1);
            return 0;
        },
        [&](tStatus2& s) {
            adaptor.refresh64(0, 1, s);
            return 0;
        },
        [&](tStatus2& s) { return u64{adaptor.decodeAddress64(0x80000000, bytes, values, 1, s)}; },
    };
    for (const auto& operation : operations) {
        tStatus2 own;
        EXPECT_EQ(operation(own), 0u);
        EXPECT_EQ(own.getCode(), kStatusRegUnsupported);
        tStatus2 error;
        // An error that was there first is kept, as in the other operations, and the answer is 0
        // rather than the all ones of a 32-bit read.
        EXPECT_EQ(operation(failed(error)), 0u);
        EXPECT_EQ(error.getCode(), -1);
    }
}

}  // namespace
