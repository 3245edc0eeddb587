// Reads a relay bank's state word back from the module, and decodes or encodes one relay's state in
// such a word. The read-back registry owns it. Every operation takes the status last and does
// nothing when it already holds an error; an unknown relay name is -200202.
#pragma once

#include "lib/utils/tCaseInsensitiveBasicString.h"
#include "platform/tesk/tStatus2.h"
#include "platform/vek/memory.h"

namespace nQVKOR100 {

class tRelayNamesAndID;
// Open, closed or undetermined (connectionState/tRelayState.h).
enum tState : u32;

class iReadHWRelayState : public nQVVEK100::tKernelObject {
public:
    virtual ~iReadHWRelayState() = default;

    // The bank's state word; 0 when the status holds an error.
    virtual u32 getStateOfBank(u32 bank, nQVTESK100::tStatus2& status) noexcept = 0;
    // Undetermined when the status holds an error.
    virtual tState getStateOfRelay(
        tNameView relay, const tRelayNamesAndID& relays, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual tState getStateOfRelayFromBankState(
        tNameView relay, const tRelayNamesAndID& relays, u32 bankState, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void setStateOfRelayOnBankState(tNameView relay, const tRelayNamesAndID& relays, u32& bankState,
        tState state, nQVTESK100::tStatus2& status) noexcept = 0;
};

}  // namespace nQVKOR100
