// The status library: a status carries a signed code (error < 0 < warning) and, for codes set with a
// site, an implementation object that records the component, file, line and a copy of a description
// with report items.
//
// Precedence: an error is taken when the held code is 0 or above; a warning only when it is 0. The
// first error wins.
#pragma once

#include "platform/qvTypes.h"
#include "platform/ulm/tGUID.h"
#include "platform/ulm/tObject.h"
#include "platform/vek/tString.h"
#include "platform/vek/tVector.h"

namespace nQVTESK100 {

class tStatus2;
class tStatus2Description;

// The text side of report items: how a value, a separator and an empty list read.
class iReportableTranslator {
public:
    virtual ~iReportableTranslator() = default;
    virtual std::u16string_view openingText() const noexcept = 0;
    virtual void beginItem(nQVVEK100::tWString& out) const noexcept = 0;
    virtual bool appendValue(nQVVEK100::tWString& out, i32 value) const noexcept = 0;
    virtual bool appendValue(nQVVEK100::tWString& out, u32 value) const noexcept = 0;
    virtual bool appendValue(nQVVEK100::tWString& out, std::u16string_view value) const noexcept = 0;
    virtual std::u16string_view separatorText() const noexcept = 0;
    // The extension for empty containers; null when the translator has none.
    virtual nQVULM100::tObject* getExtension(nQVULM100::tClassID) const noexcept { return nullptr; }
};

class iReportableTranslatorForEmptyContainers
    : public nQVULM100::tBrokerClass<iReportableTranslatorForEmptyContainers, nQVULM100::tObject> {
public:
    static constexpr const char* kClassName = "nQVTESK100::iReportableTranslatorForEmptyContainers";
    virtual std::u16string_view emptyContainerText() const noexcept = 0;
};

// A report item: a typed value that explains an error.
class iVariantReportable : public nQVULM100::tBrokerClass<iVariantReportable, nQVULM100::iCloneableExternalizable> {
public:
    static constexpr const char* kClassName = "nQVTESK100::iVariantReportable";
    virtual void toString(
        const iReportableTranslator& translator, nQVVEK100::tWString& out, tStatus2& status) const noexcept = 0;
    virtual u32 isEqual(const iVariantReportable& other, tStatus2& status) const noexcept = 0;
};

class tStatus2 {
public:
    tStatus2() noexcept = default;
    ~tStatus2() { release(); }
    tStatus2(const tStatus2&) = delete;
    tStatus2& operator=(const tStatus2&) = delete;

    bool isFatal() const noexcept { return statusCode < 0; }
    bool isNotFatal() const noexcept { return statusCode >= 0; }
    i32 getCode() const noexcept { return statusCode; }

    const char* getComponent() const noexcept;
    const char* getFile() const noexcept;
    u32 getLine() const noexcept;
    // The attached description, or null.
    tStatus2Description* getDescription() const noexcept;

    // Sets a code with its site under the precedence rule; the status keeps a copy of the description.
    void setCode(i32 code, const char* component, const char* file, u32 line,
        const tStatus2Description* description = nullptr) noexcept;
    // As setCode, keeping copies of the component and file texts instead of the caller's pointers:
    // for sites that come from a buffer that does not live as long as the status.
    void setCodeCopyingSite(i32 code, const char* component, const char* file, u32 line) noexcept;
    // A bare code: no site, no description. An error held stays; an implementation object held stays.
    void setBareCode(i32 code) noexcept;
    // Takes over a local status by the merge rule and releases it.
    void merge(tStatus2& local) noexcept;
    // Copies code and description from another status.
    void assign(const tStatus2& other) noexcept;
    // Attaches a copy of the description to an error.
    void setDescription(const tStatus2Description& description) noexcept;
    // Releases the implementation object and sets the code to 0.
    tStatus2& clear() noexcept;

    i32 statusCode = 0;

private:
    struct tImplementation;
    void release() noexcept;
    bool takes(i32 code) const noexcept { return code < 0 ? statusCode >= 0 : code > 0 && statusCode == 0; }

    tImplementation* implementation_ = nullptr;
};

// Report items stored under 32-bit usage numbers.
class tStatus2Description : public nQVULM100::tBrokerClass<tStatus2Description, nQVULM100::iCloneableExternalizable> {
public:
    static constexpr const char* kClassName = "nQVTESK100::tStatus2Description";

    tStatus2Description() noexcept = default;
    tStatus2Description(const tStatus2Description& other) noexcept;
    ~tStatus2Description() override;
    tStatus2Description& operator=(const tStatus2Description&) = delete;

    // Stores a copy of the item under the usage number.
    void addReportItem(u32 usage, const iVariantReportable& item, tStatus2& status) noexcept;
    // Non-zero when an item of that usage is held at or after `start`; its position goes to `index`.
    u32 findMatchingUsageType(u32 usage, u64& index, tStatus2& status, u64 start = 0) const noexcept;

    u64 itemCount() const noexcept { return items_.size(); }
    u32 usageAt(u64 i) const noexcept { return items_[i].usage; }
    const iVariantReportable& itemAt(u64 i) const noexcept { return *items_[i].item; }

    nQVULM100::iCloneable* clone(i32& status) const noexcept override;
    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept override;
    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept override;

    bool failed() const noexcept { return items_.failed(); }

private:
    struct tItem {
        u32 usage;
        iVariantReportable* item;
    };
    nQVVEK100::tVector<tItem> items_;
};

class tGUIDReportable : public nQVULM100::tBrokerClass<tGUIDReportable, iVariantReportable> {
public:
    static constexpr const char* kClassName = "nQVTESK100::tGUIDReportable";
    tGUIDReportable() noexcept = default;
    tGUIDReportable(const nQVULM100::tGUID& guid, tStatus2&) noexcept : guid_(guid) { }

    const nQVULM100::tGUID& guid() const noexcept { return guid_; }

    void toString(
        const iReportableTranslator& translator, nQVVEK100::tWString& out, tStatus2& status) const noexcept override;
    u32 isEqual(const iVariantReportable& other, tStatus2& status) const noexcept override;
    nQVULM100::iCloneable* clone(i32& status) const noexcept override;
    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept override
    {
        guid_.writeExternal(writer, status);
    }
    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept override
    {
        guid_.readExternal(reader, status);
    }

private:
    nQVULM100::tGUID guid_;
};

class tPropertyIDReportable : public nQVULM100::tBrokerClass<tPropertyIDReportable, iVariantReportable> {
public:
    static constexpr const char* kClassName = "nQVTESK100::tPropertyIDReportable";
    tPropertyIDReportable() noexcept = default;
    tPropertyIDReportable(i32 propertyID, tStatus2&) noexcept : propertyID_(propertyID) { }

    i32 propertyID() const noexcept { return propertyID_; }

    void toString(
        const iReportableTranslator& translator, nQVVEK100::tWString& out, tStatus2& status) const noexcept override;
    u32 isEqual(const iVariantReportable& other, tStatus2& status) const noexcept override;
    nQVULM100::iCloneable* clone(i32& status) const noexcept override;
    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept override
    {
        writer.writeI32(propertyID_, status);
    }
    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept override
    {
        propertyID_ = reader.readI32(status);
    }

private:
    i32 propertyID_ = 0;
};

}  // namespace nQVTESK100
