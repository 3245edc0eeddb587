/*
 * Ties the recorded switch state of a device to its hardware and moves that record in and out of a
 * parameter block. Commands are built from the record and sent through the immediate-mode
 * primitive, and one validity flag remembers whether the hardware is known to match. That flag
 * decides whether a reset is needed and whether a transition starts from a known state. The
 * command, primitive and module status are borrowed and must be supplied through initialize before
 * the hardware is driven, while the relay state is owned and deleted through its broker class.
 */
#include "connectionState/tSwitchState.h"

#include "interfaces/iImmediateModePrimitive.h"
#include "interfaces/iModuleStatus.h"
#include "status/raisers.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

using nQVFENRA100::iControlParameterBlock;
using nQVULM100::iObjectReader;
using nQVULM100::iObjectWriter;

namespace {

// Deletes a broker object through its own class; what that reports is merged into the status.
void deleteThroughClass(nQVULM100::tObject* object, tStatus2& status) noexcept
{
    // The deletion works on a status of its own, because the error paths call this with an error
    // already set.
    runAlways(status, [&](tStatus2& own) {
        withBrokerCode(own, [&](i32& code) {
            nQVULM100::tClass type = object->getClass(code);
            type.deleteInstance(object, code);
        });
    });
}

}  // namespace

// The caller owns the returned object. The class comes from a run-time name, so the cast is what
// proves that it is a relay state; an object of another class is deleted here and reported as
// kStatusWrongClass.
tRelayState* createRelayStateByName(nQVULM100::tClass type, tStatus2& status) noexcept
{
    nQVULM100::tObject* object = nullptr;
    withBrokerCode(status, [&](i32& code) { object = type.newInstance(code); });
    if (object == nullptr || status.isFatal()) return nullptr;
    tRelayState* relayState = nQVULM100::brokerCast<tRelayState>(object);
    if (relayState != nullptr) return relayState;
    setError(status, kStatusWrongClass);
    deleteThroughClass(object, status);
    return nullptr;
}

tSwitchState::tSwitchState(const char* relayStateClassName, tStatus2& status) noexcept
    : muxList_(status), matrix_(status), directConnections_(status)
{
    // Returning early still leaves a constructed object, so its destructor will run and must cope
    // with a relay state that was not created.
    if (status.isFatal()) return;
    // The maps make their first buckets as they are built; one that could not is of no use.
    if (membersFailed()) {
        setOutOfMemory(status);
        return;
    }
    nQVULM100::tClass type;
    withBrokerCode(status, [&](i32& code) { type = nQVULM100::tClass::forName(relayStateClassName, code); });
    if (status.isFatal()) return;
    relayState_ = createRelayStateByName(type, status);
}

tSwitchState::tSwitchState(const tSwitchState& other, tStatus2& status) noexcept
    : muxList_(status), matrix_(status), directConnections_(status)
{
    if (status.isFatal()) return;
    hardwareStateValid_ = other.hardwareStateValid_;
    relayNames_ = other.relayNames_;
    muxList_ = other.muxList_;
    matrix_ = other.matrix_;
    channels_ = other.channels_;
    directConnections_ = other.directConnections_;
    timingInfo_ = other.timingInfo_;
    topologyName_ = other.topologyName_;
    resetBeforeScanning_ = other.resetBeforeScanning_;
    nonLatchingSwitch_ = other.nonLatchingSwitch_;
    deviceGUID_ = other.deviceGUID_;
    powerDownLatch_ = other.powerDownLatch_;
    driveLimitOverride_ = other.driveLimitOverride_;
    // The assignments above cannot report a failure themselves, so one check after the last of
    // them covers the names and maps together.
    if (membersFailed()) {
        setOutOfMemory(status);
        return;
    }

    if (other.relayState_ == nullptr) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    nQVULM100::iCloneable* clone = nullptr;
    // The relay state is polymorphic and owned, so it is cloned through its own class; sharing the
    // pointer would make two destructors delete it.
    withBrokerCode(status, [&](i32& code) { clone = other.relayState_->clone(code); });
    if (clone == nullptr) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    relayState_ = nQVULM100::brokerCast<tRelayState>(clone->___ULMGetTObject());
    if (relayState_ == nullptr) {
        setError(status, kStatusWrongClass);
        // The failed cast left relayState_ null, so the destructor would not reach this clone and
        // it has to be deleted here.
        deleteThroughClass(clone->___ULMGetTObject(), status);
        return;
    }
    // The clone is already held in relayState_ at this point, so the destructor frees it even when
    // cloning also reported an error.
    if (status.isFatal()) return;
    initializeMembers(other.command_, other.immediate_, other.moduleStatus_, other.deviceGUID_, status);
}

