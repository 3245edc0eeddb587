// The routing topographies: for each of the eight kinds of module that the routing library routes
// triggers through, the topography class that the library creates by name, the module's component
// configuration, and the two calls by which a driver adds its module to the library's pool of
// routing pools and removes it again.
//
// The descriptions are the routing generator's compressed data, opened by the library's
// decompressor; the driver only counts their users. Every instance of a topography class shares the
// class's one decompressed topography, counted under the class's lock; the components of a kind are
// counted under a lock of their own, and the two locks are never held together. A failed
// decompression counts nobody, and a release with nobody counted does nothing.
//
// The locks are opened by the static initialisers at load and closed at unload, where whatever is
// still decompressed is cleaned up.
#pragma once

#include "platform/garn/routing.h"
#include "status/tStatus.h"

#include <array>

namespace nQVKOR100 {

using nQVULM100::tGUID;

enum class tTopographyKind : u32 {
    kVOLXCA1,
    kVOLXCA2,
    kPXICA2,
    kVOLXCA2NoFrontTrigger,
    kPXICA2NoFrontTrigger,
    kVOLXA2,
    kPXIA1,
    kPXIA1NoFrontTrigger,
};
inline constexpr u32 kTopographyKinds = 8;

// The generator's blocks are not part of this source: each row carries placeholders of the sizes
// the generator gives them.
template <u32 Bytes> inline constexpr std::array<u8, Bytes> kPlaceholderBlock{};
template <u32 Words> inline constexpr std::array<u32, Words> kPlaceholderTable{};

struct tCompressedData {
    u32 firstSize;
    const u8* block;
    u32 byteCount;
    const u32* table;
    u32 tableWords;
};

template <u32 FirstSize, u32 Bytes, u32 Words>
inline constexpr tCompressedData kPlaceholderData{
    FirstSize, kPlaceholderBlock<Bytes>.data(), Bytes, kPlaceholderTable<Words>.data(), Words};

struct tTopographyRow {
    const char* className;  // registered, and the node's topography class name
    u32 vertices;
    u32 routableCount;
    tCompressedData topography;
    tCompressedData components;
};

inline constexpr tTopographyRow kTopographies[kTopographyKinds] = {
    {"nVOLXCA1::tTopography", 20, 21, kPlaceholderData<2610, 803, 5>, kPlaceholderData<1900, 497, 68>},
    {"nVOLXCA2::tTopography", 21, 22, kPlaceholderData<2847, 867, 5>, kPlaceholderData<2120, 554, 79>},
    {"nPXICA2::tTopography", 19, 21, kPlaceholderData<2513, 768, 5>, kPlaceholderData<1853, 487, 66>},
    {"nVOLXCA2NOFRONTTRIG::tTopography", 19, 21, kPlaceholderData<2480, 752, 5>, kPlaceholderData<1648, 427, 56>},
    {"nPXICA2NOFRONTTRIG::tTopography", 17, 19, kPlaceholderData<2109, 674, 5>, kPlaceholderData<1350, 346, 41>},
    {"nVOLXA2::tTopography", 13, 8, kPlaceholderData<1214, 443, 5>, kPlaceholderData<505, 147, 12>},
    {"nPXIA1::tTopography", 18, 12, kPlaceholderData<2197, 630, 5>, kPlaceholderData<1643, 425, 65>},
    {"nPXIA1NOFRONTTRIG::tTopography", 16, 10, kPlaceholderData<1779, 557, 5>, kPlaceholderData<1114, 297, 40>},
};

// The generator version 1.0.0a18 that every node and decompression names.
inline constexpr u32 kRoutingGeneratorVersion = 0x01004012;

constexpr const tTopographyRow& topographyRow(tTopographyKind kind) noexcept
{
    return kTopographies[static_cast<u32>(kind)];
}

// What every instance of a topography class does with the class's shared state.
nQVGARN210::tTopographyInformation* sharedTopography(tTopographyKind kind) noexcept;
void acquireSharedTopography(tTopographyKind kind, i32& status) noexcept;
void releaseSharedTopography(tTopographyKind kind, i32& status) noexcept;

template <tTopographyKind Kind>
class tRoutingTopography final
    : public nQVULM100::tBrokerClass<tRoutingTopography<Kind>, nQVGARN230::iReferenceCountingTopography,
          nQVULM100::iCloneable, nQVULM100::iExternalizable> {
public:
    static constexpr const char* kClassName = topographyRow(Kind).className;

    nQVGARN210::tTopographyInformation* getTopography() noexcept override { return sharedTopography(Kind); }
    void acquireTopography(i32& status) noexcept override { acquireSharedTopography(Kind, status); }
    void releaseTopography(i32& status) noexcept override { releaseSharedTopography(Kind, status); }

    // A copy shares the class's state like any other instance.
    nQVULM100::iCloneable* clone(i32& status) const noexcept override
    {
        return nQVULM100::brokerCast<nQVULM100::iCloneable>(nQVULM100::createInstanceOf<tRoutingTopography>(status));
    }
    void writeExternal(nQVULM100::iObjectWriter&, i32&) const noexcept override { }
    void readExternal(nQVULM100::iObjectReader&, i32&) noexcept override { }
};

// The node of the module, added to the pool under the driver GUID with the components of the kind
// acquired; null when anything failed, and then nothing stays in the pool or counted. The value
// before the status is not used.
nQVGARN210::tRoutingDeviceNode* addRoutingDevice(tTopographyKind kind, nQVVEK100::iDevice* device,
    const tGUID& driverGUID, nQVGARN210::iRoutableResource* resource, u32 unused, tStatus2& status) noexcept;
// Takes the GUID's node out of the pool, destroys it and releases its components; nothing when the
// pool knows no node of the GUID.
void removeRoutingDevice(tTopographyKind kind, const tGUID& driverGUID, tStatus2& status) noexcept;

void acquireRoutingComponents(tTopographyKind kind, tStatus2& status) noexcept;
void releaseRoutingComponents(tTopographyKind kind, tStatus2& status) noexcept;
// The decompressed components of the kind; null while nobody has acquired them.
nQVGARN210::tComponentConfigurationNode* routingComponents(tTopographyKind kind) noexcept;

// The topographies' step of the static-initialiser table: opens the sixteen locks, and at unload
// closes them and cleans up whatever is still decompressed.
struct tRoutingTopographiesStep {
    static void build() noexcept;
    static void destroy() noexcept;
};

}  // namespace nQVKOR100

