// The marshal's control requests on a carrier's nineteen maps over the hardware model and two
// memories that note what they are asked: the answer in the output block, the status, and what
// reached the bus.
#include "carrier/registerMaps/tBaseRegisterMap.h"
#include "carrier/registerMaps/tSlotRamRegisterMap.h"
#include "carrier/registerMaps/tSlotRegisterMap.h"
#include "carrier/registerMaps/tThreadRegisterMap.h"
#include "lib/registers/tPloxMarshal.h"
#include "lib/registers/tRegisterMapAdaptor.h"
#include "platform/vek/allocatorControl.h"
#include "tests/support/carrierBench.h"
#include "tests/support/leakCheck.h"
#include "tests/support/streams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace nQVKOR100;
using namespace nQVTESSEL100;
using namespace nMarshalRequest;
using nQVFENRA100::tParameterBlock;
using nQVTest::tBytes;

// A memory of 16 bytes that notes every call.
class tNotingMemory final : public iMemMap {
public:
    // Each entry is the call's name followed by its arguments, for example "read 1 5"; tests
    // compare the whole vector, so order and number of calls count as well.
    std::vector<std::string> calls;
    // Filled with 0xEE so that a byte that was never written shows up as such in a read.
    std::vector<u8> contents = std::vector<u8>(16, 0xEE);
    u32 giveFewer = 0;  // bytes short of what a get or read asks

    void flush(u32 offset, u32 length, u32 force, tStatus2&) noexcept override
    {
        note("flush " + std::to_string(offset) + " " + std::to_string(length) + " " + std::to_string(force));
    }
    void flushAll(u32 force, tStatus2&) noexcept override { note("flushAll " + std::to_string(force)); }
    void set(u32 offset, const tByteVector& bytes, tStatus2&) noexcept override { store("set", offset, bytes); }
    void write(u32 offset, const tByteVector& bytes, u32 force, tStatus2&) noexcept override
    {
        // The force value is joined to the name without a space: "write4 0 1" is a write with
        // force 4 at offset 0 of one byte.
        store("write" + std::to_string(force), offset, bytes);
    }
    void get(u32 offset, u32 count, tByteVector& out, tStatus2&) noexcept override { give("get", offset, count, out); }
    void read(u32 offset, u32 count, tByteVector& out, tStatus2&) noexcept override
    {
        give("read", offset, count, out);
    }
    u32 size(tStatus2&) noexcept override { return 16; }

private:
    void note(std::string call) { calls.push_back(std::move(call)); }
    // Notes the call before copying. The index is not checked, so offset plus the number of bytes
    // must stay within 16.
    void store(const std::string& how, u32 offset, const tByteVector& bytes)
    {
        note(how + " " + std::to_string(offset) + " " + std::to_string(bytes.size()));
        for (u64 i = 0; i < bytes.size(); ++i) contents[offset + i] = bytes[i];
    }
    // Appends to what `out` already holds. With count 4 and giveFewer 1 it gives the bytes for i =
    // 0, 1 and 2; the sum in the loop condition cannot wrap below zero when giveFewer exceeds
    // count, as a subtraction would.
    void give(const std::string& how, u32 offset, u32 count, tByteVector& out)
    {
        note(how + " " + std::to_string(offset) + " " + std::to_string(count));
        for (u32 i = 0; i + giveFewer < count; ++i) out.pushBack(contents[offset + i]);
    }
};

// The suffix that a request puts after a register map's name; memories are asked for without it.
const std::string kVer = "_Ver110f11062413";

