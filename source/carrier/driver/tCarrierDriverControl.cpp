// The carrier's control requests: its own codes, and the register marshal for every other one.
#include "carrier/analogBus/tAnalogBussesManager.h"
#include "carrier/driver/carrierControlCodes.h"
#include "carrier/driver/tCarrierDriver.h"
#include "lib/utils/blockItems.h"
#include "lib/utils/tBrindleFirmwareDownload.h"

namespace nQVTESSEL100 {

using namespace nQVKOR100;
using namespace nCarrierControl;

namespace {

// writeExternal reports through a plain i32, so withBrokerCode lends it one and ties the result to
// the status.
template <class Record>
void writeRecord(iControlParameterBlock& output, const Record& record, tStatus2& status) noexcept
{
    withBrokerCode(status, [&](i32& code) { record.writeExternal(output.getWriter(), code); });
}

// Callers may test the pointer alone: null means either that the status was fatal on entry, which
// is left as it is, or that no manager exists, which is reported here.
tAnalogBussesManager* requireManager(tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    tAnalogBussesManager* manager = analogBussesManager();
    if (manager == nullptr) setError(status, kStatusCarrierRefused);
    return manager;
}

}  // namespace

void tCarrierDriver::control(
    u32 code, iControlParameterBlock* input, iControlParameterBlock* output, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // 203022 lies inside the range from kFirst to kLast, so it has to be excluded by name. Without
    // that test it would fall through handleRequest to slotRequest, which has no case for it and
    // would refuse it.
    if (code >= kFirst && code <= kLast && code != kMarshalled) return handleRequest(code, input, output, status);
    u32 handled = 0;
    marshal_.handleControl(code, handled, input, output, status);
    // An unclaimed code is refused only when the marshal left no error of its own, so its more
    // exact code survives.
    if (handled == 0 && status.isNotFatal()) setError(status, kStatusCarrierRefused);
}

void tCarrierDriver::handleRequest(
    u32 code, iControlParameterBlock* input, iControlParameterBlock* output, tStatus2& status) noexcept
{
    switch (code) {
    case kDownloadFirmware: return downloadFirmware(input, status);
    case kStart: return start(input, output, status);
    case kStop: return stop(status);
    case kDeactivateCards: return deactivateCards(status);
    case kAddDevice: return addDevice(input, status);
    case kRemoveDevice:
        if (requireStream(input, status)) {
            u32 deviceId = readU32(*input, status);
            removeDevice(deviceId, status);
        }
        return;
    case kRemoveAllDevices: return removeAllDevices(status);
    case kReadRelayCounts: return readRelayCounts(status);
    case kGetDevices:
        if (requireStream(output, status)) writeRecord(*output, devices_.getDevices(), status);
        return;
    case kReserveLine:
    case kUnreserveLine:
    case kQueryLine: return lineRequest(code, input, output, status);
    case kGetCarrierInfo:
        if (requireStream(output, status)) writeRecord(*output, info_, status);
        return;
    case kGetPoolCarriers: return listPoolCarriers(output, status);
    case kGetCarrierStatusBit: return answerSimulatedOrBit(output, status);
    case kGetCarrierPowerUsage:
    case kGetCarrierPowerLimit:
    case kGetCarrierBasePower: return carrierPowerRequest(code, input, output, status);
    // What remains here are the requests about a single slot: 203016, 203017, 203020, 203021,
    // 203023 and 203025. A new code in the range also lands here unless it gets its own case.
    default: return slotRequest(code, input, output, status);
    }
}

void tCarrierDriver::downloadFirmware(iControlParameterBlock* input, tStatus2& status) noexcept
{
    if (!requireStream(input, status)) return;
    // Only the bus is required, not isReady: initialize opens the bus, while the base map that
    // isReady asks for belongs to a started carrier. An image can therefore be downloaded before
    // start.
    if (bus_ == nullptr) return setError(status, kStatusDeviceUnknown);
    tBrindleFirmwareDownload download(*bus_);
    download.download(&input->getReader(), info_.simulated, status);
}

// The session is given back only when this request took it: a refused acquire leaves the holder's
// session alone.
void tCarrierDriver::lineRequest(
    u32 code, iControlParameterBlock* input, iControlParameterBlock* output, tStatus2& status) noexcept
{
    if (!requireStream(input, status) || !requireStream(output, status)) return;
    // The three reads follow the order of the items in the stream. The mode is taken for every
    // code, although unreserveLine is not given it.
    u32 deviceId = readU32(*input, status);
    u32 line = readU32(*input, status);
    auto mode = static_cast<tReservationMode>(readU32(*input, status));
    tDeviceInfo* device = devices_.get(deviceId, status);
    tAnalogBussesManager* manager = requireManager(status);
    if (device == nullptr || manager == nullptr) return;
    const tOwner& owner = device->guid.get();
    u16 carrier = info_.carrierID;

    manager->acquirePoolSession(carrier, owner, status);
    // Reserve and unreserve leave this 1 untouched as their answer; only a query replaces it.
    u32 answer = 1;
    if (status.isNotFatal()) {
        if (code == kReserveLine) manager->reserveLine(carrier, owner, line, mode, status);
        if (code == kUnreserveLine) manager->unreserveLine(carrier, owner, line, status);
        if (code == kQueryLine) answer = manager->queryLine(carrier, owner, line, mode, status);
        // The release runs on a status of its own, so a failed reserve, unreserve or query still
        // gives the session back.
        runAlways(status, [&](tStatus2& own) { manager->releasePoolSession(carrier, owner, own); });
    }
    // The manager answers a query with a kind of conflict, which becomes a yes or no: kFree gives
    // 1, kExclusive and kMode give 0 without an error, and any other value gives 0 and is refused.
    // The status test keeps an earlier error, such as that of a refused session, from being
    // replaced.
    if (code == kQueryLine) {
        auto conflict = static_cast<tLineConflict>(answer);
        answer = conflict == tLineConflict::kFree ? 1 : 0;
        if (conflict != tLineConflict::kFree && conflict != tLineConflict::kExclusive &&
            conflict != tLineConflict::kMode && status.isNotFatal())
            setError(status, kStatusCarrierRefused);
    }
    writeU32(*output, answer, status);
}

void tCarrierDriver::listPoolCarriers(iControlParameterBlock* output, tStatus2& status) noexcept
{
    if (!requireStream(output, status)) return;
    tAnalogBussesManager* manager = requireManager(status);
    if (manager == nullptr) return;
    tGUIDVector carriers;
    // The carrier passes its own id, and the manager fills the vector with the GUIDs to be
    // written.
    manager->getPoolCarriers(info_.carrierID, carriers, status);
    writeRecord(*output, carriers, status);
}

void tCarrierDriver::answerSimulatedOrBit(iControlParameterBlock* output, tStatus2& status) noexcept
{
    if (!isReady(status) || !requireStream(output, status)) return;
    // A simulated carrier answers 1 without reading the register. For the others, isReady has
    // already ruled out a null base map.
    u32 bit = info_.simulated != 0 ? 1 : baseMap_->readReg30Bit5(status);
    writeU32(*output, bit, status);
}

void tCarrierDriver::carrierPowerRequest(
    u32 code, iControlParameterBlock* input, iControlParameterBlock* output, tStatus2& status) noexcept
{
    if (!isReady(status) || !requireStream(input, status) || !requireStream(output, status)) return;
    // The slot is read and checked, and names nothing: the answer is the carrier's.
    u32 slot = readU32(*input, status);
    // kAnySlot skips the slot check; any other number must name an existing slot. With six slots,
    // 0 and 7 end here with kStatusNoSuchSlot, while 3 and kAnySlot get the same answer.
    if (status.isFatal() || (slot != kAnySlot && !slotExists(slot, status))) return;
    // handleRequest sends three codes here, so the last branch stands for kGetCarrierBasePower. A
    // fourth code would be answered with the base power too.
    u32 value = code == kGetCarrierPowerUsage ? power_.getUsage(status)
        : code == kGetCarrierPowerLimit       ? power_.getLimit(status)
                                              : power_.getBase(status);
    writeU32(*output, value, status);
}

void tCarrierDriver::slotRequest(
    u32 code, iControlParameterBlock* input, iControlParameterBlock* output, tStatus2& status) noexcept
{
    if (!isReady(status) || !requireStream(input, status) || !requireStream(output, status)) return;
    u32 number = readU32(*input, status);
    if (!slotExists(number, status)) return;
    // Slots are numbered from 1 in requests and from 0 in the vector: slot 6 is slots_[5].
    // slotExists has excluded 0, which would wrap around.
    tSlotPrimitive& slot = *slots_[number - 1];
    // The revision is handled apart because its answer is a single byte, whereas the codes below
    // share one u32 write.
    if (code == kGetCardRevision) {
        u8 revision = slot.getCardRevision(status);
        withBrokerCode(status, [&](i32& c) { output->getWriter().writeU8(revision, c); });
        return;
    }
    u32 value = 0;
    switch (code) {
    case kGetThreadStatusFlag: value = slot.getCommandFIFOStatusFlag(status); break;
    case kGetSlotStatusFlag: value = slot.getSlotStatusFlag(status); break;
    case kGetSlotPowerUsage: value = slot.getPowerUsage(status); break;
    case kGetSlotPowerLimit: value = slot.getPowerLimit(status); break;
    case kGetSlotBasePower: value = slot.getPowerBase(status); break;
    default: return setError(status, kStatusCarrierRefused);
    }
    writeU32(*output, value, status);
}

}  // namespace nQVTESSEL100
