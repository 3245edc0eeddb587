// A report item holding a list of values of one intrinsic type: signed and unsigned 32-bit numbers
// and wide strings. The error raisers build them on their stack; the status keeps clones.
#pragma once

#include "platform/tesk/tStatus2.h"
#include "platform/vek/tString.h"
#include "platform/vek/tVector.h"
#include "status/tStatus.h"

namespace nQVTESK100 {

template <class T> struct tIntrinsicTypeName;
template <> struct tIntrinsicTypeName<i32> {
    static constexpr const char* kClassName = "nQVTESK100::tIntrinsicTypeReportable<long>";
};
template <> struct tIntrinsicTypeName<u32> {
    static constexpr const char* kClassName = "nQVTESK100::tIntrinsicTypeReportable<unsigned long>";
};
template <> struct tIntrinsicTypeName<nQVVEK100::tWString> {
    static constexpr const char* kClassName = "nQVTESK100::tIntrinsicTypeReportable<wstring>";
};

template <class T>
class tIntrinsicTypeReportable : public nQVULM100::tBrokerClass<tIntrinsicTypeReportable<T>, iVariantReportable> {
public:
    static constexpr const char* kClassName = tIntrinsicTypeName<T>::kClassName;
    static constexpr bool kIsText = std::is_same_v<T, nQVVEK100::tWString>;

    tIntrinsicTypeReportable() noexcept = default;

    tIntrinsicTypeReportable(const T& value, tStatus2& status) noexcept
    {
        if (!values_.pushBack(value) || values_.failed()) nQVKOR100::setError(status, nQVKOR100::kStatusOutOfMemory);
    }

    template <class U = T>
    requires kIsText tIntrinsicTypeReportable(const nQVVEK100::tVector<U>& list, tStatus2& status)
    noexcept
    {
        if (!values_.reserve(list.size())) {
            nQVKOR100::setError(status, nQVKOR100::kStatusOutOfMemory);
            return;
        }
        for (const U& value : list) {
            values_.pushBack(value);
            if (values_.failed()) {
                nQVKOR100::setError(status, nQVKOR100::kStatusOutOfMemory);
                return;
            }
        }
    }

    const nQVVEK100::tVector<T>& values() const noexcept { return values_; }

    void toString(
        const iReportableTranslator& translator, nQVVEK100::tWString& out, tStatus2& status) const noexcept override
    {
        if (status.isFatal()) return;
        if (!out.append(translator.openingText())) nQVKOR100::setError(status, nQVKOR100::kStatusOutOfMemory);
        translator.beginItem(out);
        for (u64 i = 0; i < values_.size() && status.isNotFatal(); ++i) {
            if (i != 0 && !out.append(translator.separatorText()))
                nQVKOR100::setError(status, nQVKOR100::kStatusOutOfMemory);
            if (status.isNotFatal() && !appendValue(translator, out, values_[i]))
                nQVKOR100::setError(status, nQVKOR100::kStatusOutOfMemory);
        }
        if (!values_.empty() || status.isFatal()) return;
        using tEmpty = iReportableTranslatorForEmptyContainers;
        const auto* empty = nQVULM100::brokerCast<tEmpty>(translator.getExtension(tEmpty::classID()));
        if (empty != nullptr && !out.append(empty->emptyContainerText()))
            nQVKOR100::setError(status, nQVKOR100::kStatusOutOfMemory);
    }

    u32 isEqual(const iVariantReportable& other, tStatus2& status) const noexcept override
    {
        if (status.isFatal()) return 0;
        i32 code = 0;
        auto& self = const_cast<tIntrinsicTypeReportable&>(*this);
        auto& that = const_cast<iVariantReportable&>(other);
        nQVULM100::tClass mine = self.getClass(code);
        nQVULM100::tClass theirs = that.getClass(code);
        if (mine.isNull() || theirs.isNull() || !(mine == theirs)) return 0;
        const auto* same = nQVULM100::brokerCast<tIntrinsicTypeReportable>(&other);
        if (same == nullptr) {
            nQVKOR100::setError(status, nQVKOR100::kStatusWrongClass);
            return 0;
        }
        if (same->values_.size() != values_.size()) return 0;
        for (u64 i = 0; i < values_.size(); ++i)
            if (!(same->values_[i] == values_[i])) return 0;
        return 1;
    }

    nQVULM100::iCloneable* clone(i32& status) const noexcept override
    {
        tStatus2 own;
        tIntrinsicTypeReportable* copy = createByClass(own);
        if (copy != nullptr && copy->values_.failed()) nQVKOR100::setError(own, nQVKOR100::kStatusOutOfMemory);
        if (copy != nullptr && own.isNotFatal()) {
            copy->values_ = values_;
            if (copy->values_.failed()) nQVKOR100::setError(own, nQVKOR100::kStatusOutOfMemory);
        }
        if (own.isFatal()) {
            delete copy;
            nQVULM100::setBrokerCode(status, own.getCode());
            return nullptr;
        }
        return copy;
    }

    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept override
    {
        writer.writeU64(values_.size(), status);
        for (const T& value : values_) writeValue(writer, value, status);
    }

    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept override
    {
        u64 count = reader.readU64(status);
        values_.clear();
        for (u64 i = 0; i < count && status >= 0; ++i) {
            T value{};
            readValue(reader, value, status);
            if (status >= 0 && !values_.pushBack(value))
                nQVULM100::setBrokerCode(status, nQVKOR100::kStatusOutOfMemory);
        }
    }

private:
    // Creation by class record: newInstance, then the cast; an object of another class is deleted.
    static tIntrinsicTypeReportable* createByClass(tStatus2& status) noexcept
    {
        i32 code = 0;
        nQVULM100::tClass type = tIntrinsicTypeReportable::staticGetClass(code);
        nQVULM100::tObject* object = type.newInstance(code);
        nQVKOR100::takeBrokerCode(code, status);
        if (object == nullptr) {
            if (status.isNotFatal()) nQVKOR100::setError(status, nQVKOR100::kStatusOutOfMemory);
            return nullptr;
        }
        auto* item = nQVULM100::brokerCast<tIntrinsicTypeReportable>(object);
        if (item == nullptr) {
            i32 own = 0;
            object->getClass(own).deleteInstance(object, own);
            nQVKOR100::setError(status, nQVKOR100::kStatusWrongClass);
        }
        return item;
    }

    static bool appendValue(const iReportableTranslator& translator, nQVVEK100::tWString& out, const T& value) noexcept
    {
        if constexpr (kIsText)
            return translator.appendValue(out, value.str());
        else
            return translator.appendValue(out, value);
    }
    static void writeValue(nQVULM100::iObjectWriter& writer, const T& value, i32& status) noexcept
    {
        if constexpr (kIsText)
            writer.writeWString(value.str(), status);
        else if constexpr (std::is_signed_v<T>)
            writer.writeI32(value, status);
        else
            writer.writeU32(value, status);
    }
    static void readValue(nQVULM100::iObjectReader& reader, T& value, i32& status) noexcept
    {
        if constexpr (kIsText)
            reader.readWString(value, status);
        else if constexpr (std::is_signed_v<T>)
            value = reader.readI32(status);
        else
            value = reader.readU32(status);
    }

    nQVVEK100::tVector<T> values_;
};

using tSignedReportable = tIntrinsicTypeReportable<i32>;
using tUnsignedReportable = tIntrinsicTypeReportable<u32>;
using tTextReportable = tIntrinsicTypeReportable<nQVVEK100::tWString>;

}  // namespace nQVTESK100
