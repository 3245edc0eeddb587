// The model of every relay of one device: whether each relay is closed, whether it is counted as
// driven, how many usage-counted closes it carries; and how many relays are open, closed and driven.
// The relay-state class fixes how a relay number splits into bank and index: 8 relays a bank for
// register-based modules, 4 for the cards of a carrier. The command objects update it while they
// encode; the switch state owns it and streams it.
#pragma once

#include "connectionState/tRelayBankState.h"
#include "lib/utils/tCaseInsensitiveBasicString.h"

namespace nQVKOR100 {

class tRelayNamesAndID;

enum tState : u32 {
    kOpen = 0,
    kClosed = 1,
    kUndetermined = 2,
};

class tRelayState : public nQVULM100::tBrokerClass<tRelayState, nQVULM100::iCloneableExternalizable> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tRelayState";
    static constexpr i32 kNoDriveLimit = -1;

    // Packs the closed bits of 32 / relaysPerBank banks into one word; only the bits of the mask
    // change.
    virtual void getClosedRelaysRegisterWord(
        u32 wordIndex, u32 mask, u32& word, nQVTESK100::tStatus2& status) const noexcept = 0;
    virtual u32 getBankOfRelay(u32 relay, nQVTESK100::tStatus2& status) const noexcept = 0;
    virtual u32 getIndexInBank(u32 relay, nQVTESK100::tStatus2& status) const noexcept = 0;
    virtual u32 getRelaysPerBank(nQVTESK100::tStatus2& status) const noexcept = 0;

    u32 getClosedRelaysOfBank(u32 bank, nQVTESK100::tStatus2& status) const noexcept;
    void setClosedRelaysOfBank(u32 bank, u32 closedBits, nQVTESK100::tStatus2& status) noexcept;
    void setRelaysOfBankWithUsageCount(u32 bank, u32 values, u32 mask, nQVTESK100::tStatus2& status) noexcept;
    void setDrivenRelaysOfBank(
        u32 bank, u32 mask, u32 values, i32 driveLimit, u32& limitExceeded, nQVTESK100::tStatus2& status) noexcept;
    // 1 when the relay's closed flag changed.
    u32 setStateOfRelayInBank(u32 bank, u32 index, tState state, u32 countUsage, nQVTESK100::tStatus2& status) noexcept;
    u32 isDriveLimitExceeded(i32 driveLimit, nQVTESK100::tStatus2& status) const noexcept;
    void clearDrivenRelays(nQVTESK100::tStatus2& status) noexcept;
    void clearDrivenRelaysOfOtherBanks(u32 bank, nQVTESK100::tStatus2& status) noexcept;
    tState getStateOfRelay(
        tNameView relay, const tRelayNamesAndID& relays, nQVTESK100::tStatus2& status) const noexcept;
    i32 getUsageCountOfRelay(
        tNameView relay, const tRelayNamesAndID& relays, nQVTESK100::tStatus2& status) const noexcept;
    void copyBankStatesTo(tRelayBankStateMap& target, nQVTESK100::tStatus2& status) const noexcept;
    void assignBankStates(const tRelayBankStateMap& source, nQVTESK100::tStatus2& status) noexcept;

    const tRelayBankStateMap& getBanks() const noexcept { return banks_; }
    u32 getOpenCount() const noexcept { return openCount_; }
    u32 getClosedCount() const noexcept { return closedCount_; }
    u32 getDrivenCount() const noexcept { return drivenCount_; }
    u32 getUsageCountingFlag() const noexcept { return usageCounting_; }

    nQVULM100::iCloneable* clone(i32& status) const noexcept override;
    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept override;
    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept override;

protected:
    tRelayState() noexcept = default;
    tRelayState(const tRelayState& other) noexcept;

private:
    // A relay's closed flag went from 0 to non-zero (closing) or back: the open and closed counts move.
    void countChange(bool closing) noexcept;

    tRelayBankStateMap banks_;
    u32 openCount_ = 0;
    u32 closedCount_ = 0;
    u32 drivenCount_ = 0;  // compared as signed
    u32 usageCounting_ = 0;
};

class tRegisterBasedRelayState final : public nQVULM100::tBrokerClass<tRegisterBasedRelayState, tRelayState> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tRegisterBasedRelayState";

    void getClosedRelaysRegisterWord(
        u32 wordIndex, u32 mask, u32& word, nQVTESK100::tStatus2& status) const noexcept override;
    u32 getBankOfRelay(u32 relay, nQVTESK100::tStatus2& status) const noexcept override;
    u32 getIndexInBank(u32 relay, nQVTESK100::tStatus2& status) const noexcept override;
    u32 getRelaysPerBank(nQVTESK100::tStatus2&) const noexcept override { return 8; }
};

class tTesselRelayState final : public nQVULM100::tBrokerClass<tTesselRelayState, tRelayState> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tTesselRelayState";

    void getClosedRelaysRegisterWord(
        u32 wordIndex, u32 mask, u32& word, nQVTESK100::tStatus2& status) const noexcept override;
    u32 getBankOfRelay(u32 relay, nQVTESK100::tStatus2& status) const noexcept override;
    u32 getIndexInBank(u32 relay, nQVTESK100::tStatus2& status) const noexcept override;
    u32 getRelaysPerBank(nQVTESK100::tStatus2&) const noexcept override { return 4; }
};

}  // namespace nQVKOR100