// Owns one base map and six each of the thread, slot and slot RAM maps, 1 + 3 * 6 = 19, and
// registers an adaptor for each with the marshal. The status is shared by all requests of a test,
// so a test that provokes a code clears it before the next check.
class MarshalRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = std::make_unique<tBaseRegisterMap>(bench.bus, status);
        // The marshal takes over the adaptor and deletes it, while the map behind it stays with
        // the fixture.
        marshal.addRegMap(new tRegisterMapAdaptor(*base), "tBaseRegisterMap", status);
        for (u32 i = 0; i < 6; ++i) {
            threads.emplace_back(new tThreadRegisterMap(bench.bus, threadWindowOffset(i), status));
            slots.emplace_back(new tSlotRegisterMap(bench.bus, slotWindowOffset(i), status));
            rams.emplace_back(new tSlotRamRegisterMap(bench.bus, slotRamWindowOffset(i), status));
            marshal.addRegMap(new tRegisterMapAdaptor(*threads.back()), kThreadRegisterLayout.instanceNames[i], status);
            marshal.addRegMap(new tRegisterMapAdaptor(*slots.back()), kSlotRegisterLayout.instanceNames[i], status);
            marshal.addRegMap(new tRegisterMapAdaptor(*rams.back()), kSlotRamRegisterLayout.instanceNames[i], status);
        }
        // Added in the reverse of their name order, so that the list test can tell the table's
        // order from the order of adding.
        marshal.addMemMap(&flash2, "slotFlash2", status);
        marshal.addMemMap(&flash1, "slotFlash1", status);
        // A new map holds its writable registers dirty. Only the base map is flushed here; the
        // thread, slot and slot RAM maps stay dirty, and the flush of "*" further down counts
        // their first writes.
        base->flushAll(status, 0);
        ASSERT_EQ(status.getCode(), 0);
        bench.model.clearLog();
    }

    // Runs a request; `out` false leaves the output block out, `in` false the input block.
    std::vector<u8> request(u32 code, const tBytes& input, bool in = true, bool out = true)
    {
        tParameterBlock inputBlock, outputBlock;
        nQVTest::load(inputBlock, input.bytes());
        // Starts at 7, neither of the two answers 0 and 1, so a call that left the variable alone
        // would be noticed.
        u32 handled = 7;
        marshal.handleControl(code, handled, in ? &inputBlock : nullptr, out ? &outputBlock : nullptr, status);
        // A refused request still counts as handled; the refusal shows in the status alone.
        EXPECT_EQ(handled, 1u);
        return nQVTest::contents(outputBlock);
    }
    i32 code() const { return status.getCode(); }

    // Declared first and therefore destroyed last, after the marshal, the maps and the bench.
    nQVTest::tLeakCheck leaks;
    nQVTest::tCarrierBench bench;
    std::unique_ptr<tBaseRegisterMap> base;
    std::vector<std::unique_ptr<tThreadRegisterMap>> threads;
    std::vector<std::unique_ptr<tSlotRegisterMap>> slots;
    std::vector<std::unique_ptr<tSlotRamRegisterMap>> rams;
    tNotingMemory flash1, flash2;
    // Declared after the maps and memories, so it is destroyed before them; it holds adaptors that
    // refer to the maps and plain pointers to the memories.
    tPloxMarshal marshal;
    tStatus2 status;
};

constexpr u32 kReg0C = 0x8000000C;  // base register 0x0C, whole

TEST_F(MarshalRequests, CodesOutsideTheRangeAreNotHandled)
{
    for (u32 outside : {0x122BD203u, 0x122BD21Fu, 203001u}) {
        u32 handled = 7;
        // The code is judged before the blocks: both are null here and the status still stays 0,
        // whereas a code within the range reports kStatusMissingBlock for a block it needs.
        marshal.handleControl(outside, handled, nullptr, nullptr, status);
        EXPECT_EQ(handled, 0u);
    }
    EXPECT_EQ(code(), 0);
    EXPECT_EQ(request(kInterfaceVersion, tBytes()), tBytes().u32(4).bytes());
}

