// A device's relay directory: for every relay its name, its number on the module and the analog-bus
// lines it occupies when closed. Filled only by reading the configuration stream.
#pragma once

#include "connectionState/tCloneableExternalizableHashMap.h"
#include "lib/utils/tStaticObject.h"
#include "platform/tesk/tStatus2.h"
#include "platform/vek/tVector.h"

namespace nQVKOR100 {

class tAnalogBusLines final : public nQVULM100::tBrokerClass<tAnalogBusLines, nQVULM100::iCloneableExternalizable> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tAnalogBusLines";

    tAnalogBusLines() noexcept = default;
    tAnalogBusLines(const tAnalogBusLines& other) noexcept;
    tAnalogBusLines& operator=(const tAnalogBusLines& other) noexcept;

    nQVVEK100::tVector<u32>& lines() noexcept { return lines_; }
    const nQVVEK100::tVector<u32>& lines() const noexcept { return lines_; }
    bool failed() const noexcept { return lines_.failed(); }

    nQVULM100::iCloneable* clone(i32& status) const noexcept override;
    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept override;
    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept override;

private:
    nQVVEK100::tVector<u32> lines_;
};

class tRelayInformation final : public nQVULM100::tBrokerClass<tRelayInformation, nQVULM100::iCloneableExternalizable> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tRelayInformation";
    static constexpr u32 kNoRelayNumber = 0xFFFFFFFF;

    tRelayInformation() noexcept = default;
    tRelayInformation(const tRelayInformation& other) noexcept;
    tRelayInformation& operator=(const tRelayInformation& other) noexcept;
    bool failed() const noexcept { return lines.failed(); }

    nQVULM100::iCloneable* clone(i32& status) const noexcept override;
    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept override;
    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept override;

    u32 relayNumber = kNoRelayNumber;
    tAnalogBusLines lines;
    i32 value = 0;  // carried with the relay in the configuration, never interpreted
};

class tRelayInformationMap final : public tCloneableExternalizableHashMap<tRelayInformationMap, tRelayInformation> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tRelayInformationMap";
};

class tRelayNamesAndID : public nQVVEK100::tKernelObject {
public:
    virtual ~tRelayNamesAndID() = default;

    // 0xFFFFFFFF, and -200202 for a name the map does not hold.
    u32 getRelayNumber(tNameView relay, nQVTESK100::tStatus2& status) const noexcept;
    // The shared default record, and -200202 for a name the map does not hold.
    const tRelayInformation& getRelayInformation(tNameView relay, nQVTESK100::tStatus2& status) const noexcept;

    tRelayInformationMap& getMapRef() noexcept { return map_; }
    const tRelayInformationMap& getMapRef() const noexcept { return map_; }

private:
    tRelayInformationMap map_;
};

// The shared default record that failed lookups return; built and taken down by the table of static
// objects.
const tRelayInformation& defaultRelayInformation() noexcept;
extern tStaticObject<tRelayInformation> gDefaultRelayInformation;

}  // namespace nQVKOR100
