// A CA2 relay module as the hardware sees its command words, written from the word format alone:
// it shares no encoder with the driver, so a wrong word shows as a wrong relay. It keeps the contact
// of every relay and, for latching relays, which coils are energised.
//
// Bank words carry a bank in bits 16 to 22 and two bits per relay in bits 0 to 15. A non-latching
// relay follows its coil: 1 energises it (closed), 0 releases it (open). A latching relay has a set
// and a reset coil: 1 pulses the set coil (closed), 2 the reset coil (open), and its contact stays
// when the coils are released. 3 leaves a relay alone, and so does any code the relay kind does not
// know. Release-all de-energises every coil, reset-all opens every latching relay, power-down drops
// the latch coils; delays, holds, triggers and template words move no relay.
#pragma once

#include "platform/qvTypes.h"

#include <map>
#include <stdexcept>
#include <vector>

namespace nQVHost {

// Thrown for a word that no CA2 module takes.
class tUnknownWord : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class tCA2RelayModule {
public:
    explicit tCA2RelayModule(bool latching) : latching_(latching) { }

    void setContact(u32 relay, bool closed) { contacts_[relay] = closed; }
    void play(u32 word);
    void play(const std::vector<u32>& words)
    {
        for (u32 word : words) play(word);
    }

    bool isClosed(u32 relay) const;
    // Every relay that a word or the hardware side has touched, with its contact.
    const std::map<u32, bool>& contacts() const { return contacts_; }
    // Latching coils energised since the last release-all or power-down.
    u32 energisedCoils() const { return static_cast<u32>(energised_.size()); }

private:
    void playBankWord(u32 word);

    bool latching_;
    std::map<u32, bool> contacts_;
    std::map<u32, bool> energised_;  // relay to set coil (true) or reset coil (false)
};

}  // namespace nQVHost