// Follows one register through shadow and hardware. The shadow is 0 after SetUp, so the first
// write of 7 is a change and goes out, the second is dropped and the third goes out by force.
TEST_F(MarshalRequests, RegistersAreWrittenReadFlushedAndRefreshedByName)
{
    std::string map = "tBaseRegisterMap" + kVer;
    request(kWriteRegister, tBytes().str(map).u32(kReg0C).u32(7).u32(0));
    request(kWriteRegister, tBytes().str(map).u32(kReg0C).u32(7).u32(0));  // unchanged: nothing
    request(kWriteRegister, tBytes().str(map).u32(kReg0C).u32(7).u32(nMarshalFlag::kForce));
    // Changes the shadow to 9 and leaves 7 in the hardware, which is why the list below still ends
    // with 7 and the buffered read answers 9.
    request(kWriteRegister, tBytes().str(map).u32(kReg0C).u32(9).u32(nMarshalFlag::kBufferedWrite));
    EXPECT_EQ(bench.writesAt(0x0C), (std::vector<u32>{7, 7}));
    EXPECT_EQ(request(kReadRegister, tBytes().str(map).u32(kReg0C).u32(nMarshalFlag::kBufferedRead)),
        tBytes().u32(9).bytes());
    // The register is still dirty from the buffered write, so this flush needs no force; it leaves
    // the register clean, and the next flush gets through by its flag alone.
    request(kFlushRegister, tBytes().str(map).u32(kReg0C).u32(0));
    request(kFlushRegister, tBytes().str(map).u32(kReg0C).u32(nMarshalFlag::kForce));
    EXPECT_EQ(bench.writesAt(0x0C), (std::vector<u32>{7, 7, 9, 9}));

    // A field by its address code: bits 16-23 of the read-only register 0x6C.
    bench.model.poke(0x6C, 0x00420000);
    // Bit 30 and field number 2 make up the top byte of the address code. That this byte equals
    // the expected answer is chance: the answer is 0x00420000 shifted right by 16.
    EXPECT_EQ(request(kReadRegister, tBytes().str(map).u32(0x42000000 | 0x6C).u32(0)), tBytes().u32(0x42).bytes());
    EXPECT_EQ(code(), 0);

    bench.model.poke(0x184, 0x55);
    request(kRefreshRegister, tBytes().str(map).u32(0xC0000184).u32(nMarshalFlag::kBufferedRead));
    EXPECT_EQ(code(), 0);
    // Without the flag the refresh still takes place and a code is left as well. It does not act
    // as an error: the get below answers 0x55 and not all ones.
    request(kRefreshRegister, tBytes().str(map).u32(0xC0000184).u32(0));
    EXPECT_EQ(code(), kStatusRefreshUnbuffered);
    EXPECT_EQ(base->get(nBaseRegister::kReg184, status), 0x55u);
    // The buffered read of 0x0C is absent because it was answered from the shadow; both refreshes
    // of 0x184 are there.
    EXPECT_EQ(bench.model.readAddresses(), (std::vector<u32>{0x6C, 0x184, 0x184}));

    status.clear();
    // The lookup comes before the refresh, so its code is already in the status when the refresh
    // would report its own, and the first one stays.
    request(kRefreshRegister, tBytes().str("tBaseRegisterMap_Ver2.0.0f0").u32(0xC0000184).u32(0));
    EXPECT_EQ(code(), kStatusRegVersionNewer) << "the version warning wins";
    status.clear();
    // Slot RAM windows lie 0x4000 apart from 0x5000, so map 5 starts at 0x19000. The offset 0x1FFC
    // is 0x1000 + 4 * 1023, the last plain word, and serves as address code without any upper
    // bits.
    request(kWriteRegister, tBytes().str("tSlotRamRegisterMap5" + kVer).u32(0x1FFC).u32(0xABCDEF01).u32(0));
    EXPECT_EQ(bench.writesAt(0x19000 + 0x1FFC), std::vector<u32>{0xABCDEF01});
    EXPECT_EQ(code(), 0);
}

