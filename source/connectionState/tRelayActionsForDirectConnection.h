// For every channel pair that some relays join directly (one hop of a path), which relays make the
// connection and which move with it, as comma-separated lists, and the relay actions built from
// them, cached in the entry:
//   - relay list: closed to connect, opened to disconnect;
//   - anti-connection list: opened to connect, closed again to disconnect;
//   - lazy-open list: opened to connect, left open;
//   - lazy-close list: closed to connect, left closed.
#pragma once

#include "connectionState/tNameHashMap.h"
#include "lib/utils/tStaticObject.h"
#include "parser/tAction.h"
#include "platform/fenra/iControlParameterBlock.h"
#include "platform/tesk/tStatus2.h"

namespace nQVKOR100 {

struct tDirectConnectionRelayLists {
    tName relayList;
    tName lazyOpenList;
    tName lazyCloseList;
    tName antiConnectionList;
    tRelayActions connectActions;  // built on first request
    tRelayActions disconnectActions;  // built on first request

    bool failed() const noexcept;
};

class tRelayActionsForDirectConnection : public nQVVEK100::tKernelObject {
public:
    explicit tRelayActionsForDirectConnection(nQVTESK100::tStatus2&) noexcept { }
    virtual ~tRelayActionsForDirectConnection() = default;

    // The two names without separator, the smaller first.
    static tName makeChannelPairKey(tNameView a, tNameView b) noexcept;

    void setRelayList(tNameView a, tNameView b, tNameView list, nQVTESK100::tStatus2& status) noexcept;
    void setAntiConnectionRelayList(tNameView a, tNameView b, tNameView list, nQVTESK100::tStatus2& status) noexcept;
    void setLazyOpenRelayList(tNameView a, tNameView b, tNameView list, nQVTESK100::tStatus2& status) noexcept;
    void setLazyCloseRelayList(tNameView a, tNameView b, tNameView list, nQVTESK100::tStatus2& status) noexcept;

    // The shared empty list on failure.
    const tRelayActions& getRelayActionsForConnect(tNameView a, tNameView b, nQVTESK100::tStatus2& status) noexcept;
    const tRelayActions& getRelayActionsForDisconnect(tNameView a, tNameView b, nQVTESK100::tStatus2& status) noexcept;
    u32 hasOnlyLazyRelayLists(tNameView a, tNameView b, nQVTESK100::tStatus2& status) const noexcept;

    void serialize(nQVFENRA100::iControlParameterBlock& block, nQVTESK100::tStatus2& status) const noexcept;
    void deserialize(nQVFENRA100::iControlParameterBlock& block, nQVTESK100::tStatus2& status) noexcept;

    const tNameHashMap<tDirectConnectionRelayLists>& getMapRef() const noexcept { return map_; }

private:
    using tListField = tName tDirectConnectionRelayLists::*;

    void setList(
        tNameView a, tNameView b, tNameView list, tListField field, nQVTESK100::tStatus2& status, u32 line) noexcept;
    // The pair's entry; -223100, at the caller's site, for a pair without one.
    tDirectConnectionRelayLists* findPair(tNameView a, tNameView b, nQVTESK100::tStatus2& status,
        const char* file = __builtin_FILE(), u32 line = __builtin_LINE()) noexcept;

    tNameHashMap<tDirectConnectionRelayLists> map_;
};

// The shared empty list that the getters return on failure; built and taken down by the table of
// static objects.
const tRelayActions& emptyRelayActions() noexcept;
extern tStaticObject<tRelayActions> gEmptyRelayActions;

}  // namespace nQVKOR100
