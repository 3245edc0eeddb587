// The immediate-mode primitives of chassis modules whose words are register values.
//
// VOLXA2: a register word (kind 0 in bits 29 to 31) carries a bank in bits 26 to 28 and the bank's
// closed mask in bits 0 to 7; banks 0 to 3 go to the bytes of storage 3, bank 4 to bits 3 and 4 of
// storage 1, banks 5 and 6 to bits 2 to 4 and 9 to 11 of storage 2, bank 7 to bits 8 to 10 of
// storage 4. The words change the images only; a settle marker (kind 5) sends them to the module
// and waits. Bank 7 selects the module's signal paths: a change that closes bit 1 or opens bit 2
// must have settled before bit 2 moves again, so such a move settles first.
//
// VOLXA1 K5X: a word from 0xFFFF0000 up is the whole control register; a word below 0x10000 waits
// for the relays to settle.
#pragma once

#include "hwPrimitives/immediateMode/tImmediateModePrimitive.h"

namespace nQVKOR100 {

class tVOLXA2ImmediateModePrimitive final : public tImmediateModePrimitive {
public:
    // Storages 1 to 4 are registers 1, 6, 55 and 52; none is owned.
    tVOLXA2ImmediateModePrimitive(tModuleStatus& moduleStatus, iHWStorage& storage1, iHWStorage& storage2,
        iHWStorage& storage3, iHWStorage& storage4) noexcept
        : tImmediateModePrimitive(moduleStatus),
          storage1_(storage1),
          storage2_(storage2),
          storage3_(storage3),
          storage4_(storage4),
          hold_(&storage2, 8, 1)
    {
    }

    void setCommands(const tCommandList& commands, tStatus2& status) noexcept override;
    void setWFSCommand(const tCommandList&, tStatus2&) noexcept override { }

private:
    struct tList {
        bool pendingChange = false;  // bank 7 changed since the last settle step
        bool event = false;  // a bank-7 change that must settle before bit 2 moves
    };
    // `afterLastWord`: no register word follows, so the step's flushes send the rest of the list.
    void settleStep(tList& list, bool afterLastWord, tStatus2& status) noexcept;
    void writeBank(u32 bank, u32 value, tList& list, tStatus2& status) noexcept;

    iHWStorage& storage1_;
    iHWStorage& storage2_;
    iHWStorage& storage3_;
    iHWStorage& storage4_;
    tRegisterField hold_;
};

class tVOLXA1_K5XImmediateModePrimitive final : public tImmediateModePrimitive {
public:
    tVOLXA1_K5XImmediateModePrimitive(tModuleStatus& moduleStatus, iHWStorage& command) noexcept
        : tImmediateModePrimitive(moduleStatus), command_(command)
    {
    }

    void setCommands(const tCommandList& commands, tStatus2& status) noexcept override;
    void setWFSCommand(const tCommandList&, tStatus2&) noexcept override { }

private:
    iHWStorage& command_;
};

}  // namespace nQVKOR100