bool tSwitchState::membersFailed() const noexcept
{
    // A fresh status serves only to satisfy the getMapRef of the channels.
    tStatus2 status;
    return relayNames_.getMapRef().failed() || muxList_.failed() || matrix_.failed() ||
        channels_.getMapRef(status).failed() || directConnections_.getMapRef().failed() || topologyName_.failed();
}

tSwitchState::~tSwitchState()
{
    if (relayState_ == nullptr) return;
    // A destructor has no caller to report to, so what the deletion says is dropped.
    tStatus2 discarded;
    deleteThroughClass(relayState_, discarded);
}

u32 tSwitchState::isDirty(tStatus2& status) const noexcept
{
    // With an error present the answer is dirty, the cautious one, whatever the flag says.
    if (status.isFatal()) return 1;
    return hardwareStateValid_ == 0 ? 1 : 0;
}

void tSwitchState::setDirty(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // The flag falls before the pointer check, so the state counts as dirty even when there is no
    // module status to invalidate.
    hardwareStateValid_ = 0;
    if (moduleStatus_ == nullptr) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    moduleStatus_->invalidate(status);
}

void tSwitchState::setBreakMode(nQVMARL100::tBreakMode mode, tStatus2& status) noexcept
{
    if (status.isNotFatal()) breakMode_ = mode;
}

void tSwitchState::setPwrDownLatchRelaysAfterSettling(u32 value, tStatus2& status) noexcept
{
    if (status.isNotFatal()) powerDownLatch_ = value;
}

u32 tSwitchState::getPwrDownLatchRelaysAfterSettling(tStatus2& status) const noexcept
{
    return status.isFatal() ? 0 : powerDownLatch_;
}

void tSwitchState::initialize(iCommand* command, iImmediateModePrimitive* immediate, iModuleStatus* moduleStatus,
    const nQVULM100::tGUID& deviceGUID, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // All three pointers are checked before one is stored, so a refused call leaves the earlier
    // set in place.
    if (command == nullptr || immediate == nullptr || moduleStatus == nullptr) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    initializeMembers(command, immediate, moduleStatus, deviceGUID, status);
}

void tSwitchState::initializeMembers(iCommand* command, iImmediateModePrimitive* immediate, iModuleStatus* moduleStatus,
    const nQVULM100::tGUID& deviceGUID, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    command_ = command;
    immediate_ = immediate;
    moduleStatus_ = moduleStatus;
    deviceGUID_ = deviceGUID;
}

void tSwitchState::initializeHardware(tStatus2& status) noexcept
{
    // After a clean reset the flag is 1 and further calls do nothing; resetSwitch itself does not
    // look at the flag and can be called to force a reset.
    if (status.isFatal() || hardwareStateValid_ != 0) return;
    resetSwitch(status);
}

void tSwitchState::resetSwitch(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (command_ == nullptr || immediate_ == nullptr || moduleStatus_ == nullptr) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    moduleStatus_->invalidate(status);
    driveHardware(tSwitchStateTransition::kFromUnknownState, tSwitchStateTransitionOptimizationType::kReset, status);
    if (status.isFatal()) attachDriverGUID(deviceGUID_, status);
}

void tSwitchState::restoreSwitchState(tSwitchStateTransitionOptimizationType optimization, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (command_ == nullptr || immediate_ == nullptr) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    // If the last write failed, the flag is 0 and the transition is built from an unknown state,
    // so the record is not taken as a description of the hardware.
    auto transition =
        hardwareStateValid_ == 0 ? tSwitchStateTransition::kFromUnknownState : tSwitchStateTransition::kFromKnownState;
    driveHardware(transition, optimization, status);
}

