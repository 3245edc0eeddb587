// The routing library's pool of routing pools: one routing device node for each module, under its
// driver GUID, which says which topography describes the module's trigger routing, how many
// vertices it has, its routable resources and its component configuration. Topographies are broker
// classes that the library creates by name; their descriptions and the component descriptions come
// compressed and are opened by the library's decompressor, which answers opaque records.
//
// The pool keeps a node from addDevice until removeDevice hands it back; the caller then destroys
// it. Test controls are in routingControl.h.
#pragma once

#include "platform/garn/routableResource.h"
#include "platform/ulm/tGUID.h"
#include "platform/ulm/tObject.h"
#include "platform/vek/deviceTree.h"
#include "platform/vek/version.h"

namespace nQVGARN210 {

// Codes of the library.
inline constexpr i32 kStatusDeviceKnown = -52010;  // the pool has a node under that GUID already
inline constexpr i32 kStatusNodeIncomplete = -52011;  // a node without a topography or a routable
inline constexpr i32 kStatusBadCompressedData = -52012;  // a compressed block that cannot be opened

// What the decompressor makes of a topography or a component block; the library's own.
class tTopographyInformation;
class tComponentConfigurationNode;

class iTopography : public virtual nQVULM100::tObject {
public:
    static nQVULM100::tClassID classID() noexcept { return &___classID; }
    static void* ___ORRINCast(iTopography* object, nQVULM100::tClassID id) noexcept
    {
        return id == classID() ? object : nQVULM100::tObject::___ORRINCast(object, id);
    }
    // The decompressed topography; null while nobody has acquired it.
    virtual tTopographyInformation* getTopography() noexcept = 0;

private:
    static inline char ___classID = 0;
};

// A module as the library routes it.
class tRoutingDeviceNode : public nQVVEK100::tKernelObject {
public:
    explicit tRoutingDeviceNode(nQVTESK100::tStatus2& status) noexcept;
    ~tRoutingDeviceNode();
    tRoutingDeviceNode(const tRoutingDeviceNode&) = delete;
    tRoutingDeviceNode& operator=(const tRoutingDeviceNode&) = delete;

    void setGeneratorVersion(nQVVEK100::tSSVersion version, nQVTESK100::tStatus2& status) noexcept;
    // The name is the topography's registered class name; it must outlive the node.
    void setTopographyClassName(const char* name, nQVTESK100::tStatus2& status) noexcept;
    void setSARPDevice(nQVVEK100::iDevice* device, nQVTESK100::tStatus2& status) noexcept;
    void setVerticesCount(u32 count, nQVTESK100::tStatus2& status) noexcept;
    void setTerminalSetsMask(u32 mask, nQVTESK100::tStatus2& status) noexcept;
    // The resource at its index, with the components it is described by and the count of its
    // routables; the node neither owns the resource nor the components.
    void addRoutable2(u32 index, iRoutableResource* resource, tComponentConfigurationNode* components,
        u32 routableCount, u32 reserved1, u32 reserved2, nQVTESK100::tStatus2& status) noexcept;

    nQVVEK100::tSSVersion generatorVersion() const noexcept { return version_; }
    const char* topographyClassName() const noexcept { return className_; }
    nQVVEK100::iDevice* device() const noexcept { return device_; }
    u32 verticesCount() const noexcept { return vertices_; }
    u32 terminalSetsMask() const noexcept { return mask_; }
    iRoutableResource* routable() const noexcept { return routable_; }
    tComponentConfigurationNode* components() const noexcept { return components_; }
    u32 routableCount() const noexcept { return routableCount_; }

private:
    nQVVEK100::tSSVersion version_{};
    const char* className_ = nullptr;
    nQVVEK100::iDevice* device_ = nullptr;
    u32 vertices_ = 0;
    u32 mask_ = 0;
    iRoutableResource* routable_ = nullptr;
    tComponentConfigurationNode* components_ = nullptr;
    u32 routableCount_ = 0;
};

class tPoolOfRoutingPools {
public:
    // The pool keeps the node; -52010 for a GUID it knows, -52011 for a node without a topography
    // class name or a routable.
    static void addDevice(
        const nQVULM100::tGUID& guid, tRoutingDeviceNode* node, nQVTESK100::tStatus2& status) noexcept;
    // The node of the GUID, handed back to the caller; null when the pool knows none.
    static tRoutingDeviceNode* removeDevice(const nQVULM100::tGUID& guid, nQVTESK100::tStatus2& status) noexcept;
    // Reserves the routing resources of the GUID's node for its owner; nothing when there is none.
    static void reserveAll(const nQVULM100::tGUID& guid, nQVTESK100::tStatus2& status) noexcept;
};

}  // namespace nQVGARN210

namespace nQVGARN230 {

// A topography whose decompressed description is shared and counted: each user acquires it and
// releases it again. Plain 32-bit status codes, as the broker's.
class iReferenceCountingTopography : public nQVGARN210::iTopography {
public:
    static nQVULM100::tClassID classID() noexcept { return &___classID; }
    static void* ___ORRINCast(iReferenceCountingTopography* object, nQVULM100::tClassID id) noexcept
    {
        return id == classID() ? object : nQVGARN210::iTopography::___ORRINCast(object, id);
    }
    virtual void acquireTopography(i32& status) noexcept = 0;
    virtual void releaseTopography(i32& status) noexcept = 0;

private:
    static inline char ___classID = 0;
};

// Opens the generator's compressed blocks. The context is the decompressor's and is handed back to
// its cleanup, which frees the record and nulls the pointer.
class tDecompressor {
public:
    static nQVGARN210::tTopographyInformation* decompressTopography(u32 generatorVersion, u32 firstSize,
        const u8* block, u32 byteCount, const u32* table, u32 tableWords, const char* const* terminalSets,
        void** context, i32& status) noexcept;
    static void cleanupTopographyDecompression(
        nQVGARN210::tTopographyInformation** topography, void** context, i32& status) noexcept;
    static nQVGARN210::tComponentConfigurationNode* decompressComponents(u32 generatorVersion, u32 firstSize,
        const u8* block, u32 byteCount, const u32* table, u32 tableWords, void** context,
        nQVTESK100::tStatus2& status) noexcept;
    static void cleanupComponentDecompression(
        nQVGARN210::tComponentConfigurationNode** components, void** context, nQVTESK100::tStatus2& status) noexcept;
};

}  // namespace nQVGARN230
