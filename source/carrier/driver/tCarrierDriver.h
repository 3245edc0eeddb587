// The driver of one Tessel carrier board: six card slots, six command-FIFO threads and an expansion
// bus to neighbouring carriers. The resource framework creates it by name, initialises it with the
// driver GUID and the carrier's device, and steers it with control requests 203001 to 203025; every
// other code goes to the register marshal, which serves the carrier's maps and slot flashes by name.
//
// The carrier owns everything of its board: the bus and the Brindle window, the nineteen register
// maps (the marshal owns their adaptors), the flash accesses, slot primitives and command FIFOs with
// their pool, the expansion-bus and relay-count primitives, its power budget, its device records and
// their device-tree nodes. Start builds them and stop takes them down; the destructor stops. Device
// buses reach the carrier only through iTesselCarrierServices, found by carrier id in the analog-bus
// manager; a bus that borrows the carrier's objects registers, and the carrier closes it before it
// deletes them.
//
// The carrier's requests come from one thread at a time, but the device buses of its devices call
// its services from threads of their own. The carrier's lock guards what they share: the borrower
// list, the device records, the strobes of the base map, the relay-count primitive with the ready
// wait, and the expansion-bus check. It is held only inside one service, never while a bus is
// closed or the analog-bus manager is called, so a bus's close can wait for the bus's own requests
// without a cycle.
#pragma once

#include "carrier/primitives/tCommandFIFOPool.h"
#include "carrier/primitives/tExpansionBusPrimitive.h"
#include "carrier/primitives/tFlashAccessPrimitive.h"
#include "carrier/primitives/tPowerUsageTracker.h"
#include "carrier/primitives/tRelayCountPrimitive.h"
#include "carrier/primitives/tSlotPrimitive.h"
#include "carrier/registerMaps/tSlotRamRegisterMap.h"
#include "carrier/registerMaps/tSlotRegisterMap.h"
#include "carrier/registerMaps/tThreadRegisterMap.h"
#include "carrier/utility/tCarrierInfo.h"
#include "carrier/utility/tDeviceInfoManager.h"
#include "carrier/utility/tDeviceObjectManager.h"
#include "interfaces/iTesselCarrierServices.h"
#include "lib/registers/tPloxMarshal.h"
#include "platform/fenra/iDriver.h"
#include "platform/kernel/sync.h"