TEST_F(MarshalRequests, RefusedRequestsWriteNothingAndCarryADescription)
{
    std::string map = "tBaseRegisterMap" + kVer;
    struct tCase {
        const char* what;
        u32 request;
        tBytes input;
        i32 code;
    };
    // The complete 32-bit writes carry flag 4, which is kForce, and the 32-bit reads carry 0. Each
    // would touch the bus if its refusal failed, so the empty access log after the loop is a real
    // check.
    const tCase cases[] = {
        {"unknown map", kWriteRegister, tBytes().str("tBusRegisterMap" + kVer).u32(kReg0C).u32(1).u32(4),
            kStatusNoRegMap},
        {"no version", kWriteRegister, tBytes().str("tBaseRegisterMap").u32(kReg0C).u32(1).u32(4),
            kStatusRegVersionTooOld},
        {"no version to read", kReadRegister, tBytes().str("tBaseRegisterMap").u32(kReg0C).u32(0),
            kStatusRegVersionTooOld},
        {"an older version", kWriteRegister, tBytes().str("tBaseRegisterMap_Ver1.0.0f0").u32(kReg0C).u32(1).u32(4),
            kStatusRegVersionTooOld},
        {"a version that does not parse", kWriteRegister,
            tBytes().str("tBaseRegisterMap_Ver1.x").u32(kReg0C).u32(1).u32(4), kStatusBadVersionText},
        {"unknown address code", kWriteRegister, tBytes().str(map).u32(0x0000000C | 1u << 24).u32(1).u32(4),
            kStatusBadRegister},
        {"read-only whole code on a writable register", kReadRegister, tBytes().str(map).u32(0xC000000C).u32(0),
            kStatusBadRegister},
        {"a block cut short", kWriteRegister, tBytes().str(map).u32(kReg0C).u32(1), nQVULM100::kStatusEndOfData},
        {"a name cut short", kReadRegister, tBytes().u32(40).u8('t'), nQVULM100::kStatusEndOfData},
        {"unknown memory", kReadMemory, tBytes().str("slotFlash7").u32(0).u32(1).u32(0), kStatusNoMemMap},
        {"memory named with a version", kMemorySize, tBytes().str("slotFlash1" + kVer), kStatusNoMemMap},
        {"a 64-bit write", kWriteRegister64, tBytes().str(map).u32(kReg0C).u64(1).u64(2).u32(4), kStatusRegUnsupported},
        {"a 64-bit read", kReadRegister64, tBytes().str(map).u32(kReg0C).u64(1).u32(0), kStatusRegUnsupported},
        {"a 64-bit flush", kFlushRegister64, tBytes().str(map).u32(kReg0C).u64(1).u32(4), kStatusRegUnsupported},
        {"a 64-bit refresh", kRefreshRegister64, tBytes().str(map).u32(kReg0C).u64(1).u32(2), kStatusRegUnsupported},
        {"a 64-bit decode", kDecodeAddress64, tBytes().str(map).u32(kReg0C), kStatusRegUnsupported},
    };
    for (const tCase& c : cases) {
        status.clear();
        // A refusal leaves the output block empty, with no placeholder value for the caller to
        // mistake for an answer.
        EXPECT_TRUE(request(c.request, c.input).empty()) << c.what;
        EXPECT_EQ(code(), c.code) << c.what;
        EXPECT_NE(status.getDescription(), nullptr) << c.what;
    }
    EXPECT_TRUE(bench.model.accesses().empty());
    EXPECT_TRUE(flash1.calls.empty());

    status.clear();
    request(kInterfaceVersion, tBytes(), true, false);
    EXPECT_EQ(code(), kStatusMissingBlock);
    status.clear();
    // The input is complete and valid here; the missing output block is noticed before the
    // register is read, as the access log stays empty.
    request(kReadRegister, tBytes().str(map).u32(kReg0C).u32(0), true, false);
    EXPECT_EQ(code(), kStatusMissingBlock);
    status.clear();
    request(kWriteRegister, tBytes(), false, true);
    EXPECT_EQ(code(), kStatusMissingBlock);
    EXPECT_TRUE(bench.model.accesses().empty());
}

TEST_F(MarshalRequests, NameListsFollowTheTableOrder)
{
    std::string maps = "tBaseRegisterMap";
    // In byte order "tSlotRam" comes before "tSlotReg", and both before "tThread". SetUp adds the
    // kinds interleaved, so the list has to come from the table's sorting.
    for (const char* kind : {"tSlotRamRegisterMap", "tSlotRegisterMap", "tThreadRegisterMap"})
        for (char i = '0'; i < '6'; ++i) maps.append("\t").append(kind).push_back(i);
    tBytes expectedList;
    expectedList.str(maps);
    EXPECT_EQ(request(kRegMapList, tBytes()), expectedList.bytes());
    // Characters and tabs: 16 for the base map, then six names each of 1 + 20, 1 + 17 and 1 + 19,
    // so 16 + 126 + 108 + 120 = 370.
    EXPECT_EQ(request(kRegMapListLength, tBytes()), tBytes().u32(370).bytes());
    EXPECT_EQ(maps.size(), 370u);
    EXPECT_EQ(request(kMemMapList, tBytes()), tBytes().str("slotFlash1\tslotFlash2").bytes());
    EXPECT_EQ(request(kMemMapListLength, tBytes()), tBytes().u32(21).bytes());
    // Having no block objects is not an error: the answer is an empty string, which still takes
    // space in the block, and the length is 0.
    EXPECT_EQ(request(kBlockList, tBytes()), tBytes().str("").bytes());
    EXPECT_EQ(request(kBlockListLength, tBytes()), tBytes().u32(0).bytes());
    EXPECT_EQ(code(), 0);

    // A table that once failed to grow gives no list.
    tNotingMemory third;
    // Armed just before the add and switched off right after it, so the requests below run with a
    // working allocator and fail only because the table remembers.
    nQVVEK100::nTest::failAllocation(1, true);
    marshal.addMemMap(&third, "slotFlash3", status);
    nQVVEK100::nTest::failAllocation(0);
    for (u32 list : {kMemMapList, kMemMapListLength}) {
        status.clear();
        EXPECT_TRUE(request(list, tBytes()).empty());
        EXPECT_EQ(code(), kStatusOutOfMemory);
    }
}

