// An ordered map from u32 key to a broker record that is itself an object-broker class: created by
// name, cast by class id, cloned, and streamed as the element count (u64), then per element in
// ascending key order the key (u32) and the element's own items.
#pragma once

#include "lib/utils/cloneByCopy.h"
#include "platform/ulm/tObject.h"
#include "platform/ulm/tObjectStream.h"
#include "platform/vek/tMap.h"
#include "status/codes.h"

namespace nQVKOR100 {

template <class Self, class V>
class tExternalizableOrderedMap : public nQVULM100::tBrokerClass<Self, nQVULM100::iCloneableExternalizable> {
public:
    using tEntries = nQVVEK100::tMap<u32, V>;

    tExternalizableOrderedMap() noexcept = default;
    tExternalizableOrderedMap(const tExternalizableOrderedMap&) noexcept = default;
    tExternalizableOrderedMap& operator=(const tExternalizableOrderedMap&) noexcept = default;
    // Moves allocate nothing, so an array of maps grows and shifts without copying any element.
    tExternalizableOrderedMap(tExternalizableOrderedMap&&) noexcept = default;
    tExternalizableOrderedMap& operator=(tExternalizableOrderedMap&&) noexcept = default;

    tEntries& map() noexcept { return map_; }
    const tEntries& map() const noexcept { return map_; }
    bool failed() const noexcept { return map_.failed(); }

    nQVULM100::iCloneable* clone(i32& status) const noexcept override
    {
        return cloneByCopy(static_cast<const Self&>(*this), status);
    }

    // Writing stops after the first element that leaves an error.
    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept override
    {
        if (status < 0) return;
        writer.writeU64(map_.size(), status);
        for (const auto& entry : map_) {
            if (status < 0) return;
            writer.writeU32(entry.key, status);
            entry.value.writeExternal(writer, status);
        }
    }

    // The count is not trusted: every element takes bytes, so reading ends at the end of the data,
    // and nothing is reserved for it. One scratch element serves the whole read. The first element
    // of a key stays; later ones are dropped, and the elements read before an error stay.
    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept override
    {
        if (status < 0) return;
        u64 count = reader.readU64(status);
        if (status < 0) return;
        map_.clear();
        if (map_.failed()) return nQVULM100::setBrokerCode(status, kStatusOutOfMemory);
        V element;
        for (u64 i = 0; i < count && status >= 0; ++i) {
            u32 key = reader.readU32(status);
            element.readExternal(reader, status);
            if (status < 0) return;
            if (map_.insert(key, element) == nullptr || map_.failed())
                nQVULM100::setBrokerCode(status, kStatusOutOfMemory);
        }
    }

private:
    tEntries map_;
};

}  // namespace nQVKOR100
