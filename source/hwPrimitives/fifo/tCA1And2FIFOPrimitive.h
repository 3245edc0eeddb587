// The FIFO primitive of CA1, CA2 and CA3 modules: the scan list goes word by word into the module's
// 32768-word command FIFO, and the module's sequencer runs it, waiting for triggers, sending
// triggers and settling on its own. Loading routes the trigger lines that the list waits on and
// drives through the device-interconnect library (when the device has an endpoint) and records the
// generate lines in the trigger-line mask field; ending the scan gives both back.
//
// The words 0x2C000006 and 0x2D000006 stand for the trigger wait and output that the routing chose;
// the trigger-line routable resource configures them. The storages, the module status, the mask
// field and the endpoint belong to the driver; the registry entry owns the primitive.
#pragma once

#include "hwPrimitives/fifo/fifoWords.h"
#include "hwPrimitives/moduleStatus/tModuleStatus.h"
#include "interfaces/iFIFOPrimitive.h"
#include "platform/sarp/interconnect.h"
#include "registers/tHWStorageWithSimulation.h"
#include "registers/tRegisterField.h"
#include "registers/tTriggerLineMaskField.h"

namespace nQVKOR100 {

class tCA1And2FIFOPrimitive : public nQVULM100::tCastableClass<tCA1And2FIFOPrimitive, iFIFOPrimitive> {
public:
    static constexpr u32 kDepth = 32768;
    static constexpr u32 kBitsPerWord = 32;
    // The trigger word that must follow a short delay, and that delay.
    static constexpr u32 kPrefixedTriggerWord = 0x2C000003;
    static constexpr u32 kPrefixWord = 0x2F000001;
    // Bits of the strobe register.
    static constexpr u32 kClearStrobe = 0;
    static constexpr u32 kTriggerStrobe = 7;

    // The CA2 and CA3 drivers pass a mask field over register 61; CA1 and VOLX CA2 one without a
    // register, and an endpoint when the module sits on an interconnect bus.
    tCA1And2FIFOPrimitive(tModuleStatus& moduleStatus, tHWStorageWithSimulation* fifoData, iHWStorage* control,
        iHWStorage* fifoReset, iHWStorage* arm, tHWStorageWithSimulation* sequencerStatus,
        tHWStorageWithSimulation* strobe, tTriggerLineMaskField* mask, nQVSARP100::tInterconnectBusEndpoint* endpoint,
        tStatus2& status) noexcept;
    // Frees the list of reservations; their routes are given back by endScan.
    ~tCA1And2FIFOPrimitive() override = default;

    void prepareScanSwitchState(tSwitchState&, tStatus2&) noexcept override { }
    void loadCommands(const tCommandList& commands, u32 continuous, tStatus2& status) noexcept override;
    void start(tStatus2& status) noexcept override;
    u32 isArmed(tStatus2& status) noexcept override;
    void stop(tStatus2& status) noexcept override;
    void waitUntilIdle(u32 limit, tStatus2& status) noexcept override;
    void endScan(tStatus2& status) noexcept override;
    u32 hasHardwareFIFO(tStatus2&) noexcept override { return 1; }
    u32 isWaitingForTrigger(tStatus2& status) noexcept override;
    u32 isDone(tStatus2& status) noexcept override;
    void softwareTrigger(tStatus2& status) noexcept override;
    void getFIFOSpace(u32& wordsLoaded, u32& wordsFree, u32& bitsPerWord, tStatus2& status) noexcept override;

    // Writes one word to the FIFO; the number of words that reached it.
    virtual u32 writeCommandWord(u32 word, tStatus2& status) noexcept;

    // The words that the trigger-line routable resource configures; 0xFFFFFFFF while unset.
    void setConfiguredWaitForTriggerWord(u32 word) noexcept { waitWord_ = word; }
    void setConfiguredGenerateTriggerWord(u32 word) noexcept { generateWord_ = word; }
    u32 getConfiguredWaitForTriggerWord() const noexcept { return waitWord_; }
    u32 getConfiguredGenerateTriggerWord() const noexcept { return generateWord_; }
    u32 reservedRoutes() const noexcept { return static_cast<u32>(routes_.size()); }

protected:
    // Writes the word to the FIFO data register.
    void writeToFIFO(u32 word, tStatus2& status) noexcept;

private:
    // The word a placeholder stands for; -223104 or -223105 for one that is not configured on real
    // hardware.
    u32 translate(u32 word, tStatus2& status) const noexcept;
    void routeLines(u32 readLines, u32 writeLines, tStatus2& status) noexcept;
    void giveBackRoutes(tStatus2& status) noexcept;
    // 1 when the start bit is set, after the module check of a real sequencer.
    u32 notArmedIsAnError(tStatus2& status) noexcept;

    tHWStorageWithSimulation* fifoData_;
    tModuleStatus& moduleStatus_;
    iHWStorage* control_;
    tRegisterField startBit_;
    iHWStorage* fifoReset_;
    iHWStorage* arm_;
    tHWStorageWithSimulation* sequencerStatus_;
    tHWStorageWithSimulation* strobe_;
    tTriggerLineMaskField* mask_;
    nQVSARP100::tInterconnectBusEndpoint* endpoint_;
    u32 continuous_ = 0;
    u32 wordsLoaded_ = 0;
    u32 waitWord_ = nFIFOWords::kNotConfigured;
    u32 generateWord_ = nFIFOWords::kNotConfigured;
    nQVVEK100::tVector<nQVSARP_1_4::tRouteHandle> routes_;
};

// The CA3 form: its own class id, and no word before the short trigger.
class tCA3FIFOPrimitive final : public nQVULM100::tCastableClass<tCA3FIFOPrimitive, tCA1And2FIFOPrimitive> {
public:
    using nQVULM100::tCastChain<tCA3FIFOPrimitive, tCA1And2FIFOPrimitive>::tCastChain;
    u32 writeCommandWord(u32 word, tStatus2& status) noexcept override;
};

}  // namespace nQVKOR100
