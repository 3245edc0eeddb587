// The paths through a MUX common channel that were disconnected while all their hops had only lazy
// relay lists: their relays stayed as they were, so the next connect through the common channel
// has to know of them. A connect along a path forgets those of its first MUX common channel.
#include "connectionState/tSwitchState.h"
#include "switchDriver/tDriver.h"

namespace nQVKOR100 {

void tDriver::recordLazyMUXPaths(
    const tTerminalActions& actions, tSwitchState& state, tLazyMUXPaths& paths, tStatus2& status) noexcept
{
    const tMUXList& muxList = state.getMUXListRef(status);
    if (muxList.getMapRef().empty()) return;  // no common channel, no path through one
    const tConnectionStateMatrix& matrix = state.getConnectionStateMatrixRef(status);
    const tRelayActionsForDirectConnection& directConnections = state.getRelayActionsForDirectConnectionRef(status);
    for (u64 a = 0; a < actions.size() && status.isNotFatal(); ++a) {
        const tRoute& path = actions[a].path;
        if (actions[a].type == tAction::kConnectPath) {
            for (const tName& channel : path) {
                if (muxList.isMUXCommonChannel(channel.str(), status) == 0) continue;
                i64 key = matrix.indexOf(channel.str());
                if (key >= 0) paths.erase(static_cast<u32>(key));
                break;
            }
        } else if (actions[a].type == tAction::kDisconnectPath) {
            tIndexPath indices;
            if (!indices.indices.reserve(path.size())) {
                setOutOfMemory(status);
                return;
            }
            i64 key = -1;
            bool lazy = true;
            for (u64 i = 0; i < path.size() && lazy && status.isNotFatal(); ++i) {
                tNameView channel = path[i].str();
                if (i > 0 && directConnections.hasOnlyLazyRelayLists(path[i - 1].str(), channel, status) == 0) {
                    lazy = false;
                    break;
                }
                i64 index = matrix.indexOf(channel);
                if (index < 0) {
                    lazy = false;
                    break;
                }
                indices.indices.pushBack(static_cast<u32>(index));
                if (key < 0 && muxList.isMUXCommonChannel(channel, status) != 0) key = index;
            }
            if (!lazy || status.isFatal() || path.size() < 2 || key < 0) continue;
            nQVVEK100::tSet<tIndexPath>* recorded = paths.insert(static_cast<u32>(key), {});
            if (recorded == nullptr || !recorded->insert(indices) || recorded->failed()) setOutOfMemory(status);
        }
    }
}

void tDriver::getLazyMUXPaths(tU32VectorList& list, tStatus2& status) const noexcept
{
    list.clear();
    for (const auto& entry : lazyMUXPaths) {
        for (const tIndexPath& path : entry.value) {
            if (status.isFatal()) return;
            list.pushBack(path.indices);
            failedToGrow(list, status);
        }
    }
}

}  // namespace nQVKOR100
