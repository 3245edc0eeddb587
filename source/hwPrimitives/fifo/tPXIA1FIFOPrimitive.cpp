/*
 * Loads a scan list into the command FIFO and runs it by changing bits of one control register
 * image. The run, strobe, reset and continuous bits share that image, so each write sends all of
 * them, and the order of the writes decides which edges the module sees. loadCommands resets the
 * FIFO and fills it, start strobes the sequencer and sets the run bit, and stop clears that bit
 * again. The run bit in the image is also the answer of isArmed, on which the trigger queries
 * depend.
 */
#include "hwPrimitives/fifo/tPXIA1FIFOPrimitive.h"

#include "status/raisers.h"

namespace nQVKOR100 {

namespace {

// Bits of the control register X, the status register Y and the trigger register Z.
enum tControlBit : u32 {
    kFIFOResetBit = 0,
    kStartStrobeBit = 1,
    kContinuousBit = 2,
    kRunBit = 3,
    kStopStrobeABit = 5,
    kStopStrobeBBit = 8,
};
constexpr u32 kWaitingBit = 14;
constexpr u32 kSoftwareTriggerBit = 4;

// The word code sits in bits 8 to 13: 0x3400 gives 0x34, which is 52, and 0x3200 gives 50, a
// trigger wait.
constexpr u32 codeOf(u32 word) noexcept { return word >> 8 & 0x3F; }

}  // namespace

tPXIA1FIFOPrimitive::tPXIA1FIFOPrimitive(tModuleStatus& moduleStatus, const iTriggerWaitSkip* routing,
    tHWStorageWithSimulation* fifoData, iHWStorage* control, tHWStorageWithSimulation* statusRegister,
    iHWStorage* trigger, tStatus2& status) noexcept
    : moduleStatus_(moduleStatus),
      routing_(routing),
      fifoData_(fifoData),
      control_(control),
      status_(statusRegister),
      trigger_(trigger),
      run_(control, kRunBit, 1),
      waiting_(statusRegister, kWaitingBit, 1),
      startStrobe_(control, kStartStrobeBit, 1),
      continuousBit_(control, kContinuousBit, 1),
      fifoReset_(control, kFIFOResetBit, 1),
      stopStrobeA_(control, kStopStrobeABit, 1),
      stopStrobeB_(control, kStopStrobeBBit, 1),
      softwareTrigger_(trigger, kSoftwareTriggerBit, 1)
{
    // Puts the control register into the stopped state before the first load.
    stop(status);
}

void tPXIA1FIFOPrimitive::pulse(tRegisterField& bit, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    bit.set(1, status);
    control_->write(status);
    tStatus2 own;
    bit.set(0, own);
}

void tPXIA1FIFOPrimitive::writeWord(u32 word, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    fifoData_->set32(0, kBitsPerWord, word, status);
    fifoData_->write(status);
    // Only words written without error count, which keeps wordsWritten_ in step with the FIFO.
    if (status.isNotFatal()) ++wordsWritten_;
}

void tPXIA1FIFOPrimitive::loadCommands(const tCommandList& commands, u32 continuous, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    continuous_ = continuous;
    pulse(fifoReset_, status);
    wordsWritten_ = 0;
    continuousBit_.set(continuous != 0 ? 1 : 0, status);
    // This write also carries the 0 that pulse left in the reset bit, so the reset is released
    // before the first word is written.
    control_->write(status);
    // A simulated device gets only the end word, so getFIFOSpace then reports one word loaded
    // whatever the length of the list.
    if (fifoData_->isSimulated() == 0) {
        bool skipWaits = routing_ != nullptr && routing_->skipsTriggerWaits() != 0;
        for (u32 word : commands) {
            if (status.isFatal()) break;
            // Skipped waits take no FIFO space and are not counted.
            if (skipWaits && codeOf(word) == kTriggerWaitCode) continue;
            writeWord(word, status);
        }
    }
    writeWord(kEndWord, status);
    if (status.isFatal()) return;
    // A load that failed keeps the count of the last complete one.
    wordsLoaded_ = wordsWritten_;
    // The words stay in the FIFO.
    if (wordsWritten_ > kDepth) raiseStatus200201(tGUID(), kDepth, status);
}

void tPXIA1FIFOPrimitive::start(tStatus2& status) noexcept
{
    moduleStatus_.waitUntilSettled(status);
    pulse(startStrobe_, status);
    // The strobe bit is already 0 in the image, so this one write ends the strobe and raises the
    // run bit.
    run_.set(1, status);
    control_->write(status);
}

// The run bit goes down in a write of its own before the two stop strobes fire. The strobes are
// cleared in the image with a separate status, so that a failed write cannot leave them set for
// the next one.
void tPXIA1FIFOPrimitive::stop(tStatus2& status) noexcept
{
    run_.set(0, status);
    control_->write(status);
    stopStrobeA_.set(1, status);
    stopStrobeB_.set(1, status);
    control_->write(status);
    tStatus2 own;
    stopStrobeA_.set(0, own);
    stopStrobeB_.set(0, own);
}

u32 tPXIA1FIFOPrimitive::isArmed(tStatus2& status) noexcept { return run_.get(status) == 1 ? 1 : 0; }

void tPXIA1FIFOPrimitive::waitUntilIdle(u32 limit, tStatus2& status) noexcept
{
    moduleStatus_.waitUntilSettled(limit, status);
}

void tPXIA1FIFOPrimitive::endScan(tStatus2& status) noexcept
{
    pulse(fifoReset_, status);
    if (status.isNotFatal()) wordsWritten_ = 0;
}

u32 tPXIA1FIFOPrimitive::isWaitingForTrigger(tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    if (isArmed(status) == 0) raiseStatus200177(tGUID(), status);
    return waiting_.get(status) == 1 ? 1 : 0;
}

u32 tPXIA1FIFOPrimitive::isDone(tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    // A simulated list is done at once unless it is continuous, and it need not be armed.
    if (status_->isSimulated() != 0) return continuous_ == 0 ? 1 : 0;
    return isArmed(status) == 0 && status.isNotFatal() ? 1 : 0;
}

void tPXIA1FIFOPrimitive::softwareTrigger(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    softwareTrigger_.set(1, status);
    trigger_->write(status);
    // The 0 is written out here, unlike in pulse: no other method writes the trigger register, so
    // the bit would stay set until the next trigger.
    softwareTrigger_.set(0, status);
    trigger_->write(status);
    if (isArmed(status) == 0) raiseStatus200177(tGUID(), status);
}

void tPXIA1FIFOPrimitive::getFIFOSpace(u32& wordsLoaded, u32& wordsFree, u32& bitsPerWord, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    wordsLoaded = wordsLoaded_;
    wordsFree = wordsLoaded_ >= kDepth ? 0 : kDepth - wordsLoaded_;
    bitsPerWord = kBitsPerWord;
}

}  // namespace nQVKOR100
