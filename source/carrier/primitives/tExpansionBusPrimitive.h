// The carrier's end of the expansion bus, over which carriers are chained so that linked ones share
// one analog bus. It publishes the carrier's id on the bus, reads whether each of the two links is
// connected, asks the neighbours on them for their ids, and later checks that the links are as
// they were. All access goes through the carrier's base map, which it borrows; no lock.
#pragma once

#include "carrier/registerMaps/tBaseRegisterMap.h"
#include "carrier/utility/tCarrierInfo.h"

namespace nQVTESSEL100 {

class tExpansionBusPrimitive : public nQVVEK100::tKernelObject {
public:
    // Far more answers than two neighbours give: a bus that keeps answering is stuck.
    static constexpr u32 kMostAnswers = 256;

    tExpansionBusPrimitive() noexcept = default;
    virtual ~tExpansionBusPrimitive();
    tExpansionBusPrimitive(const tExpansionBusPrimitive&) = delete;
    tExpansionBusPrimitive& operator=(const tExpansionBusPrimitive&) = delete;

    // The settle delay, in milliseconds, is how long the neighbours get to answer.
    virtual void initialize(
        tBaseRegisterMap* base, u16 carrierID, u32 simulated, u32 settleDelay, tStatus2& status) noexcept;
    // Withdraws the carrier's id from the bus and stops the bus. Never fails.
    virtual void close(tStatus2& status) noexcept;
    // An output that no answer names keeps what the caller put there.
    virtual void readNeighbourIDs(u16& first, u16& second, tStatus2& status) noexcept;
    virtual u32 getFirstLink(tStatus2& status) noexcept;
    virtual u32 getSecondLink(tStatus2& status) noexcept;
    // A bus fault, or a link whose connection changed since initialize, is an error.
    void checkLinks(tStatus2& status) noexcept;

private:
    bool ready(tStatus2& status) const noexcept;
    // Leaves a link whose state is invalid as it was.
    void readLinkStates(u32& first, u32& second, tStatus2& status) noexcept;

    tBaseRegisterMap* base_ = nullptr;
    u32 simulated_ = 0;
    u32 firstLink_ = 0;
    u32 secondLink_ = 0;
    u32 settleDelay_ = 0;
    u32 initialized_ = 0;
};

}  // namespace nQVTESSEL100
