// Flash sectors through the base registers, against the carrier's flash controller and its chips:
// the commands that reach a chip and their order, what the chip holds afterwards, and what is left
// after a command that never reports done.
#include "carrier/registerMaps/tFlashSectorAccess.h"
#include "tests/support/carrierBench.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace nQVKOR100;
using namespace nQVTESSEL100;
using tCommand = nQVHost::tCarrierModel::tFlashCommand;
using tChip = nQVHost::tFlashChipModel;

constexpr u32 kSlot = 3;
constexpr u64 kModeTimeout = 5;  // ms
constexpr u8 kIdle = nQVHost::tCarrierModel::kIdleMode;
constexpr u8 kApply = 4;  // the bit that makes the controller take a mode

class Flash : public ::testing::Test {
protected:
    Flash()
    {
        lock = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, status);
        chip().sectorSize = kSector;
        for (u32 i = 0; i < 64; ++i) chip().memory()[i] = static_cast<u8>(0x40 + i);
        base.flushAll(status, 0);
        bench.model.clearLog();
    }
    ~Flash() override { nQVVEK100::syncClose(lock); }

    static constexpr u32 kSector = 4;
    tChip& chip() { return bench.model.chip(kSlot); }
    tFlashSectorAccess sector(u32 index, bool simulated = false)
    {
        return tFlashSectorAccess(base, lock, kCarrierFlashCommands, kModeTimeout, kSlot, index, kSector, simulated);
    }
    std::vector<u8> chipBytes(u32 from, u32 count)
    {
        return std::vector<u8>(chip().memory().begin() + from, chip().memory().begin() + from + count);
    }
    // Another thread's view of the flash lock.
    bool lockIsFree()
    {
        bool free = false;
        std::thread([&] {
            tStatus2 own;
            free = lock->tryAcquire(own) != 0;
            if (free) lock->release();
        }).join();
        return free;
    }

    nQVTest::tLeakCheck leaks;
    nQVTest::tCarrierBench bench;
    tStatus2 status;
    tBaseRegisterMap base{bench.bus, status};
    nQVVEK100::iSync* lock = nullptr;
};

TEST_F(Flash, ASectorIsReadChangedErasedAndProgrammedInOrder)
{
    tFlashSectorAccess access = sector(1);
    u8 read[2] = {};
    access.readCache(read, 2, 5, status);
    EXPECT_EQ(read[0], 0x45);
    EXPECT_EQ(read[1], 0x46);
    EXPECT_EQ(bench.model.flashCommands(),
        (std::vector<tCommand>{{kSlot, tChip::kReadAt, 4, 0}, {kSlot, tChip::kReadNext, 0, 0},
            {kSlot, tChip::kReadNext, 0, 0}, {kSlot, tChip::kReadNext, 0, 0}, {kSlot, tChip::kEndRead, 0, 0}}));
    // The controller was switched to flash work with the slot selected, and back.
    EXPECT_EQ(bench.writesAt(0x7C), (std::vector<u32>{nQVHost::tCarrierModel::kFlashMode | kApply, kIdle | kApply}));
    EXPECT_EQ(bench.writesAt(0x80).front(), (kSlot - 1) << 24);

    bench.model.clearLog();
    const u8 changes[2] = {0x0F, 0xF0};
    access.writeCache(changes, 2, 6, status);
    EXPECT_TRUE(bench.model.flashCommands().empty()) << "the cache was loaded once";
    access.flush(0, status);
    EXPECT_EQ(bench.model.flashCommands(),
        (std::vector<tCommand>{{kSlot, tChip::kBeginWrite, 0, 0}, {kSlot, tChip::kEraseSector, 4, 0},
            {kSlot, tChip::kProgramAt, 4, 0x44}, {kSlot, tChip::kProgramNext, 0, 0x45},
            {kSlot, tChip::kProgramNext, 0, 0x0F}, {kSlot, tChip::kProgramNext, 0, 0xF0},
            {kSlot, tChip::kEndProgramming, 0, 0}, {kSlot, tChip::kEndWrite, 0, 0}}));
    EXPECT_EQ(chipBytes(3, 6), (std::vector<u8>{0x43, 0x44, 0x45, 0x0F, 0xF0, 0x48}));
    EXPECT_FALSE(access.isChanged());

    bench.model.clearLog();
    access.flush(0, status);
    EXPECT_TRUE(bench.model.accesses().empty()) << "unchanged: nothing to do";
    access.flush(1, status);
    EXPECT_EQ(bench.model.flashCommands().size(), 8u) << "forced: erased and programmed again";
    EXPECT_EQ(chipBytes(4, 4), (std::vector<u8>{0x44, 0x45, 0x0F, 0xF0}));
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(chip().violations, 0u);
    EXPECT_EQ(bench.model.flashMode(), kIdle);
    EXPECT_TRUE(lockIsFree());
}

