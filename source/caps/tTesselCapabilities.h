// The fixed capability record of one model of Tessel card: relay times, product ids, matrix
// geometry, the power one closed relay draws, the settle time, and the gang configurations, the
// topologies that one to six cards of the model form as one device. Records live in the card
// capability cache from their first request until unload and never change there, so their users
// keep plain pointers and read them without a lock.
#pragma once

#include "platform/tesk/tStatus2.h"
#include "platform/vek/tMap.h"
#include "platform/vek/tString.h"

#include <string_view>

namespace nQVTESSEL100 {

using nQVTESK100::tStatus2;

// The device that some number of cards of one model form.
struct tGangConfiguration {
    nQVVEK100::tWString topologyCode;  // "1W4x129M"
    nQVVEK100::tWString modelName;  // "B11" for one card, "B11_3" for three
    nQVVEK100::tWString topologyName;  // "B11(3)/1-Wire 4x129 Matrix"
    nQVVEK100::tWString cardModelName;  // "B11"

    bool failed() const noexcept
    {
        return topologyCode.failed() || modelName.failed() || topologyName.failed() || cardModelName.failed();
    }
};

class tTesselCapabilities : public nQVVEK100::tKernelObject {
public:
    tTesselCapabilities() noexcept = default;
    tTesselCapabilities(const tTesselCapabilities&) noexcept = default;
    tTesselCapabilities& operator=(const tTesselCapabilities&) = delete;
    virtual ~tTesselCapabilities() = default;

    // The configuration of that many cards; null, with -223100, for a count the model lacks.
    virtual const tGangConfiguration* getConfiguration(u32 cardCount, tStatus2& status) const noexcept;
    // 1 when the model gangs, that is has more than one configuration.
    virtual u32 hasMoreThanOneConfiguration(tStatus2& status) const noexcept;

    // Enters one configuration; a count already present keeps its first. It runs whatever the status
    // holds, but the topology name, which is widened from narrow text, stays empty after an error.
    void addConfiguration(u32 cardCount, std::u16string_view topologyCode, std::u16string_view modelName,
        std::string_view topologyName, std::u16string_view cardModelName, tStatus2& status) noexcept;

    bool failed() const noexcept { return configurations.failed(); }

    // Times are in microseconds; power is in the unit of the power usage trackers.
    u32 closeTime = 0;
    u32 openTime = 0;
    u32 productID = 0;  // the key of the record in the cache
    u32 relatedProductID1 = 0;
    u32 relatedProductID2 = 0;
    u32 relayCount = 0;
    u32 rows = 0;
    u32 columns = 0;
    u32 spare1 = 0;
    u32 wires = 0;
    u32 powerPerClosedRelay = 0;  // 0 for some models: a user that divides by it treats 0 itself
    u32 settleTime = 0;
    u32 spare2 = 0;
    u32 spare3 = 0;
    u32 spare4 = 0;
    u32 spare5 = 0;
    u32 spare6 = 0;
    u32 spare7 = 0;
    u32 spare8 = 0;
    u32 spare9 = 0;
    nQVVEK100::tMap<u32, tGangConfiguration> configurations;  // by card count
};

}  // namespace nQVTESSEL100
