// The register library's switchboard: everything on a carrier that user mode may read or write by
// name through the carrier's control requests. It keeps three tables, each ordered by name:
//   - register maps behind their iRegMap adaptors, found by versioned name and owned by the marshal;
//   - memory maps (each slot's flash), found by exact name and owned by their callers;
//   - block-transfer objects, found by versioned name; the carrier has none.
// A register map, a memory map and a block object may share a name.
//
// A versioned name is a base name, "_Ver" and the version the client was built against. A client
// older than a map's oldest compatible version is refused; one newer than the map is served with a
// warning. A name without the suffix asks for the zero version.
//
// The marshal takes no lock; its carrier keeps the calls apart.
#pragma once

#include "lib/registers/Version.h"
#include "lib/registers/iBlockObject.h"
#include "lib/registers/iMemMap.h"
#include "lib/registers/iRegMap.h"
#include "lib/registers/tNamedTable.h"
#include "platform/fenra/iControlParameterBlock.h"

#include <string_view>

namespace nQVKOR100 {

using nQVFENRA100::iControlParameterBlock;

// The marshal's control requests. Their inputs and outputs are listed in tPloxMarshalRequests.cpp.
namespace nMarshalRequest {
inline constexpr u32 kInterfaceVersion = 0x122BD204;
inline constexpr u32 kFlushByName = 0x122BD205;
inline constexpr u32 kWriteRegister = 0x122BD206;
inline constexpr u32 kReadRegister = 0x122BD207;
inline constexpr u32 kWriteMemory = 0x122BD208;
inline constexpr u32 kReadMemory = 0x122BD209;
inline constexpr u32 kRegMapListLength = 0x122BD20A;
inline constexpr u32 kMemMapListLength = 0x122BD20B;
inline constexpr u32 kRegMapList = 0x122BD20C;
inline constexpr u32 kMemMapList = 0x122BD20D;
inline constexpr u32 kMemorySize = 0x122BD20E;
inline constexpr u32 kFlushRegister = 0x122BD20F;
inline constexpr u32 kRefreshRegister = 0x122BD210;
inline constexpr u32 kFlushRegMap = 0x122BD211;
inline constexpr u32 kFlushMemory = 0x122BD212;
inline constexpr u32 kFlushBlockObject = 0x122BD213;
inline constexpr u32 kBlockListLength = 0x122BD214;
inline constexpr u32 kBlockList = 0x122BD215;
inline constexpr u32 kBlockQueryOne = 0x122BD216;
inline constexpr u32 kWriteBlock = 0x122BD217;
inline constexpr u32 kReadBlock = 0x122BD218;
inline constexpr u32 kBlockQueryTwo = 0x122BD219;
inline constexpr u32 kWriteRegister64 = 0x122BD21A;
inline constexpr u32 kReadRegister64 = 0x122BD21B;
inline constexpr u32 kFlushRegister64 = 0x122BD21C;
inline constexpr u32 kRefreshRegister64 = 0x122BD21D;
inline constexpr u32 kDecodeAddress64 = 0x122BD21E;
inline constexpr u32 kFirst = kInterfaceVersion;
inline constexpr u32 kLast = kDecodeAddress64;
inline constexpr u32 kInterfaceVersionValue = 4;
}  // namespace nMarshalRequest

// Bits of a request's flags word.
namespace nMarshalFlag {
inline constexpr u32 kBufferedWrite = 1 << 0;  // set the buffered value instead of writing
inline constexpr u32 kBufferedRead = 1 << 1;  // take the buffered value instead of reading
inline constexpr u32 kForce = 1 << 2;
}  // namespace nMarshalFlag

// The name that stands for every target of a kind.
inline constexpr std::string_view kEveryTarget = "*";

class tPloxMarshal : public nQVVEK100::tKernelObject {
public:
    tPloxMarshal() noexcept = default;
    virtual ~tPloxMarshal();
    tPloxMarshal(const tPloxMarshal&) = delete;
    tPloxMarshal& operator=(const tPloxMarshal&) = delete;

    // Takes the wrapper: it is stored, or deleted when it cannot be (an error already there, a
    // version text that does not parse, a taken name, a table that cannot grow).
    void addRegMap(iRegMap* map, std::string_view name, tStatus2& status) noexcept;
    // Deletes the wrapper of that name; an absent name is no error.
    void removeRegMap(std::string_view name, tStatus2& status) noexcept;
    // The memory map stays its caller's.
    void addMemMap(iMemMap* map, std::string_view name, tStatus2& status) noexcept;
    void removeMemMap(std::string_view name, tStatus2& status) noexcept;
    // Deletes every wrapper and empties the tables, whatever the status holds; -50352 when a table
    // ever failed to grow.
    void clear(tStatus2& status) noexcept;

    // The base name before the last "_Ver" and the version after it.
    static Version splitVersionedName(std::string_view name, nQVVEK100::tNString& base, tStatus2& status) noexcept;
    iRegMap* findRegMap(std::string_view name, bool required, tStatus2& status) noexcept;
    iBlockObject* findBlockObject(std::string_view name, bool required, tStatus2& status) noexcept;
    iMemMap* findMemMap(std::string_view name, bool required, tStatus2& status) noexcept;

    // Serves the requests kFirst to kLast; `handled` is 0 for any other code, which is left alone.
    void handleControl(u32 code, u32& handled, iControlParameterBlock* input, iControlParameterBlock* output,
        tStatus2& status) noexcept;

private:
    friend class tMarshalRequest;

    struct tRegMapEntry {
        nQVVEK100::tNString name;
        iRegMap* map;
        Version current;
        Version oldest;
        bool owned;
    };
    struct tMemMapEntry {
        nQVVEK100::tNString name;
        iMemMap* map;
    };
    struct tBlockEntry {
        nQVVEK100::tNString name;
        iBlockObject* object;
        Version current;
        Version oldest;
    };

    template <class Entry>
    static Entry* findVersioned(
        tNamedTable<Entry>& table, std::string_view name, bool required, i32 absentCode, tStatus2& status) noexcept;

    tNamedTable<tRegMapEntry> regMaps_;
    tNamedTable<tMemMapEntry> memMaps_;
    tNamedTable<tBlockEntry> blockObjects_;
};

}  // namespace nQVKOR100
