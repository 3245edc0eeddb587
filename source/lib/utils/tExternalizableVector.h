// A list of values of one element type that is also an object-broker class: created by name, cast
// by class id, streamed as a u64 count and the elements, and cloned. The serialisable vectors and
// the channel-name lists are its instances.
#pragma once

#include "lib/utils/cloneByCopy.h"
#include "lib/utils/streamLimits.h"
#include "lib/utils/tCaseInsensitiveBasicString.h"
#include "platform/ulm/tObject.h"
#include "platform/ulm/tObjectStream.h"
#include "platform/vek/tString.h"
#include "platform/vek/tVector.h"
#include "status/codes.h"

#include <type_traits>

namespace nQVKOR100 {

// How one element travels through the broker's reader and writer.
template <class T> struct tElementItem {
    static constexpr u64 kMinBytes = sizeof(T);
    static void write(nQVULM100::iObjectWriter& writer, const T& value, i32& status) noexcept
    {
        writer.writeBytes(&value, sizeof value, status);
    }
    static void read(nQVULM100::iObjectReader& reader, T& value, i32& status) noexcept
    {
        reader.readBytes(&value, sizeof value, status);
    }
};
template <class T>
requires std::is_base_of_v<nQVVEK100::tWString, T>
struct tElementItem<T> {
    static constexpr u64 kMinBytes = kStringItemBytes;
    static void write(nQVULM100::iObjectWriter& writer, const T& value, i32& status) noexcept
    {
        writer.writeWString(value.str(), status);
    }
    static void read(nQVULM100::iObjectReader& reader, T& value, i32& status) noexcept
    {
        reader.readWString(value, status);
    }
};
template <> struct tElementItem<nQVVEK100::tNString> {
    static constexpr u64 kMinBytes = kStringItemBytes;
    static void write(nQVULM100::iObjectWriter& writer, const nQVVEK100::tNString& value, i32& status) noexcept
    {
        writer.writeNString(value.str(), status);
    }
    static void read(nQVULM100::iObjectReader& reader, nQVVEK100::tNString& value, i32& status) noexcept
    {
        reader.readNString(value, status);
    }
};

template <class Self, class T>
class tExternalizableVector : public nQVULM100::tBrokerClass<Self, nQVULM100::iCloneableExternalizable> {
public:
    using tElements = nQVVEK100::tVector<T>;

    tExternalizableVector() noexcept = default;
    tExternalizableVector(const tExternalizableVector& other) noexcept
        : nQVULM100::tObject(other),
          nQVULM100::tBrokerClass<Self, nQVULM100::iCloneableExternalizable>(other),
          elements_(other.elements_)
    {
    }
    tExternalizableVector& operator=(const tExternalizableVector& other) noexcept
    {
        elements_ = other.elements_;
        return *this;
    }

    tElements& elements() noexcept { return elements_; }
    const tElements& elements() const noexcept { return elements_; }
    bool failed() const noexcept { return elements_.failed(); }

    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept override
    {
        if (status < 0) return;
        writer.writeU64(elements_.size(), status);
        for (u64 i = 0; i < elements_.size() && status >= 0; ++i) tElementItem<T>::write(writer, elements_[i], status);
    }

    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept override
    {
        if (status < 0) return;
        u64 count = reader.readU64(status);
        if (status < 0) return;
        elements_.clear();
        if (!elements_.reserve(backedCount(count, reader, tElementItem<T>::kMinBytes))) {
            nQVULM100::setBrokerCode(status, kStatusOutOfMemory);
            return;
        }
        for (u64 i = 0; i < count && status >= 0; ++i) {
            T value{};
            tElementItem<T>::read(reader, value, status);
            if (status < 0) return;
            if (!elements_.pushBack(std::move(value))) nQVULM100::setBrokerCode(status, kStatusOutOfMemory);
        }
    }

    nQVULM100::iCloneable* clone(i32& status) const noexcept override
    {
        return cloneByCopy(static_cast<const Self&>(*this), status);
    }

private:
    tElements elements_;
};

}  // namespace nQVKOR100
