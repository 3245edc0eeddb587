// A name map that is also an object-broker class: the relay map and the channel map. Its stream is
// the entry count (u64), then per entry in map order the name (wide string) and the record's own
// items. Reading inserts in stream order, so a map written, read and written again lists the entries
// of each chain in reverse order.
#pragma once

#include "connectionState/tNameHashMap.h"
#include "lib/utils/cloneByCopy.h"
#include "platform/ulm/tObject.h"
#include "platform/ulm/tObjectStream.h"
#include "status/codes.h"

namespace nQVKOR100 {

template <class Self, class V>
class tCloneableExternalizableHashMap : public nQVULM100::tBrokerClass<Self, nQVULM100::iCloneableExternalizable> {
public:
    tCloneableExternalizableHashMap() noexcept = default;
    tCloneableExternalizableHashMap(const tCloneableExternalizableHashMap& other) noexcept
        : nQVULM100::tObject(other),
          nQVULM100::tBrokerClass<Self, nQVULM100::iCloneableExternalizable>(other),
          map_(other.map_)
    {
    }
    tCloneableExternalizableHashMap& operator=(const tCloneableExternalizableHashMap& other) noexcept
    {
        map_ = other.map_;
        return *this;
    }

    tNameHashMap<V>& map() noexcept { return map_; }
    const tNameHashMap<V>& map() const noexcept { return map_; }
    bool failed() const noexcept { return map_.failed(); }

    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept override
    {
        if (status < 0) return;
        writer.writeU64(map_.size(), status);
        for (auto& entry : map_) {
            if (status < 0) return;
            writer.writeWString(entry.name().str(), status);
            entry.value().writeExternal(writer, status);
        }
    }

    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept override
    {
        if (status < 0) return;
        u64 count = reader.readU64(status);
        if (status < 0) return;
        map_.clear();
        if (map_.failed()) {
            nQVULM100::setBrokerCode(status, kStatusOutOfMemory);
            return;
        }
        for (u64 i = 0; i < count && status >= 0; ++i) {
            tName name;
            reader.readWString(name, status);
            V record;
            record.readExternal(reader, status);
            if (status < 0) return;
            if (map_.insert(name.str(), record) == nullptr) nQVULM100::setBrokerCode(status, kStatusOutOfMemory);
        }
    }

    nQVULM100::iCloneable* clone(i32& status) const noexcept override
    {
        return cloneByCopy(static_cast<const Self&>(*this), status);
    }

private:
    tNameHashMap<V> map_;
};

}  // namespace nQVKOR100
