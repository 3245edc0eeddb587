// The carrier's GUID record: one 16-byte identifier as an object-broker class, so that it can travel
// inside the other carrier records and be streamed to user mode, alone, in a map or in a vector.
// The null GUID (16 zero bytes) is the default; one shared null record exists from load to unload.
#pragma once

#include "lib/utils/tExternalizableOrderedMap.h"
#include "lib/utils/tExternalizableVector.h"
#include "lib/utils/tStaticObject.h"
#include "platform/ulm/tGUID.h"

#include <array>

namespace nQVTESSEL100 {

class tGUID final : public nQVULM100::tBrokerClass<tGUID, nQVULM100::iCloneableExternalizable> {
public:
    static constexpr const char* kClassName = "nQVTESSEL100::tGUID";
    static constexpr u64 kStreamBytes = 16;

    tGUID() noexcept = default;
    tGUID(const tGUID& other) noexcept;
    tGUID& operator=(const tGUID& other) noexcept;
    explicit tGUID(const std::array<u8, 16>& bytes) noexcept : guid_(bytes) { }
    explicit tGUID(const nQVULM100::tGUID& guid) noexcept : guid_(guid) { }

    const nQVULM100::tGUID& get() const noexcept { return guid_; }
    bool isNull() const noexcept { return guid_.isNull(); }
    friend bool operator==(const tGUID& a, const tGUID& b) noexcept { return a.guid_ == b.guid_; }

    nQVULM100::iCloneable* clone(i32& status) const noexcept override;
    // The broker GUID streams itself; the record adds nothing.
    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept override;
    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept override;

private:
    nQVULM100::tGUID guid_;
};

}  // namespace nQVTESSEL100

namespace nQVKOR100 {

// A GUID in a vector streams as its own items.
template <> struct tElementItem<nQVTESSEL100::tGUID> {
    static constexpr u64 kMinBytes = nQVTESSEL100::tGUID::kStreamBytes;
    static void write(nQVULM100::iObjectWriter& writer, const nQVTESSEL100::tGUID& value, i32& status) noexcept
    {
        value.writeExternal(writer, status);
    }
    static void read(nQVULM100::iObjectReader& reader, nQVTESSEL100::tGUID& value, i32& status) noexcept
    {
        value.readExternal(reader, status);
    }
};

}  // namespace nQVKOR100

namespace nQVTESSEL100 {

// GUIDs under numbers that the caller chooses; registered for the user-mode half, filled by nothing
// in the kernel.
class tGUIDMap final : public nQVKOR100::tExternalizableOrderedMap<tGUIDMap, tGUID> {
public:
    static constexpr const char* kClassName = "nQVTESSEL100::tGUIDMap";
};

// GUIDs in insertion order: the carriers that share an analog-bus pool.
class tGUIDVector final : public nQVKOR100::tExternalizableVector<tGUIDVector, tGUID> {
public:
    static constexpr const char* kClassName = "nQVTESSEL100::tGUIDVector";
};

// The shared null GUID, and its storage, which the static initialisers build and take down.
const tGUID& nullGUID() noexcept;
extern nQVKOR100::tStaticObject<tGUID> gNullGUID;

}  // namespace nQVTESSEL100
