/*
 * Turns a scan list into FIFO words, claims the trigger lines those words name, and then drives
 * the sequencer through the start bit and two strobes. loadCommands resolves placeholders through
 * translate, writes the words through the virtual writeCommandWord, and only then asks for routes
 * and sets the mask. The trigger words must therefore be configured before a load, and start comes
 * after it. The start bit is the shared record of being armed: start sets it, stop clears it, and
 * the queries and softwareTrigger raise an error without it. Routes and mask bits last until
 * endScan, which a new load runs itself when something is still held.
 */
#include "hwPrimitives/fifo/tCA1And2FIFOPrimitive.h"

#include "hwPrimitives/interconnect/nSARPHelpers.h"
#include "status/raisers.h"

namespace nQVKOR100 {

using namespace nFIFOWords;
using nQVSARP_1_4::iDeviceInterconnectManager;
using nQVSARP_1_4::tRouteHandle;

namespace {

// The sequencer waits for a trigger whose source the module is told in the wait word.
constexpr u64 kStartLimit = 10000;  // microseconds the module may stay busy before a start
// One pass for each bit of a u32 line mask. lineBitOf sets only bits 0 to 7, so the later passes
// find nothing to route.
constexpr u32 kLineCount = 32;

}  // namespace

tCA1And2FIFOPrimitive::tCA1And2FIFOPrimitive(tModuleStatus& moduleStatus, tHWStorageWithSimulation* fifoData,
    iHWStorage* control, iHWStorage* fifoReset, iHWStorage* arm, tHWStorageWithSimulation* sequencerStatus,
    tHWStorageWithSimulation* strobe, tTriggerLineMaskField* mask, nQVSARP100::tInterconnectBusEndpoint* endpoint,
    tStatus2& status) noexcept
    : fifoData_(fifoData),
      moduleStatus_(moduleStatus),
      control_(control),
      startBit_(control, 0, 1),
      fifoReset_(fifoReset),
      arm_(arm),
      sequencerStatus_(sequencerStatus),
      strobe_(strobe),
      mask_(mask),
      endpoint_(endpoint)
{
    // The same steps as stop, so the sequencer is halted before the first load. Both trigger words
    // start out unset, and a placeholder is refused on real hardware until they are configured.
    startBit_.set(0, status);
    control_->write(status);
    strobe_->pulseStorageBit(kClearStrobe, status);
    waitWord_ = kNotConfigured;
    generateWord_ = kNotConfigured;
}

// Replaces the two placeholders by the configured words and passes every other word through
// unchanged. With a wait word of 0x2C000008, the listed 0x2C000006 becomes 0x2C000008.
u32 tCA1And2FIFOPrimitive::translate(u32 word, tStatus2& status) const noexcept
{
    u32 configured = word == kRoutedWaitPlaceholder ? waitWord_
        : word == kRoutedOutputPlaceholder          ? generateWord_
                                                    : word;
    // A routed source of 0 would turn the wait into the end word, which stops the list for good.
    bool unusable = configured == kNotConfigured || (word == kRoutedWaitPlaceholder && configured == kFinalEnd);
    // A simulated device raises no error here: an unset placeholder comes back as 0xFFFFFFFF,
    // whose kind is 0x3F, so it claims no trigger line in loadCommands.
    if (unusable && word != kNotConfigured && fifoData_->isSimulated() == 0)
        setError(status, word == kRoutedWaitPlaceholder ? kStatusNoWaitTriggerWord : kStatusNoGenerateTriggerWord);
    return configured;
}

void tCA1And2FIFOPrimitive::loadCommands(const tCommandList& commands, u32 continuous, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // The lines of an earlier load are given back before this one routes its own: a list loaded
    // again must not find its lines taken by itself.
    if (!routes_.empty() || (mask_ != nullptr && mask_->fifoPart() != 0)) endScan(status);
    // The FIFO is reset before the first word goes in, so the new list does not follow words of
    // the old one.
    fifoReset_->set32(0, 32, 0, status);
    fifoReset_->write(status);
    u32 readLines = 0;  // waited on, to be routed
    u32 writeLines = 0;  // driven, to be routed
    u32 driven = 0;  // every line the scan drives
    u32 count = 0;
    for (u32 listed : commands) {
        // A placeholder that cannot be routed ends the load: the error stops every write after it.
        u32 word = translate(listed, status);
        if (status.isFatal()) break;
        u32 line = lineBitOf(word);
        if (kindOf(word) == kTriggerWait && (word & 0xF) != (waitWord_ & 0xF)) readLines |= line;
        if (kindOf(word) == kTriggerOutput) {
            if (word != generateWord_) writeLines |= line;
            // The configured output line needs no route from here, but it is still driven by the
            // scan, so it belongs in the mask.
            driven |= line;
        }
        // Counts words that reached the FIFO, not listed ones. On CA1 and CA2 a list of 0x2C000003
        // and one output word gives 2 + 1, and the end word makes 4.
        count += writeCommandWord(word, status);
    }
    count += writeCommandWord(continuous != 0 ? kContinuousEnd : kFinalEnd, status);
    if (status.isFatal()) return;
    // Set only once all words are written, so a load that failed earlier leaves the previous
    // values. An overfull load does update them, and getFIFOSpace then reports no free words.
    continuous_ = continuous;
    wordsLoaded_ = count;
    if (count > kDepth) {
        // The words stay written.
        raiseStatus200201(tGUID(), kDepth, status);
        return;
    }
    routeLines(readLines, writeLines, status);
    if (mask_ != nullptr && status.isNotFatal()) {
        mask_->setFIFOPart(driven);
        mask_->apply(status);
    }
    // A refused load keeps none of the lines it took.
    if (status.isFatal()) {
        // endScan returns at once on a fatal status, so the cleanup needs a status of its own. The
        // caller keeps the error that refused the load.
        tStatus2 own;
        endScan(own);
    }
}

void tCA1And2FIFOPrimitive::writeToFIFO(u32 word, tStatus2& status) noexcept
{
    fifoData_->set32(0, 32, word, status);
    fifoData_->write(status);
}

// Returns 0 for the two words that mean no trigger, 2 for the trigger word that needs the short
// delay in front of it, and 1 for any other word.
u32 tCA1And2FIFOPrimitive::writeCommandWord(u32 word, tStatus2& status) noexcept
{
    if (status.isFatal() || word == kWaitForNothing || word == kOutputOnNothing) return 0;
    u32 written = 0;
    if (word == kPrefixedTriggerWord) {
        writeToFIFO(kPrefixWord, status);
        ++written;
    }
    writeToFIFO(word, status);
    return written + 1;
}

void tCA1And2FIFOPrimitive::routeLines(u32 readLines, u32 writeLines, tStatus2& status) noexcept
{
    // Without an endpoint there is no bus to route on, and the load goes on with the mask alone.
    if (status.isFatal() || endpoint_ == nullptr || (readLines | writeLines) == 0) return;
    iDeviceInterconnectManager& manager = iDeviceInterconnectManager::getInstance();
    nQVVEK100::tNString bus = nSARPHelpers::getTriggerBusName(endpoint_, status);
    nQVSARP100::tIntentWriter writer;
    nQVSARP100::tIntentReader reader;
    for (u32 line = 0; line < kLineCount && status.isNotFatal(); ++line) {
        u32 bit = u32{1} << line;
        // A line that is both driven and waited on gets two routes, the writer's first. A line in
        // only one mask gets one.
        for (const nQVSARP100::iIntent* intent :
            {static_cast<const nQVSARP100::iIntent*>(&writer), static_cast<const nQVSARP100::iIntent*>(&reader)}) {
            u32 wanted = intent == &writer ? writeLines : readLines;
            if ((wanted & bit) == 0 || status.isFatal()) continue;
            tRouteHandle route = manager.requestRoute(bus.str(), line, *intent, status);
            if (status.isFatal()) {
                nSARPHelpers::translateStatus(tGUID(), status);
                break;
            }
            manager.commitRoute(route, status);
            // The route is kept even when commitRoute failed, so that the endScan of the failed
            // load can give it back.
            if (!routes_.pushBack(route)) {
                // A route that cannot be kept is given back at once.
                tStatus2 own;
                manager.undoRoute(route, own);
                manager.returnRoute(route);
                setOutOfMemory(status);
            }
        }
    }
}

// Undoes and returns each reservation with a separate status for each undo, so one failure does
// not leave the remaining routes reserved.
void tCA1And2FIFOPrimitive::giveBackRoutes(tStatus2& status) noexcept
{
    iDeviceInterconnectManager& manager = iDeviceInterconnectManager::getInstance();
    for (tRouteHandle route : routes_) {
        runAlways(status, [&](tStatus2& own) { manager.undoRoute(route, own); });
        manager.returnRoute(route);
    }
    routes_.clear();
    // The list's failure flag is reported once and cleared, so that it does not carry over into
    // the next load.
    if (routes_.failed()) {
        routes_.clearFailed();
        setOutOfMemory(status);
    }
}

// Clears the mask first and gives back the routes second, each step through runAlways so that a
// mask failure does not keep the routes. Running it with nothing held does no harm to a later
// load.
void tCA1And2FIFOPrimitive::endScan(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    runAlways(status, [&](tStatus2& own) {
        if (mask_ == nullptr) return;
        mask_->setFIFOPart(0);
        mask_->apply(own);
    });
    runAlways(status, [&](tStatus2& own) { giveBackRoutes(own); });
}

void tCA1And2FIFOPrimitive::start(tStatus2& status) noexcept
{
    // The module may still be busy from earlier work. The start bit is written last, after the arm
    // register, because it sets the sequencer going.
    moduleStatus_.waitUntilNotBusy(kStartLimit, status);
    arm_->set32(0, 32, 0, status);
    arm_->write(status);
    startBit_.set(1, status);
    control_->write(status);
}

void tCA1And2FIFOPrimitive::stop(tStatus2& status) noexcept
{
    startBit_.set(0, status);
    control_->write(status);
    strobe_->pulseStorageBit(kClearStrobe, status);
}

// A clear start bit means not armed and is no error. A simulated sequencer is armed by the bit
// alone, as it has no busy state to compare with.
u32 tCA1And2FIFOPrimitive::isArmed(tStatus2& status) noexcept
{
    if (status.isFatal() || startBit_.get(status) != 1) return 0;
    if (sequencerStatus_->isSimulated() != 0) return 1;
    moduleStatus_.checkModule(status);
    // A started sequencer keeps its module busy: an idle module has lost its scan.
    if (moduleStatus_.isBusy(status) == 0) {
        raiseStatus200194(tGUID(), status);
        return 0;
    }
    return status.isNotFatal() ? 1 : 0;
}

u32 tCA1And2FIFOPrimitive::notArmedIsAnError(tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    u32 armed = isArmed(status);
    if (armed == 0) raiseStatus200177(tGUID(), status);
    return armed;
}

u32 tCA1And2FIFOPrimitive::isWaitingForTrigger(tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    u32 waiting = 1;
    // The status register shows the word the sequencer stands at. A simulated one counts as
    // waiting.
    if (sequencerStatus_->isSimulated() == 0) waiting = kindOf(sequencerStatus_->get32(0, 32, status)) == kTriggerWait;
    notArmedIsAnError(status);
    return status.isNotFatal() ? waiting : 0;
}

u32 tCA1And2FIFOPrimitive::isDone(tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    u32 done = continuous_ == 0 ? 1 : 0;
    if (sequencerStatus_->isSimulated() == 0) {
        u32 word = sequencerStatus_->get32(0, 32, status);
        done = kindOf(word) == kTriggerWait && (word & 0x3F) == 0 ? 1 : 0;
    }
    notArmedIsAnError(status);
    return status.isNotFatal() ? done : 0;
}

void tCA1And2FIFOPrimitive::softwareTrigger(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    strobe_->pulseStorageBit(kTriggerStrobe, status);
    notArmedIsAnError(status);
}

void tCA1And2FIFOPrimitive::waitUntilIdle(u32 limit, tStatus2& status) noexcept
{
    moduleStatus_.waitUntilNotBusy(limit, status);
}

void tCA1And2FIFOPrimitive::getFIFOSpace(u32& wordsLoaded, u32& wordsFree, u32& bitsPerWord, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    wordsLoaded = wordsLoaded_;
    // Clamped, because an overfull load leaves wordsLoaded_ above kDepth and the subtraction would
    // wrap.
    wordsFree = wordsLoaded_ >= kDepth ? 0 : kDepth - wordsLoaded_;
    bitsPerWord = kBitsPerWord;
}

// Called by the inherited loadCommands through the virtual call, so 0x2C000003 takes one FIFO word
// here instead of two.
u32 tCA3FIFOPrimitive::writeCommandWord(u32 word, tStatus2& status) noexcept
{
    if (status.isFatal() || word == kWaitForNothing || word == kOutputOnNothing) return 0;
    writeToFIFO(word, status);
    return 1;
}

}  // namespace nQVKOR100
