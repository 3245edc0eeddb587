// The abstract base of every switch driver: where the device framework's calls enter the driver.
// The framework creates a concrete driver by its registered class name, initialises it with the
// driver GUID and the device id, configures it (control 1004) and then sends it numbered control
// requests.
//
// A driver owns its command object. The switch state it loads and the primitives it creates belong
// to the seven registries, under the driver GUID, from the moment they are registered; every user,
// the driver's own handlers included, borrows them from there. tDriver's destructor does not touch
// the registries: each concrete driver's destructor removes its entries.
//
// The driver takes no lock: the borrowing of the switch state is the only exclusion between the
// users of one device, so its requests must reach it one at a time.
#pragma once

#include "connectionState/tConnectionStateMatrix.h"
#include "connectionState/tRelayBankState.h"
#include "interfaces/iAnalogBusReservation.h"
#include "interfaces/iCommand.h"
#include "interfaces/tTimingInfo.h"
#include "platform/fenra/iDriver.h"
#include "platform/vek/deviceTree.h"
#include "platform/vek/tMap.h"
#include "status/raisers.h"
#include "switchDriver/tBorrowed.h"
#include "switchDriver/tPrimitiveSet.h"

namespace nQVKOR100 {

using nQVFENRA100::iControlParameterBlock;

// The matrix indices of a path's channels; paths are ordered lexicographically.
struct tIndexPath {
    nQVVEK100::tVector<u32> indices;
    bool failed() const noexcept { return indices.failed(); }
    friend bool operator<(const tIndexPath& a, const tIndexPath& b) noexcept;
};

// For a MUX common channel (by its matrix index), the paths through it that were disconnected while
// every hop had only lazy relay lists, so that their relays stayed where they were.
using tLazyMUXPaths = nQVVEK100::tMap<u32, nQVVEK100::tSet<tIndexPath>>;

class tDriver : public nQVULM100::tBrokerClass<tDriver, nQVFENRA100::iDriver> {
public:
    static constexpr u32 kNoDevice = 0xFFFFFFFF;

    tDriver() noexcept = default;
    ~tDriver() override;
    tDriver(const tDriver&) = delete;
    tDriver& operator=(const tDriver&) = delete;

