// Action records and their streams. A caller describes what it wants as terminal actions (connect
// these channels, wait for a trigger); the path manager turns them into relay actions (open or close
// this relay, and the timing steps), which the command objects encode. Relay-state actions ask for
// and report the position and count of single relays.
//
// The stream operations take the broker's reader or writer and its plain status code, and do
// nothing once it holds an error. No value read is validated here: a name the device lacks is found
// out by whoever uses it.
#pragma once

#include "lib/utils/tCaseInsensitiveBasicString.h"
#include "platform/fenra/iControlParameterBlock.h"
#include "platform/tesk/tStatus2.h"
#include "platform/ulm/tObjectStream.h"
#include "platform/vek/memory.h"
#include "platform/vek/tVector.h"

namespace nQVKOR100 {

// An ordered list of channel names, first endpoint first; neighbours form hops.
using tRoute = nQVVEK100::tVector<tName>;

// Kernel objects, so that their deleting destructors free through the kernel allocator.
class tAction : public nQVVEK100::tKernelObject {
public:
    enum tType : u32 {
        kNoAction = 0,  // a reset record
        kSettle = 1,
        kPassThrough = 2,  // no meaning of its own; passed on like 1 and 3 to 5
        kDelay = 3,
        kGenerateTrigger = 4,
        kWaitForTrigger = 5,
        kOpenRelay = 6,
        kCloseRelay = 7,
        kConnect = 8,
        kDisconnect = 9,
        kConnectPath = 10,
        kDisconnectPath = 11,
    };
    static constexpr u32 kResetTrigger = 111;

    virtual ~tAction() = default;

    u32 type;
    u32 trigger;
    u32 time;
};

class tRelayAction : public tAction {
public:
    tName relay;  // empty for types 1 to 5

    bool failed() const noexcept { return relay.failed(); }
};

class tTerminalAction : public tAction {
public:
    // Makes this a reset record (type 0, trigger 111, time 0, no names, no path), unless the status
    // holds an error.
    void reset(i32& status) noexcept;
    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept;
    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept;

    bool failed() const noexcept;

    tName first;
    tName second;
    tRoute path;
};

class tRelayStateAction : public nQVVEK100::tKernelObject {
public:
    static constexpr u32 kOpen = 10437;
    static constexpr u32 kClosed = 10438;

    virtual ~tRelayStateAction() = default;
    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept;
    bool failed() const noexcept { return relay.failed(); }

    tName relay;
    u32 position = kOpen;
    u32 count = 0;
};

class tTerminalActions : public nQVVEK100::tVector<tTerminalAction> {
public:
    static void serialize(const tTerminalActions& list, nQVULM100::iObjectWriter& writer, i32& status) noexcept;
    static void deserialize(tTerminalActions& list, nQVULM100::iObjectReader& reader, i32& status) noexcept;
};

class tRelayActions : public nQVVEK100::tVector<tRelayAction> {
public:
    static void deserialize(tRelayActions& list, nQVULM100::iObjectReader& reader, i32& status) noexcept;
    // One relay action item, as it is embedded in other streams.
    static void writeItem(const tRelayAction& action, nQVULM100::iObjectWriter& writer, i32& status) noexcept;
    static void readItem(tRelayAction& action, nQVULM100::iObjectReader& reader, i32& status) noexcept;
};

class tRelayStateActions : public nQVVEK100::tVector<tRelayStateAction> {
public:
    static void serialize(const tRelayStateActions& list, nQVULM100::iObjectWriter& writer, i32& status) noexcept;
    static void deserialize(tRelayStateActions& list, nQVULM100::iObjectReader& reader, i32& status) noexcept;
};

using tU32VectorList = nQVVEK100::tVector<nQVVEK100::tVector<u32>>;

// Writes a list of u32 lists: the outer count, then each list's length and values.
void serializeU32VectorList(
    const tU32VectorList& lists, nQVFENRA100::iControlParameterBlock& block, nQVTESK100::tStatus2& status) noexcept;

}  // namespace nQVKOR100
