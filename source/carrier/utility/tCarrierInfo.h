// The record of one carrier: its id, its type, its expansion-bus links and neighbours, whether it is
// simulated, and the GUID of its driver. The carrier driver owns one and fills it during
// initialisation and start; the analog-bus sharing groups carriers by it. The GUID is optional and
// owned: a separately allocated tGUID that goes with the record.
#pragma once

#include "carrier/utility/tGUID.h"
#include "platform/tesk/tStatus2.h"

namespace nQVTESSEL100 {

using nQVTESK100::tStatus2;

inline constexpr u16 kNoCarrierID = 0xFFFF;

class tCarrierInfo final : public nQVULM100::tBrokerClass<tCarrierInfo, nQVULM100::iCloneableExternalizable> {
public:
    static constexpr const char* kClassName = "nQVTESSEL100::tCarrierInfo";

    tCarrierInfo() noexcept = default;
    // A copy whose GUID could not be cloned has none, and says so through failed().
    tCarrierInfo(const tCarrierInfo& other) noexcept;
    tCarrierInfo& operator=(const tCarrierInfo&) = delete;
    ~tCarrierInfo() override;
    bool failed() const noexcept { return guidLost_; }

    // Copies another carrier record, GUID included; -89000 for an object of another class.
    void assign(const nQVULM100::tObject& object, tStatus2& status) noexcept;
    // Replaces the GUID by a clone of the object, which must be a tGUID (-89000, and then no GUID).
    void setGUID(const nQVULM100::tObject& object, tStatus2& status) noexcept;
    // Null when the record holds no GUID.
    const tGUID* getGUID() const noexcept { return guid_; }

    bool operator==(const tCarrierInfo& other) const noexcept;

    nQVULM100::iCloneable* clone(i32& status) const noexcept override;
    // The GUID's presence (u32) and the GUID as a whole object, then the seven values.
    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept override;
    // A presence of 0 leaves the GUID that the record holds in place.
    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept override;

    u16 carrierID = kNoCarrierID;
    u32 carrierType = 0xFFFFFFFF;  // the carrier's product number
    u32 linkValue1 = 0;  // the expansion-bus links, 0 or 1
    u32 linkValue2 = 0;
    u16 neighbourID1 = kNoCarrierID;  // the carrier on either side of the expansion bus
    u16 neighbourID2 = kNoCarrierID;
    u32 simulated = 0;

private:
    void releaseGUID() noexcept;

    tGUID* guid_ = nullptr;
    bool guidLost_ = false;
};

}  // namespace nQVTESSEL100
