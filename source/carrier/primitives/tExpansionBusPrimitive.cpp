/*
 * Announces the carrier on the expansion bus and watches its two links through the base registers.
 * The link states read by initialize are kept as the reference: the getters return them, the id
 * query uses them to skip an unconnected bus, and checkLinks compares fresh readings with them.
 * Closing, which the destructor also does, puts the empty id back and requests a stop. A simulated
 * bus shows no links and no neighbours.
 */
#include "carrier/primitives/tExpansionBusPrimitive.h"

#include "platform/vek/time.h"

namespace nQVTESSEL100 {

using namespace nQVKOR100;
using namespace nBaseRegister;

namespace {

namespace nRequest {  // register 0x180
constexpr u32 kStopped = 28, kClosed = 30, kAsk = 31;
}  // namespace nRequest

namespace nLinks {  // register 0x184
constexpr u32 kFirstLow = 16, kSecondLow = 18;
constexpr u32 kStateBits = 3;
constexpr u32 kInvalid = 3;
constexpr u32 kAnswerWaiting = 31;
}  // namespace nLinks

namespace nAnswer {  // register 0x6C
constexpr u32 kIdBits = 0xFFFF;
constexpr u32 kLinkLow = 16, kLinkBits = 0xFF;
constexpr u32 kFirst = 0, kSecond = 1;
}  // namespace nAnswer

constexpr u32 kAskAllLow = 24, kAskAllWidth = 8;  // register 0x190

}  // namespace

// In a destructor the virtual call reaches this class's own close, not an override.
tExpansionBusPrimitive::~tExpansionBusPrimitive()
{
    tStatus2 own;
    close(own);
}

bool tExpansionBusPrimitive::ready(tStatus2& status) const noexcept
{
    if (status.isFatal()) return false;
    if (initialized_ != 0) return true;
    setError(status, kStatusCarrierRefused);
    return false;
}

void tExpansionBusPrimitive::initialize(
    tBaseRegisterMap* base, u16 carrierID, u32 simulated, u32 settleDelay, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (initialized_ != 0 || base == nullptr) return setError(status, kStatusCarrierRefused);
    // Set before the first register access, so that close can still withdraw the id when a later
    // step here fails.
    base_ = base;
    simulated_ = simulated;
    tRegister published = base->at(kReg10);
    published.setBits(0, 16, carrierID, status);
    published.flush(status, 0);
    settleDelay_ = settleDelay;
    // Works before initialized_ is set because readLinkStates does not ask ready.
    readLinkStates(firstLink_, secondLink_, status);
    if (status.isNotFatal()) initialized_ = 1;
}

void tExpansionBusPrimitive::close(tStatus2&) noexcept
{
    initialized_ = 0;
    // A second close finds no base map and does nothing.
    if (base_ != nullptr && simulated_ == 0) {
        tStatus2 own;
        tRegister published = base_->at(kReg10);
        published.setBits(0, 16, kNoCarrierID, own);
        published.flush(own, 0);
        // A separate status, so that the stop is still requested when withdrawing the id failed.
        tStatus2 stopping;
        tRegister request = base_->at(kReg180);
        for (u32 bit : {nRequest::kAsk, nRequest::kClosed, nRequest::kStopped}) request.setBits(bit, 1, 1, stopping);
        request.flush(stopping, 0);
    }
    base_ = nullptr;
}

// Each link has a two-bit state: 0 is unconnected, 1 and 2 are connected, 3 is an error. A
// register value of 0x00060000 holds 2 for the first link and 1 for the second, so both come out
// as 1.
void tExpansionBusPrimitive::readLinkStates(u32& first, u32& second, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (simulated_ != 0) {
        first = 0;
        second = 0;
        return;
    }
    u32 links = base_->at(kReg184).refreshAndGet(status);
    if (status.isFatal()) return;
    auto take = [&](u32 low, u32& link) {
        u32 state = links >> low & nLinks::kStateBits;
        if (state == nLinks::kInvalid) return setError(status, kStatusExpansionState);
        link = state == 0 ? 0 : 1;
    };
    take(nLinks::kFirstLow, first);
    take(nLinks::kSecondLow, second);
}

// Asks both links at once, sleeps for the settle delay on the calling thread, then takes the
// answers one by one until none is waiting. Two answers from the same link leave the later id.
void tExpansionBusPrimitive::readNeighbourIDs(u16& first, u16& second, tStatus2& status) noexcept
{
    if (!ready(status)) return;
    if (simulated_ != 0 || (firstLink_ == 0 && secondLink_ == 0)) {
        first = kNoCarrierID;
        second = kNoCarrierID;
        return;
    }
    tRegister request = base_->at(kReg180);
    u32 shadow = request.shadow();
    // Tested on the shadow, before anything is written: a stopped or closed bus is not asked.
    if ((shadow >> nRequest::kStopped & 1) != 0) return setError(status, kStatusExpansionStopped);
    if ((shadow >> nRequest::kClosed & 1) != 0) return setError(status, kStatusExpansionClosed);
    request.setBits(nRequest::kAsk, 1, 1, status);
    request.flush(status, 1);
    tRegister askAll = base_->at(kReg190);
    // Puts the value 1 into the eight-bit field, not a 1 into each of its bits.
    askAll.setBits(kAskAllLow, kAskAllWidth, 1, status);
    askAll.flush(status, 1);
    if (status.isFatal()) return;
    nQVVEK100::tThreadUtility::sleep(settleDelay_, nQVVEK100::tTimeUnit::kMilliseconds);
    tRegister links = base_->at(kReg184);
    tRegister answer = base_->at(kReg6C);
    for (u32 answers = 0; status.isNotFatal(); ++answers) {
        if ((links.refreshAndGet(status) >> nLinks::kAnswerWaiting & 1) == 0 || status.isFatal()) return;
        // Tested only when another answer is waiting, so exactly 256 answers still pass and a
        // 257th is an error.
        if (answers == kMostAnswers) return setError(status, kStatusExpansionState);
        u32 value = answer.refreshAndGet(status);
        if (status.isFatal()) return;
        auto id = static_cast<u16>(value & nAnswer::kIdBits);
        // 0x00010007 is id 7 from the second link.
        switch (value >> nAnswer::kLinkLow & nAnswer::kLinkBits) {
        case nAnswer::kFirst: first = id; break;
        case nAnswer::kSecond: second = id; break;
        default: setError(status, kStatusExpansionState); break;
        }
    }
}

u32 tExpansionBusPrimitive::getFirstLink(tStatus2& status) noexcept { return ready(status) ? firstLink_ : 0; }

u32 tExpansionBusPrimitive::getSecondLink(tStatus2& status) noexcept { return ready(status) ? secondLink_ : 0; }

void tExpansionBusPrimitive::checkLinks(tStatus2& status) noexcept
{
    if (!ready(status) || simulated_ != 0) return;
    if (base_->readReg14Bit16(status) != 0) {
        if (status.isFatal()) return;
        // When both fault bits are set, fault A is the one reported.
        if (base_->readReg184Bit29(status) != 0) return setError(status, kStatusExpansionFaultA);
        if (base_->readReg184Bit28(status) != 0) return setError(status, kStatusExpansionFaultB);
        return setError(status, kStatusExpansionFault);
    }
    u32 first = firstLink_;
    u32 second = secondLink_;
    readLinkStates(first, second, status);
    // Only connected or not is compared, so a move from state 1 to 2 is no change. The kept states
    // are not updated: a changed link is reported at each call until it is back as it was.
    if (status.isNotFatal() && (first != firstLink_ || second != secondLink_)) setError(status, kStatusLinksChanged);
}

}  // namespace nQVTESSEL100
