/*
 * Turns lists of register words into relay changes on the VOLXA2 and VOLXA1 K5X modules. For the
 * VOLXA2, writeBank() gathers the masks in the images of four storages, and settleStep() flushes
 * them and waits, either at a marker or when a signal-path change has to settle first. The K5X has
 * no such gathering: each control word is written at once, and settling is waited for at separate
 * words in the list.
 */
#include "hwPrimitives/immediateMode/tChassisImmediateModePrimitives.h"

namespace nQVKOR100 {
namespace {

// VOLXA2 word kinds (bits 29 to 31).
enum : u32 {
    kRegisterWord = 0,
    kSettleMarker = 5,
};
constexpr u32 kindOf(u32 word) noexcept { return word >> 29; }
constexpr u32 kSignalBank = 7;
constexpr u32 kSignalBits = 3;
constexpr u32 kSignalShift = 8;
constexpr u32 kCloseBit = 1u << 1;
constexpr u32 kPathBit = 1u << 2;

// VOLXA1 K5X words.
constexpr u32 kSettlePointBelow = 0x10000;
constexpr u32 kControlWordFrom = 0xFFFF0000;

}  // namespace

void tVOLXA2ImmediateModePrimitive::settleStep(tList& list, bool afterLastWord, tStatus2& status) noexcept
{
    // Storage 2 holds the hold bit that writeBank() clears, so it goes out ahead of the relay
    // bytes in storage 3.
    storage1_.flush(status);
    storage2_.flush(status);
    storage3_.flush(status);
    if (list.pendingChange) storage4_.flush(status);
    // Storage 4 goes out only with a change: a bank-7 word that changed nothing is on the module.
    if (afterLastWord) noteAllWritten(status);
    // A bank-7 change costs a close settling time in software in both modes, on top of the wait
    // below.
    if (list.pendingChange) {
        waitCloseSettlingTime(status);
        list.pendingChange = false;
    }
    list.event = false;
    if (hasImmediateExecuteTime(status) != 0)
        waitCloseSettlingTime(status);
    else
        moduleStatus().waitUntilSettled(status);
}

void tVOLXA2ImmediateModePrimitive::writeBank(u32 bank, u32 value, tList& list, tStatus2& status) noexcept
{
    switch (bank) {
    case 0:
    case 1:
    case 2:
    case 3:
        hold_.set(0, status);
        storage3_.set32(8 * bank, 8, value, status);
        break;
    case 4: storage1_.set32(3, 2, value, status); break;
    case 5: storage2_.set32(2, 3, value, status); break;
    case 6:
        hold_.set(0, status);
        storage2_.set32(9, 3, value, status);
        break;
    default: {
        hold_.set(0, status);
        u32 current = storage4_.get32(kSignalShift, kSignalBits, status);
        // Masked before the comparison, so that bits above the field do not pass for a change:
        // 0x0F becomes 7.
        value &= (1u << kSignalBits) - 1;
        if (value != current) list.pendingChange = true;
        if (((current & kCloseBit) == 0 && (value & kCloseBit) != 0) ||
            ((current & kPathBit) != 0 && (value & kPathBit) == 0))
            list.event = true;
        // From 0, value 2 closes bit 1 and sets the event, but bit 2 stays, so only the image
        // changes. Value 6 then moves bit 2 with the event still set: the step sends the 2 and
        // waits, and only afterwards does the image become 6. Changing the image first would send
        // both moves together.
        if (list.event && ((current ^ value) & kPathBit) != 0) settleStep(list, false, status);
        storage4_.set32(kSignalShift, kSignalBits, value, status);
        break;
    }
    }
    moduleStatus().restartSettleTimer(status);
}

void tVOLXA2ImmediateModePrimitive::setCommands(const tCommandList& commands, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    moduleStatus().checkModule(status);
    // The words only change the images; the module has a word once a flush after it went out.
    u64 toWrite = endOfWrites(commands, [](u32 word) { return kindOf(word) != kSettleMarker; });
    beginList(toWrite);
    tList list;
    for (u64 next = 0; next < commands.size(); ++next) {
        if (status.isFatal()) return;
        u32 word = commands[next];
        u32 kind = kindOf(word);
        if (kind == kSettleMarker) {
            // For register, marker, register, marker, `toWrite` is 3: the marker at index 1 has a
            // register word after it, the one at index 3 does not.
            settleStep(list, next >= toWrite, status);
        } else if (kind != kRegisterWord) {
            // Returns ahead of the final flushes, so changes made since the last settle step stay
            // in the images.
            setError(status, kStatusInvalidArgument);
            return;
        } else {
            // 0x0C000005 is bank 3 with mask 5, which lands in bits 24 to 31 of storage 3.
            writeBank(word >> 26 & kSignalBank, word & 0xFF, list, status);
        }
    }
    // A list need not end with a marker; register words after the last one go out here, without a
    // settle wait.
    for (iHWStorage* storage : {&storage1_, &storage2_, &storage3_, &storage4_}) storage->flush(status);
    noteAllWritten(status);
}

void tVOLXA1_K5XImmediateModePrimitive::setCommands(const tCommandList& commands, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tModuleStatus& module = moduleStatus();
    module.checkModule(status);
    bool timed = hasImmediateExecuteTime(status) != 0;
    beginList(endOfWrites(commands, [](u32 word) { return word >= kControlWordFrom; }));
    for (u64 next = 0; next < commands.size(); ++next) {
        if (status.isFatal()) return;
        u32 word = commands[next];
        // A word from 0x10000 up to 0xFFFEFFFF matches neither branch and is passed over without a
        // write or a wait.
        if (word < kSettlePointBelow) {
            if (timed)
                waitCloseSettlingTime(status);
            else
                module.waitUntilSettled(status);
        } else if (word >= kControlWordFrom) {
            // The timed mode does not ask the module before a write, so there the list's settle
            // points alone space the words.
            if (!timed) module.waitUntilNotBusy(kShortWait, status);
            command_.set32(0, 32, word, status);
            command_.write(status);
            module.restartSettleTimer(status);
            noteWritten(next, status);
        }
    }
}

}  // namespace nQVKOR100