TEST_F(Flash, ANewSectorCountsAsChangedAndReprogramsWhatItRead)
{
    tFlashSectorAccess access = sector(2);
    access.flush(0, status);
    std::vector<u8> programmed;
    for (const tCommand& command : bench.model.flashCommands())
        if (command.command == tChip::kProgramAt || command.command == tChip::kProgramNext)
            programmed.push_back(command.data);
    EXPECT_EQ(programmed, (std::vector<u8>{0x48, 0x49, 0x4A, 0x4B}));
    EXPECT_EQ(chipBytes(8, 4), programmed);
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(Flash, AccessesOutsideTheSectorAreRefused)
{
    tFlashSectorAccess access = sector(1);
    const u8 byte[2] = {0x11, 0x22};
    access.writeCache(byte, 1, 7, status);  // the last byte
    EXPECT_EQ(status.getCode(), 0);
    struct tCase {
        u32 length, address;
    };
    for (const tCase& c : {tCase{2, 7}, tCase{1, 8}, tCase{1, 3}, tCase{2, 0xFFFFFFFF}}) {
        tStatus2 own;
        access.writeCache(byte + 1, c.length, c.address, own);
        EXPECT_EQ(own.getCode(), kStatusOutsideRange) << c.address;
    }
    u8 read[4] = {};
    access.readCache(read, 4, 4, status);
    EXPECT_EQ(std::vector<u8>(read, read + 4), (std::vector<u8>{0x44, 0x45, 0x46, 0x11}));
}

TEST_F(Flash, ASimulatedSectorLivesInMemory)
{
    tFlashSectorAccess access = sector(0, true);
    u8 read[4] = {};
    access.readChip(read, 4, 0, status);
    EXPECT_EQ(std::vector<u8>(read, read + 4), std::vector<u8>(4, 0xFF)) << "a simulated flash starts erased";
    const u8 changes[2] = {1, 2};
    access.writeCache(changes, 2, 1, status);
    access.readCache(read, 4, 0, status);
    EXPECT_EQ(std::vector<u8>(read, read + 4), (std::vector<u8>{0xFF, 1, 2, 0xFF}));
    access.readChip(read, 4, 0, status);
    EXPECT_EQ(std::vector<u8>(read, read + 4), std::vector<u8>(4, 0xFF)) << "the chip has it only after a flush";
    access.writeCache(changes, 2, 1, status);
    access.flush(0, status);
    access.readChip(read, 4, 0, status);
    EXPECT_EQ(std::vector<u8>(read, read + 4), (std::vector<u8>{0xFF, 1, 2, 0xFF}));
    EXPECT_TRUE(bench.model.accesses().empty());
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(Flash, ReadingTheChipDropsUnflushedBytesOfItsRange)
{
    tFlashSectorAccess access = sector(1);
    const u8 changes[2] = {0xA1, 0xA2};
    access.writeCache(changes, 2, 4, status);
    u8 read[1] = {};
    access.readChip(read, 1, 4, status);
    EXPECT_EQ(read[0], 0x44);
    access.readCache(read, 1, 5, status);
    EXPECT_EQ(read[0], 0xA2) << "outside the range the write stays";
    EXPECT_TRUE(access.isChanged());

    // A range of no bytes reads and stores nothing.
    bench.model.clearLog();
    access.readChip(read, 0, 5, status);
    access.readCache(read, 1, 5, status);
    EXPECT_EQ(read[0], 0xA2);
    EXPECT_TRUE(bench.model.flashCommands().empty());
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(Flash, EachOperationSelectsItsSlotAgainAndPutsBackTheModeItFound)
{
    // A mode other than the idle one, as the controller may hold it.
    base.set(nBaseRegister::kFlashMode, 3, status);
    base.setReg7CBit2(1, status);
    base.flushRegister(nBaseRegister::kReg7C, status, 1);
    ASSERT_EQ(bench.model.flashMode(), 3u);
    for (int round = 0; round < 2; ++round) {
        bench.model.clearLog();
        {
            tFlashOperation operation(base, lock, kCarrierFlashCommands, kModeTimeout, kSlot, false, status);
        }
        EXPECT_EQ(bench.writesAt(0x80), std::vector<u32>{(kSlot - 1) << 24}) << "written even when it holds the slot";
        EXPECT_EQ(bench.writesAt(0x7C), (std::vector<u32>{2 | kApply, 3 | kApply}));
    }
    EXPECT_EQ(bench.model.flashMode(), 3u);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_TRUE(lockIsFree());
}

TEST_F(Flash, ACommandAddressBeyond32BitsWritesNoRegister)
{
    tFlashOperation operation(base, lock, kCarrierFlashCommands, kModeTimeout, kSlot, false, status);
    bench.model.clearLog();
    EXPECT_EQ(operation.runCommand(tFlashWord::kReadAt, 0x100000000, 0, status), 255);
    EXPECT_EQ(status.getCode(), kStatusCountTooLarge);
    EXPECT_TRUE(bench.model.writes().empty());
}

TEST_F(Flash, ACommandThatNeverEndsTimesOutAndTheOperationStillRestores)
{
    tFlashSectorAccess access = sector(1);
    bench.model.hangCommand(1);
    u64 before = nQVVEK100::currentTime(nQVVEK100::tTimeUnit::kMilliseconds);
    u8 read[1] = {0x99};
    access.readCache(read, 1, 4, status);
    EXPECT_EQ(status.getCode(), kStatusFlashTimeout);
    EXPECT_GE(nQVVEK100::currentTime(nQVVEK100::tTimeUnit::kMilliseconds) - before, kFlashCommandTimeout);
    EXPECT_EQ(read[0], 0x99);
    EXPECT_EQ(bench.model.flashCommands(), (std::vector<tCommand>{{kSlot, tChip::kEndRead, 0, 0}}))
        << "the chip leaves its read sequence";
    EXPECT_EQ(bench.model.flashMode(), kIdle);
    EXPECT_TRUE(lockIsFree());

    // A mode that never shows times out as well.
    bench.model.holdMode = true;
    tStatus2 mode;
    tFlashOperation operation(base, lock, kCarrierFlashCommands, kModeTimeout, kSlot, false, mode);
    EXPECT_EQ(mode.getCode(), kStatusFlashTimeout);
}

TEST_F(Flash, AfterAHangAtAnyCommandTheLockIsFreeAndARetryWritesTheRightBytes)
{
    const u8 changes[2] = {0x0A, 0x0B};
    const std::vector<u8> wanted = {0x40, 0x41, 0x0A, 0x0B};
    u32 hangs = 0;
    for (u32 n = 1;; ++n) {
        SCOPED_TRACE("hang at command " + std::to_string(n));
        for (u32 i = 0; i < 4; ++i) chip().memory()[i] = static_cast<u8>(0x40 + i);
        tFlashSectorAccess access = sector(0);
        bench.model.hangCommand(n);
        tStatus2 first;
        access.writeCache(changes, 2, 2, first);
        access.flush(0, first);
        bench.model.hangCommand(0);
        EXPECT_TRUE(lockIsFree());
        EXPECT_EQ(bench.model.flashMode(), kIdle);
        if (first.getCode() == 0) break;
        ++hangs;
        EXPECT_EQ(first.getCode(), kStatusFlashTimeout);
        EXPECT_TRUE(access.isChanged()) << "a failed flush leaves the sector to be written";
        tStatus2 retry;
        access.writeCache(changes, 2, 2, retry);
        access.flush(0, retry);
        EXPECT_EQ(retry.getCode(), 0);
        EXPECT_EQ(chipBytes(0, 4), wanted);
    }
    EXPECT_EQ(hangs, 5u + 8u) << "every command of the read and of the write";
    EXPECT_EQ(chipBytes(0, 4), wanted);
    EXPECT_EQ(chip().violations, 0u);
}

TEST_F(Flash, AFailedChipReadKeepsTheCacheOfTheBytesNotRead)
{
    tFlashSectorAccess access = sector(1);
    u8 read[4] = {};
    access.readCache(read, 1, 4, status);
    bench.model.hangCommand(2);  // the second byte of the chip read
    tStatus2 failed;
    access.readChip(read, 3, 5, failed);
    EXPECT_EQ(failed.getCode(), kStatusFlashTimeout);
    bench.model.hangCommand(0);
    access.flush(0, status);  // a new sector counts as changed
    EXPECT_EQ(chipBytes(4, 4), (std::vector<u8>{0x44, 0x45, 0x46, 0x47}));
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(Flash, ABeginUnderAnErrorLeavesTheModeRestoreAlone)
{
    {
        tFlashOperation operation(base, lock, kCarrierFlashCommands, kModeTimeout, kSlot, false, status);
        tStatus2 error;
        setError(error, -1);
        operation.begin(error);
    }
    EXPECT_EQ(bench.writesAt(0x7C).back(), u32{kIdle | kApply});
    EXPECT_EQ(status.getCode(), 0);
}

}  // namespace