// The flags choose the call on the memory: 0 gives write or read, a buffered flag gives set or
// get, and kForce is passed on as the force value 4.
TEST_F(MarshalRequests, MemoriesAreWrittenReadSizedAndFlushedByExactName)
{
    request(kWriteMemory, tBytes().str("slotFlash1").u32(2).u32(3).u8(1).u8(2).u8(3).u32(0));
    request(kWriteMemory, tBytes().str("slotFlash1").u32(5).u32(1).u8(9).u32(nMarshalFlag::kBufferedWrite));
    request(kWriteMemory, tBytes().str("slotFlash1").u32(0).u32(1).u8(4).u32(nMarshalFlag::kForce));
    // Byte 1 was never written, bytes 2 to 4 come from the first write and byte 5 from the
    // buffered one, which this memory stores at once.
    EXPECT_EQ(request(kReadMemory, tBytes().str("slotFlash1").u32(1).u32(5).u32(0)),
        tBytes().u8(0xEE).u8(1).u8(2).u8(3).u8(9).bytes());
    // A count of zero is not cut short by the marshal: the memory is asked, "get 4 0" is noted,
    // and the answer is empty with the status still 0.
    EXPECT_TRUE(
        request(kReadMemory, tBytes().str("slotFlash1").u32(4).u32(0).u32(nMarshalFlag::kBufferedRead)).empty());
    EXPECT_EQ(request(kMemorySize, tBytes().str("slotFlash1")), tBytes().u32(16).bytes());
    // Offset and length reach the memory unchanged, even a length far beyond its 16 bytes;
    // limiting them is left to the memory.
    request(kFlushMemory, tBytes().str("slotFlash1").u32(0).u32(0xFFFFFFFF).u32(1));
    EXPECT_EQ(flash1.calls,
        (std::vector<std::string>{
            "write0 2 3", "set 5 1", "write4 0 1", "read 1 5", "get 4 0", "flush 0 4294967295 1"}));
    EXPECT_EQ(code(), 0);

    // The memory now gives three bytes for four asked. The marshal compares the numbers and
    // answers nothing rather than a short block.
    flash1.giveFewer = 1;
    EXPECT_TRUE(request(kReadMemory, tBytes().str("slotFlash1").u32(0).u32(4).u32(0)).empty());
    EXPECT_EQ(code(), kStatusWrongLength);

    // A count that the block does not back reserves nothing: under a small pool the code is the
    // block's end, not a failed allocation of 4 GiB.
    status.clear();
    nQVVEK100::nTest::setPoolLimit(1 << 20);
    // The count announces 4 GiB less one byte, but just six bytes follow it: two of data and four
    // of flags.
    request(kWriteMemory, tBytes().str("slotFlash2").u32(0).u32(0xFFFFFFFF).u8(1).u8(2).u32(0));
    // The limit is put back before the checks, so that nothing after the request runs under the
    // small pool.
    nQVVEK100::nTest::setPoolLimit(nQVVEK100::nTest::kDefaultPoolLimit);
    EXPECT_EQ(code(), nQVULM100::kStatusEndOfData);
    EXPECT_TRUE(flash2.calls.empty());
}