namespace nVOLXCA1 {
using tTopography = nQVKOR100::tRoutingTopography<nQVKOR100::tTopographyKind::kVOLXCA1>;
}
namespace nVOLXCA2 {
using tTopography = nQVKOR100::tRoutingTopography<nQVKOR100::tTopographyKind::kVOLXCA2>;
}
namespace nPXICA2 {
using tTopography = nQVKOR100::tRoutingTopography<nQVKOR100::tTopographyKind::kPXICA2>;
}
namespace nVOLXCA2NOFRONTTRIG {
using tTopography = nQVKOR100::tRoutingTopography<nQVKOR100::tTopographyKind::kVOLXCA2NoFrontTrigger>;
}
namespace nPXICA2NOFRONTTRIG {
using tTopography = nQVKOR100::tRoutingTopography<nQVKOR100::tTopographyKind::kPXICA2NoFrontTrigger>;
}
namespace nVOLXA2 {
using tTopography = nQVKOR100::tRoutingTopography<nQVKOR100::tTopographyKind::kVOLXA2>;
}
namespace nPXIA1 {
using tTopography = nQVKOR100::tRoutingTopography<nQVKOR100::tTopographyKind::kPXIA1>;
}
namespace nPXIA1NOFRONTTRIG {
using tTopography = nQVKOR100::tRoutingTopography<nQVKOR100::tTopographyKind::kPXIA1NoFrontTrigger>;
}
