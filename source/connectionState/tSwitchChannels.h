// A device's channel directory: for every channel how routing may use it, which source it carries,
// through which channel a route reached it, whether it shares the analog bus, and its relays.
#pragma once

#include "connectionState/tChannelNamesVector.h"
#include "connectionState/tCloneableExternalizableHashMap.h"
#include "lib/utils/tStaticObject.h"
#include "platform/fenra/iControlParameterBlock.h"
#include "platform/tesk/tStatus2.h"

namespace nQVMARL100 {

enum tSwitchChannelUsage : i32 {
    kSourceChannel = 10439,
    kUnassigned = 10440,
    kReservedForRouting = 10441,
};

}  // namespace nQVMARL100

namespace nQVKOR100 {

class tConnectionStateMatrix;
class tRelayNamesAndID;

class tSwitchChannelData final
    : public nQVULM100::tBrokerClass<tSwitchChannelData, nQVULM100::iCloneableExternalizable> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tSwitchChannelData";

    tSwitchChannelData() noexcept = default;
    tSwitchChannelData(const tSwitchChannelData& other) noexcept;
    tSwitchChannelData& operator=(const tSwitchChannelData& other) noexcept;
    bool failed() const noexcept;

    // kUnassigned when the status holds an error.
    i32 getUsage(nQVTESK100::tStatus2& status) const noexcept;
    void setUsage(
        tNameView name, const tConnectionStateMatrix& matrix, i32 newUsage, nQVTESK100::tStatus2& status) noexcept;
    void setAnalogBusSharing(
        tNameView name, const tConnectionStateMatrix& matrix, u32 value, nQVTESK100::tStatus2& status) noexcept;
    // The lines of the channel's relays in order, repeats included.
    void getAnalogBusLines(
        const tRelayNamesAndID& relays, nQVVEK100::tVector<u32>& lines, nQVTESK100::tStatus2& status) const noexcept;

    nQVULM100::iCloneable* clone(i32& status) const noexcept override;
    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept override;
    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept override;

    i32 usage = nQVMARL100::kUnassigned;
    tName source;  // the source channel whose signal this channel carries
    tName routedFrom;  // for a routing channel on a route, the channel before it
    u32 sharingCapable = 0;
    u32 analogBusSharing = 0;
    tChannelNamesVector relayNames;
    u32 furtherValue = 0;  // carried with the channel in the configuration, never interpreted
};

class tSwitchChannelDataMap final : public tCloneableExternalizableHashMap<tSwitchChannelDataMap, tSwitchChannelData> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tSwitchChannelDataMap";
};

class tSwitchChannels : public nQVVEK100::tKernelObject {
public:
    virtual ~tSwitchChannels() = default;

    // The shared default record, and -200181 for a name that is not a channel.
    tSwitchChannelData& getSwitchChannelDataRef(tNameView name, nQVTESK100::tStatus2& status) noexcept;
    const tSwitchChannelData& getSwitchChannelDataRef(tNameView name, nQVTESK100::tStatus2& status) const noexcept;
    const tSwitchChannelDataMap& getMapRef(nQVTESK100::tStatus2&) const noexcept { return map_; }
    tSwitchChannelDataMap& getMapRef() noexcept { return map_; }

    void serialize(nQVFENRA100::iControlParameterBlock& block, nQVTESK100::tStatus2& status) const noexcept;
    void deserialize(nQVFENRA100::iControlParameterBlock& block, nQVTESK100::tStatus2& status) noexcept;

    // Every channel reachable from `channel` over direct connections through channels without a
    // source receives `source`.
    void propagateSource(tNameView channel, tNameView source, const tConnectionStateMatrix& matrix,
        nQVTESK100::tStatus2& status) noexcept;
    void clearSource(tNameView source, nQVTESK100::tStatus2& status) noexcept;
    void clearSourcesOfNonSourceChannels(nQVTESK100::tStatus2& status) noexcept;
    void clearRoutedFrom(nQVTESK100::tStatus2& status) noexcept;

private:
    tSwitchChannelDataMap map_;
};

// The shared default record that failed lookups return; built and taken down by the table of static
// objects.
const tSwitchChannelData& defaultSwitchChannelData() noexcept;
extern tStaticObject<tSwitchChannelData> gDefaultSwitchChannelData;

}  // namespace nQVKOR100