// The words of the transition go to the module at once. Only a clean status proves the hardware
// holds the recorded state. A write that fails may have moved some relays and not others, so the
// hardware state is no longer known; a settle wait that times out follows words that all arrived.
void tSwitchState::driveHardware(
    tSwitchStateTransition transition, tSwitchStateTransitionOptimizationType optimization, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tCommandList commands;
    // Both pointers are used unchecked here; resetSwitch and restoreSwitchState test them first.
    // The state is passed as modifiable because encoding updates the relay state.
    command_->getSwitchStateTransitionCommands(commands, *this, transition, optimization, status);
    if (status.isFatal()) return;
    immediate_->setCommands(commands, status);
    if (status.isFatal()) {
        hardwareStateValid_ = 0;
        return;
    }
    // The module status is tested here because restoreSwitchState does not require one.
    if (immediate_->needsSettleWait() != 0 && moduleStatus_ != nullptr) moduleStatus_->waitUntilSettled(status);
    // A warning is not fatal but has a non-zero code, so it leaves the flag as it was: 0 stays 0,
    // and the next initializeHardware resets again.
    if (status.getCode() == 0) hardwareStateValid_ = 1;
}

// The order of the writes is the layout of the block, and deserialize has to read in the same
// order; a field added here needs its read at the same place there.
void tSwitchState::serialize(iControlParameterBlock& block, tStatus2& status) const noexcept
{
    if (status.isFatal()) return;
    iObjectWriter& writer = block.getWriter();
    withBrokerCode(status, [&](i32& code) {
        writer.writeU32(hardwareStateValid_, code);
        if (relayState_ == nullptr)
            nQVULM100::setBrokerCode(code, kStatusInvalidArgument);
        else
            relayState_->writeExternal(writer, code);
        relayNames_.getMapRef().writeExternal(writer, code);
    });
    muxList_.serialize(block, status);
    matrix_.serialize(block, status);
    channels_.serialize(block, status);
    directConnections_.serialize(block, status);
    withBrokerCode(status, [&](i32& code) {
        timingInfo_.writeExternal(writer, code);
        writer.writeWString(topologyName_.str(), code);
        writer.writeU32(resetBeforeScanning_, code);
        writer.writeU32(nonLatchingSwitch_, code);
        writer.writeU32(breakMode_, code);
        writer.writeI32(driveLimitOverride_, code);
        deviceGUID_.writeExternal(writer, code);
    });
}

void tSwitchState::deserialize(iControlParameterBlock& block, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // The block fills an existing relay state and does not create one, so the object must already
    // have been built with the right class.
    if (relayState_ == nullptr) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    iObjectReader& reader = block.getReader();
    withBrokerCode(status, [&](i32& code) {
        u32 valid = reader.readU32(code);
        if (code < 0) return;
        hardwareStateValid_ = valid;
        relayState_->readExternal(reader, code);
        relayNames_.getMapRef().readExternal(reader, code);
    });
    muxList_.deserialize(block, status);
    matrix_.deserialize(block, status);
    // The inputs are indexed against the matrix, so this has to wait until the matrix has been
    // read, although the mux list itself comes earlier in the block.
    muxList_.indexInputs(matrix_, status);
    channels_.deserialize(block, status);
    directConnections_.deserialize(block, status);
    withBrokerCode(status, [&](i32& code) {
        timingInfo_.readExternal(reader, code);
        // These values are read into locals and stored together once the code is known to be good.
        // A failure here leaves this group unchanged, while the members read before it have
        // already been replaced.
        tName topology;
        reader.readWString(topology, code);
        u32 resetBeforeScanning = reader.readU32(code);
        u32 nonLatching = reader.readU32(code);
        u32 breakMode = reader.readU32(code);
        i32 driveLimitOverride = reader.readI32(code);
        nQVULM100::tGUID guid;
        guid.readExternal(reader, code);
        if (code < 0) return;
        topologyName_ = std::move(topology);
        resetBeforeScanning_ = resetBeforeScanning;
        nonLatchingSwitch_ = nonLatching;
        breakMode_ = breakMode;
        driveLimitOverride_ = driveLimitOverride;
        // A device that already has a GUID keeps it; the one from the block fills in only when
        // there is none.
        if (deviceGUID_.isNull() && !guid.isNull()) deviceGUID_ = guid;
    });
    // The check needs both the channels and the matrix, so it runs after the last read. It reports
    // a bad block but does not restore the former contents.
    checkChannelsAreIndexed(status);
}

// The block comes from user mode: a channel that the matrix cannot index would make every later
// matrix query about it answer for no channel at all.
void tSwitchState::checkChannelsAreIndexed(tStatus2& status) const noexcept
{
    if (status.isFatal()) return;
    for (auto& entry : channels_.getMapRef(status).map()) {
        if (matrix_.indexOf(entry.name().str()) < 0) {
            setError(status, kStatusInvalidArgument);
            return;
        }
    }
}

}  // namespace nQVKOR100