    // Stores the GUID and the device id, looks the device up, clears the failed-command flag.
    // Overriding drivers call it first.
    void initialize(const tGUID& guid, u32 deviceID, tStatus2& status) noexcept override = 0;
    void control(u32 code, iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept override;

    // Virtual operations, in slot order. What the concrete drivers implement.
    virtual void initializeHardware(u32 simulated, tStatus2& status) noexcept;
    virtual void releaseHardware(tStatus2& status) noexcept;
    // Fills the six primitive pointers of the set.
    virtual void createPrimitives(
        u32 simulated, tPrimitiveSet& set, u32 creationValue, const tTimingInfo& timing, tStatus2& status) noexcept = 0;
    virtual void destroyPrimitives(tStatus2& status) noexcept = 0;
    virtual u32 isSimulated(tStatus2& status) noexcept = 0;
    virtual void setImmediateExecuteTime(tStatus2& status) noexcept;
    virtual void setSimulated(u32 simulated, tStatus2& status) noexcept = 0;
    virtual void reserveRouting(tStatus2& status) noexcept;
    virtual void reserveResources(tStatus2& status) noexcept;
    virtual void releaseResources(tStatus2& status) noexcept;
    virtual void reload(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept = 0;
    virtual u32 getPwrDownLatchRelaysAfterSettling(tStatus2& status) noexcept;
    virtual void setPwrDownLatchRelaysAfterSettling(u32 value, tStatus2& status) noexcept;
    virtual void unregisterPrimitives(tStatus2& status) noexcept;
    virtual void recreatePrimitives(
        iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept = 0;
    virtual void deploy(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept = 0;
    virtual u32 isImmediateExecuteTimeEnabled(tStatus2& status) noexcept;
    virtual void configure(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    virtual void createCommand(const char* className, tStatus2& status) noexcept = 0;
    virtual void loadSwitchState(iControlParameterBlock& in, tStatus2& status) noexcept;
    virtual void afterConfigure(iControlParameterBlock* out, tStatus2& status) noexcept;
    virtual void reportDriveLimitExceeded(tStatus2& status) noexcept = 0;
    // Nothing in the driver core asks it.
    virtual u32 queryPowerFlag(tStatus2& status) noexcept = 0;
    virtual void setCloseSettlingTime(u32 time, tStatus2& status) noexcept;
    virtual iAnalogBusReservation* getAnalogBusReservation(tStatus2& status) noexcept = 0;
    virtual void readMeasuredValue(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    virtual void getInsertionLoss(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    virtual void handleUnknownControl(
        u32 code, iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;

    // Lets the module status check the module, then reports -200674: a command of the driver failed
    // before. The caller ends with an error either way.
    static void reportPreviousCommandFailure(const tGUID& driverGUID, tStatus2& status) noexcept;

    u32 isDeployed() const noexcept { return deployed; }
    u32 hasCommandFailed() const noexcept { return commandFailed; }

protected:
    using tHandler = void (tDriver::*)(iControlParameterBlock*, iControlParameterBlock*, tStatus2&);

    // How a failed borrow of the switch state is reported while the driver is not deployed.
    enum class tRefusal {
        kTaken,  // a switch state held by another user is -200176
        kAnyFailure,  // every failure to obtain it is -200176
    };

    // The switch state borrowed for a request, with the refusal rule applied.
    class tSwitchStateLoan : public tBorrowed<tSwitchState> {
    public:
        tSwitchStateLoan(tDriver& driver, tRefusal refusal, tStatus2& status) noexcept;
    };
    tSwitchStateLoan borrowSwitchState(tStatus2& status, tRefusal refusal = tRefusal::kTaken) noexcept
    {
        return tSwitchStateLoan(*this, refusal, status);
    }

    // The handler of a code of the table, or null.
    static tHandler getControlHandler(u32 code) noexcept;

    // Registers the seven objects under the driver GUID; answers the kinds that were stored
    // (tRegisteredKind bits). An object whose entry was made but not stored is deleted with the entry
    // and its pointer set to null.
    u32 registerPrimitives(tPrimitiveSet& set, tStatus2& status) noexcept;
    void teardown(tName& topologyName, tStatus2& status) noexcept;
    void reloadSwitchState(
        iControlParameterBlock* in, iControlParameterBlock* out, tNameView oldTopologyName, tStatus2& status) noexcept;
    // Writes the words of a request that the state's record already holds. A list that stopped
    // before its last word sets the failed-command flag and leaves the hardware state unknown.
    void executeImmediateCommands(const tCommandList& commands, tSwitchState& state, tStatus2& status) noexcept;
    // Runs the previous-failure check; false when the request must stop.
    bool passesPreviousFailureCheck(tStatus2& status) noexcept;
    void resetWhenDirty(tSwitchState& state, tStatus2& status) noexcept;
    // The driver's analog-bus reservation; a driver that gives none is -223100.
    iAnalogBusReservation* requireReservation(tStatus2& status) noexcept;
    // Deletes the command object through its class.
    void deleteCommand() noexcept;

    // Requests of the driver core (switchingRequests.cpp, queryRequests.cpp).
    void acceptQuietly(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void serializeSwitchState(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void executeTerminalActions(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void executeRelayActions(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void executeSettled(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void executeAndTestSettled(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void findPath(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void resetSwitch(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void getTopologyName(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void getTopologyAndPaths(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void getRelayStates(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void getRelayCounts(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void setSimulationMode(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void getSimulated(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void setChannelUsage(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void getPwrDownLatchRelaysAfterSettlingHandler(
        iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void setPwrDownLatchRelaysAfterSettlingHandler(
        iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void relayCountOperation(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void getRelayDriveLimitOverride(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void setRelayDriveLimitOverride(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void setAnalogBusSharing(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void getAnalogBusSharing(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void getChannelUsage(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void getChannelCount(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;
    void getRelayUsageCount(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept;

    void settle(const tRelayActions& actions, tStatus2& status) noexcept;
    void recordLazyMUXPaths(
        const tTerminalActions& actions, tSwitchState& state, tLazyMUXPaths& paths, tStatus2& status) noexcept;
    void getLazyMUXPaths(tU32VectorList& list, tStatus2& status) const noexcept;

    // Members, in the order of the configuration where they come from it.
    tGUID driverGUID;
    u32 deviceID = kNoDevice;
    nQVVEK100::iDevice* device = nullptr;
    u32 digitalPortCount = 0;  // configuration value 4
    u32 simulated = 1;  // configuration value 2; simulated until configured
    u32 frontTrigger = 0;  // configuration value 5
    u32 moduleSetting6 = 0;
    u32 moduleSetting7 = 0;
    u32 configuring = 0;  // set by a concrete driver around its configure
    u32 moduleSetting8 = 0;
    u32 moduleSetting9 = 0;
    u32 deployed = 0;
    u32 immediateExecuteTimeEnabled = 0;  // configuration value 3
    tConnectionStateMatrix::tPairBytes pairBytesSnapshot;
    tConnectionStateMatrix::tPaths pathsSnapshot;
    tConnectionStateMatrix::tPathTexts pathTextsSnapshot;
    tRelayBankStateMap relayBankStates;
    iCommand* command = nullptr;
    u32 productID = 0;  // configuration value 1
    u32 primitiveCreationValue = 0;
    u32 commandFailed = 0;
    tLazyMUXPaths lazyMUXPaths;
    // 1 while the loaded switch state and primitives are registered: configure is refused then.
    u32 configured = 0;

private:
    // Takes back what a failed load made (configure.cpp).
    void discardLoad(tPrimitiveSet& set, u32 registered, bool primitivesMade, tStatus2& status) noexcept;
};

}  // namespace nQVKOR100
