/*
 * Decodes command words into the state of contacts and coils. play() sorts a word by its kind and
 * leaves bank words to playBankWord(), which handles eight relays at once. A word that is refused
 * throws before any state changes, so a caller can catch the exception and go on.
 */
#include "host/models/tCA2RelayModule.h"

#include <string>

namespace nQVHost {

namespace {

// The word's kind: bits 24 to 29.
enum : u32 {
    kBankWord = 0x00,
    kTemplate = 0x2A,
    kTriggerWait = 0x2C,
    kTriggerOutput = 0x2D,
    kDelay = 0x2F,
    kHold = 0x3C,
    kReleaseAll = 0x3D,
    kResetAll = 0x3E,
    kPowerDown = 0x3F,
};

}  // namespace

void tCA2RelayModule::play(u32 word)
{
    if ((word >> 30) != 0) throw tUnknownWord("bits 30 and 31 set: " + std::to_string(word));
    switch ((word >> 24) & 0x3F) {
    case kBankWord: playBankWord(word); break;
    case kReleaseAll:
        energised_.clear();
        if (!latching_)
            for (auto& contact : contacts_) contact.second = false;
        break;
    case kResetAll:
        if (latching_)
            for (auto& contact : contacts_) contact.second = false;
        break;
    case kPowerDown: energised_.clear(); break;
    case kTemplate:
    case kTriggerWait:
    case kTriggerOutput:
    case kDelay:
    case kHold: break;
    default: throw tUnknownWord("unknown kind: " + std::to_string(word));
    }
}

void tCA2RelayModule::playBankWord(u32 word)
{
    if ((word >> 23 & 1) != 0) throw tUnknownWord("bit 23 set in a bank word: " + std::to_string(word));
    u32 bank = (word >> 16) & 0x7F;
    for (u32 relay = 0; relay < 8; ++relay) {
        // Word 0x00020006 names bank 2 with code 2 for relay 16 and code 1 for relay 17. A
        // latching module opens 16, closes 17 and leaves 18 to 23 alone; a non-latching one
        // ignores the code for 16, closes 17 and opens 18 to 23.
        u32 number = bank * 8 + relay;
        switch ((word >> (2 * relay)) & 3) {
        case 1:
            contacts_[number] = true;
            if (latching_) energised_[number] = true;
            break;
        case 2:
            if (!latching_) break;
            contacts_[number] = false;
            energised_[number] = false;
            break;
        case 0:
            if (!latching_) contacts_[number] = false;
            break;
        default: break;
        }
    }
}

bool tCA2RelayModule::isClosed(u32 relay) const
{
    // A relay that nothing has touched has no entry and counts as open.
    auto found = contacts_.find(relay);
    return found != contacts_.end() && found->second;
}

}  // namespace nQVHost