TEST_F(MarshalRequests, FlushesReachEveryTargetOfAName)
{
    request(kFlushByName, tBytes().str("slotFlash2").u32(1));
    EXPECT_EQ(flash2.calls, std::vector<std::string>{"flushAll 1"});
    EXPECT_TRUE(flash1.calls.empty());
    EXPECT_TRUE(bench.model.accesses().empty());

    // Leaves 3 in the shadow and the register dirty, which gives the unforced flush by name
    // something to write.
    base->set(nBaseRegister::kReg0C, 3, status);
    request(kFlushByName, tBytes().str("tBaseRegisterMap" + kVer).u32(0));
    EXPECT_EQ(bench.writesAt(0x0C), std::vector<u32>{3});
    EXPECT_EQ(code(), 0);

    // A memory may share its name with a versioned register-map name: both are flushed.
    tNotingMemory namesake;
    marshal.addMemMap(&namesake, "tBaseRegisterMap" + kVer, status);
    bench.model.clearLog();
    request(kFlushByName, tBytes().str("tBaseRegisterMap" + kVer).u32(1));
    EXPECT_EQ(namesake.calls, std::vector<std::string>{"flushAll 1"});
    EXPECT_EQ(bench.model.postFlushes(), 1u);
    // The memory is a local of this test and dies before the fixture's marshal, so its entry must
    // go first; it would also take part in the flush of "*" below.
    marshal.removeMemMap("tBaseRegisterMap" + kVer, status);
    EXPECT_EQ(code(), 0);

    bench.model.clearLog();
    request(kFlushByName, tBytes().str("*").u32(0));
    EXPECT_EQ(flash1.calls, std::vector<std::string>{"flushAll 0"});
    EXPECT_EQ(bench.model.postFlushes(), 19u) << "every register map";
    // The base map was flushed before and adds nothing. Each index adds 2 thread registers, 11
    // slot registers and 512 + 1024 RAM words.
    EXPECT_EQ(bench.model.writes().size(), 6u * (2 + 11 + 1536)) << "the new thread, slot and slot RAM maps";
    bench.model.clearLog();
    request(kFlushRegMap, tBytes().str("*").u32(1));
    EXPECT_EQ(bench.model.postFlushes(), 19u);
    // The name "*" turns the request into flushAll on each memory; the offset and length in the
    // block are read past and not used.
    request(kFlushMemory, tBytes().str("*").u32(0).u32(0).u32(0));
    EXPECT_EQ(flash2.calls.back(), "flushAll 0");
    request(kFlushBlockObject, tBytes().str("*").u32(0));
    EXPECT_EQ(code(), 0) << "no block object: nothing to do";

    struct tCase {
        u32 request;
        tBytes input;
        i32 code;
    };
    // A register map named without a version is known but counts as too old, and that code is kept
    // instead of kStatusNothingToFlush. The narrower requests look in their own table alone, each
    // with its own code for a missing name.
    const tCase cases[] = {
        {kFlushByName, tBytes().str("nowhere").u32(0), kStatusNothingToFlush},
        {kFlushByName, tBytes().str("tBaseRegisterMap").u32(0), kStatusRegVersionTooOld},
        {kFlushRegMap, tBytes().str("slotFlash1").u32(0), kStatusNoRegMap},
        {kFlushMemory, tBytes().str("tBaseRegisterMap").u32(0).u32(0).u32(0), kStatusNoMemMap},
        {kFlushBlockObject, tBytes().str("slotFlash1").u32(0), kStatusNoBlockObject},
    };
    for (const tCase& c : cases) {
        status.clear();
        request(c.request, c.input);
        EXPECT_EQ(code(), c.code);
    }
}

TEST_F(MarshalRequests, BlockRequestsFindNoObjectOnACarrier)
{
    struct tCase {
        u32 request;
        tBytes input;
        i32 code;
    };
    // Flags and sizes are judged before the name is looked up, as the name is unknown in every
    // row. Writes take flag 1 and refuse 2, reads the other way round. The two sizes are
    // multiplied without wrapping: 0x10000 * 0x10000 would be 0 in 32 bits, and 0xFFFFFFFF * 2 is
    // refused although no data follows.
    const tCase cases[] = {
        {kBlockQueryOne, tBytes().str("block" + kVer).u32(1), kStatusNoBlockObject},
        {kBlockQueryTwo, tBytes().str("block" + kVer).u32(1), kStatusNoBlockObject},
        {kWriteBlock, tBytes().str("block" + kVer).u32(0).u32(2).u32(2).u32(0xAABBCCDD).u32(1), kStatusNoBlockObject},
        {kWriteBlock, tBytes().str("block" + kVer).u32(0).u32(1).u32(1).u8(1).u32(2), kStatusBlockFlags},
        {kReadBlock, tBytes().str("block" + kVer).u32(0).u32(4).u32(4).u32(2), kStatusNoBlockObject},
        {kReadBlock, tBytes().str("block" + kVer).u32(0).u32(4).u32(4).u32(1), kStatusBlockFlags},
        {kReadBlock, tBytes().str("block" + kVer).u32(0).u32(0x10000).u32(0x10000).u32(2), kStatusCountTooLarge},
        {kWriteBlock, tBytes().str("block" + kVer).u32(0).u32(0xFFFFFFFF).u32(2).u32(1), kStatusCountTooLarge},
    };
    for (const tCase& c : cases) {
        status.clear();
        EXPECT_TRUE(request(c.request, c.input).empty());
        EXPECT_EQ(code(), c.code);
    }
}

}  // namespace