namespace nQVTESSEL100 {

using nQVFENRA100::iControlParameterBlock;

class tCarrierDriver final : public iTesselCarrierServices,
                             public nQVULM100::tBrokerClass<tCarrierDriver, nQVFENRA100::iDriver> {
public:
    static constexpr const char* kClassName = "nQVTESSEL100::tCarrierDriver";
    static constexpr i32 kNoDevice = -1;

    tCarrierDriver() noexcept = default;
    // Stops, releases the bus; errors are dropped.
    ~tCarrierDriver() override;
    tCarrierDriver(const tCarrierDriver&) = delete;
    tCarrierDriver& operator=(const tCarrierDriver&) = delete;

    // Takes a new carrier id, opens the bus and the Brindle window, reads the carrier type and the
    // simulation attribute. A carrier that holds its bus already refuses a second call (-225400).
    void initialize(const nQVULM100::tGUID& driverGUID, u32 deviceID, tStatus2& status) noexcept override;
    void control(
        u32 code, iControlParameterBlock* input, iControlParameterBlock* output, tStatus2& status) noexcept override;

    // Control 203002: builds, registers and enumerates; ends at the first failing step and undoes
    // nothing, which stop then does.
    void start(iControlParameterBlock* input, iControlParameterBlock* output, tStatus2& status) noexcept;
    // Control 203003: every step runs whatever the earlier ones did; the first error is reported.
    void stop(tStatus2& status) noexcept;
    // Control 203004: the cards off, the carrier kept.
    void deactivateCards(tStatus2& status) noexcept;

    // Controls 203005 to 203007.
    void addDevice(iControlParameterBlock* input, tStatus2& status) noexcept;
    void removeDevice(u32 deviceId, tStatus2& status) noexcept;
    void removeAllDevices(tStatus2& status) noexcept;

    // The carrier's power limit and base power from the active cards; 0 and 0xFFFFFFFF when the
    // carrier is not started.
    u32 computePowerLimit(tStatus2& status) noexcept;
    u32 computeBasePower(tStatus2& status) noexcept;

    // iTesselCarrierServices
    tDeviceInfo* getDeviceInfo(u32 deviceId, tStatus2& status) noexcept override;
    void copyDeviceInfo(u32 deviceId, tDeviceInfo& into, tStatus2& status) noexcept override;
    tCarrierInfo* getCarrierInfo() noexcept override { return &info_; }
    tCommandFIFOPrimitive* acquireCommandFIFO(tStatus2& status) noexcept override;
    void releaseCommandFIFO(tCommandFIFOPrimitive* fifo, tStatus2& status) noexcept override;
    tSlotPrimitive* getSlotPrimitive(u32 slot, tStatus2& status) noexcept override;
    void pulseSlotBit60(u32 slot, tStatus2& status) noexcept override;
    void pulseSlotBit64(u32 slot, tStatus2& status) noexcept override;
    void relayCountCommand0(tStatus2& status) noexcept override;
    void relayCountCommand1(tStatus2& status) noexcept override;
    void relayCountCommand2(tStatus2& status) noexcept override;
    void readRelayCounts(tStatus2& status) noexcept override;
    void refreshExpansionBus(tStatus2& status) noexcept override;
    u32 getPowerLimit(tStatus2& status) noexcept override;
    u32 hasUnidentifiedCard(tStatus2& status) noexcept override;
    void registerBorrower(u32 deviceId, iCarrierBorrower& bus, tStatus2& status) noexcept override;
    u32 unregisterBorrower(iCarrierBorrower& bus) noexcept override;

private:
    struct tBorrower {
        u32 deviceId;
        iCarrierBorrower* bus;
    };

    // The checks that the requests share; each sets its code only on a status without error.
    static bool requireStream(iControlParameterBlock* block, tStatus2& status) noexcept;
    bool isReady(tStatus2& status) const noexcept;
    bool cardsStarted(tStatus2& status) const noexcept;
    bool slotExists(u32 slot, tStatus2& status) const noexcept;

    void takeCarrierId(tStatus2& status) noexcept;
    void releaseBus() noexcept;

    // Start's steps.
    void programBrindleWindow(tStatus2& status) noexcept;
    void buildRegisterMaps(tStatus2& status) noexcept;
    template <class Map> Map* buildMap(u32 windowOffset, u32 instance, tStatus2& status) noexcept;
    void buildSlotMachinery(tStatus2& status) noexcept;
    void pulseAllSlots(tStatus2& status) noexcept;
    void joinAnalogBus(tStatus2& status) noexcept;
    void configureReadyWait(tStatus2& status) noexcept;
    void enumerateCards(tCardInfoMap& cards, tStatus2& status) noexcept;
    void finishStart(tStatus2& status) noexcept;
    // Stop's steps.
    void destroySlotMachinery(tStatus2& status) noexcept;
    void destroyRegisterMaps(tStatus2& status) noexcept;

    // Strobes one bit of a slot-pulse register: set in the shadow, written, cleared by the write.
    void pulseSlots(u32 registerIndex, u32 bits, tStatus2& status) noexcept;
    // Calls visit(slot, status) for each slot with an active card until it returns false.
    template <class Visit> void forEachActiveCard(Visit&& visit, tStatus2& status) noexcept
    {
        for (tSlotPrimitive* slot : slots_) {
            if (status.isFatal()) return;
            if (slot->isActive(status) != 0 && !visit(*slot, status)) return;
        }
    }
    void updatePowerBudget(tStatus2& status) noexcept;
    void setUpSimulatedCard(const tCardInfo& card, tStatus2& status) noexcept;
    void clearSimulatedCard(u32 slot, tStatus2& status) noexcept;
    void undoSimulatedCard(u32 slot, tStatus2& status) noexcept;
    void checkNewDevice(const tDeviceInfo& device, tStatus2& status) noexcept;
    // Closes the buses that borrow from the device, or from every device for kNoDeviceId; each
    // close waits for the requests inside its bus to leave.
    void closeBorrowers(u32 deviceId, tStatus2& status) noexcept;
    void giveBackLines(const nQVULM100::tGUID& owner, tStatus2& status) noexcept;

    // Holds the carrier's lock from construction to destruction.
    class tLocked {
    public:
        explicit tLocked(tCarrierDriver& carrier) noexcept : lock_(carrier.lock_) { lock_.acquire(); }
        ~tLocked() { lock_.release(); }
        tLocked(const tLocked&) = delete;
        tLocked& operator=(const tLocked&) = delete;

    private:
        nKernel::tKernelMutex& lock_;
    };

    // The small handlers of the control requests.
    void handleRequest(
        u32 code, iControlParameterBlock* input, iControlParameterBlock* output, tStatus2& status) noexcept;
    void downloadFirmware(iControlParameterBlock* input, tStatus2& status) noexcept;
    void lineRequest(
        u32 code, iControlParameterBlock* input, iControlParameterBlock* output, tStatus2& status) noexcept;
    void listPoolCarriers(iControlParameterBlock* output, tStatus2& status) noexcept;
    void answerSimulatedOrBit(iControlParameterBlock* output, tStatus2& status) noexcept;
    void carrierPowerRequest(
        u32 code, iControlParameterBlock* input, iControlParameterBlock* output, tStatus2& status) noexcept;
    void slotRequest(
        u32 code, iControlParameterBlock* input, iControlParameterBlock* output, tStatus2& status) noexcept;

    using tReadyTimer = nQVKOR100::tTimeoutTimer<nQVKOR100::tEfficientTimebase>;

    i32 deviceId_ = kNoDevice;
    nQVVEK100::iDevice* device_ = nullptr;
    tPloxMarshal marshal_;
    iBus* bus_ = nullptr;
    u32 brindleWindow_ = 0;
    iSync* flashLock_ = nullptr;
    u32 cardsEnumerated_ = 0;
    iSync* slotLock_ = nullptr;
    tCarrierInfo info_;
    const tCapabilities* capabilities_ = nullptr;
    tFlashCommandTable flashCommands_ = kCarrierFlashCommands;
    tBaseRegisterMap* baseMap_ = nullptr;
    nQVVEK100::tVector<tThreadRegisterMap*> threadMaps_;
    nQVVEK100::tVector<tSlotRegisterMap*> slotMaps_;
    nQVVEK100::tVector<tSlotRamRegisterMap*> ramMaps_;
    nQVVEK100::tVector<tSlotPrimitive*> slots_;
    nQVVEK100::tVector<tFlashAccessPrimitive*> flashes_;
    nQVVEK100::tVector<tCommandFIFOPrimitive*> fifos_;
    tCommandFIFOPool fifoPool_;
    tExpansionBusPrimitive expansionBus_;
    u32 slotOperationTimeout_ = 0;
    tRelayCountPrimitive relayCount_;
    tPowerUsageTracker power_;
    tDeviceInfoManager devices_;
    tDeviceObjectManager deviceNodes_;
    nQVKOR100::tHardwareFieldWait<tBaseRegisterMap, tReadyTimer> readyWait_;
    nQVVEK100::tVector<tBorrower> borrowers_;
    u32 refusingBorrowers_ = 0;  // from a stop's close of the buses until the next start
    nKernel::tKernelMutex lock_;
};

}  // namespace nQVTESSEL100
