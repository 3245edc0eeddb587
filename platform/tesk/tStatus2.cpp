/*
 * Implements the status, its description and two kinds of report item. A status is a plain code
 * plus a heap object, made only when a site or a description has to be recorded; without it the
 * getters give empty values. The status owns that object, the object owns its description, and the
 * description owns its items. Copying a status or description clones the items, while merge moves
 * the whole object. When no object can be made, the code still stands.
 */
#include "platform/tesk/tStatus2.h"

#include <cstring>
#include <new>

namespace nQVTESK100 {

using nQVULM100::brokerCast;
using nQVULM100::setBrokerCode;

// component and file are borrowed pointers while ownSite is null, and point into ownSite once
// copySite has succeeded.
struct tStatus2::tImplementation : nQVVEK100::tKernelObject {
    const char* component = "";
    const char* file = "";
    u32 line = 0;
    tStatus2Description* description = nullptr;
    char* ownSite = nullptr;  // the component and file texts, when the status keeps copies

    ~tImplementation()
    {
        delete description;
        nQVVEK100::_memDelete(ownSite);
    }

    // Copies both texts into one block of its own; the texts are empty when that fails, since the
    // originals may not outlive the status.
    void copySite(const char* fromComponent, const char* fromFile) noexcept
    {
        // Both lengths include the terminator: "ab" and "c.cpp" take 3 + 6 = 9 bytes, with the
        // file text at offset 3.
        std::size_t componentLength = std::strlen(fromComponent) + 1;
        std::size_t fileLength = std::strlen(fromFile) + 1;
        char* copy = static_cast<char*>(nQVVEK100::_memNewUsingKernel(componentLength + fileLength));
        if (copy == nullptr) {
            nQVVEK100::_memDelete(ownSite);
            ownSite = nullptr;
            component = "";
            file = "";
            return;
        }
        std::memcpy(copy, fromComponent, componentLength);
        std::memcpy(copy + componentLength, fromFile, fileLength);
        // Freed only after the copy, so the source texts may lie in the old block.
        nQVVEK100::_memDelete(ownSite);
        ownSite = copy;
        component = copy;
        file = copy + componentLength;
    }
};

namespace {

tStatus2Description* copyOf(const tStatus2Description* description)
{
    if (description == nullptr) return nullptr;
    return new tStatus2Description(*description);
}

}  // namespace

const char* tStatus2::getComponent() const noexcept { return implementation_ ? implementation_->component : ""; }
const char* tStatus2::getFile() const noexcept { return implementation_ ? implementation_->file : ""; }
u32 tStatus2::getLine() const noexcept { return implementation_ ? implementation_->line : 0; }
tStatus2Description* tStatus2::getDescription() const noexcept
{
    return implementation_ ? implementation_->description : nullptr;
}

void tStatus2::setCode(
    i32 code, const char* component, const char* file, u32 line, const tStatus2Description* description) noexcept
{
    // Checked before release(), so a refused code leaves the held code, site and description
    // alone. With -5 held, both -7 and 3 are refused.
    if (!takes(code)) return;
    release();
    statusCode = code;
    implementation_ = new tImplementation;
    if (implementation_ == nullptr) return;  // the code stands without its site
    implementation_->component = component;
    implementation_->file = file;
    implementation_->line = line;
    implementation_->description = copyOf(description);
}

void tStatus2::setCodeCopyingSite(i32 code, const char* component, const char* file, u32 line) noexcept
{
    // setCode makes the same check but does not report the outcome; without this line a refused
    // code would let copySite overwrite the site of the error already held.
    if (!takes(code)) return;
    setCode(code, component, file, line);
    if (implementation_ != nullptr) implementation_->copySite(component, file);
}

void tStatus2::setBareCode(i32 code) noexcept
{
    // Only a held error blocks the change. Unlike in setCode, a held warning gives way to another
    // warning or to 0.
    if (statusCode >= 0) statusCode = code;
}

void tStatus2::assign(const tStatus2& other) noexcept
{
    if (this == &other) return;
    // The precedence rule does not apply here: even a held error is replaced.
    release();
    statusCode = other.statusCode;
    if (other.implementation_ == nullptr) return;
    implementation_ = new tImplementation;
    if (implementation_ == nullptr) return;
    implementation_->component = other.implementation_->component;
    implementation_->file = other.implementation_->file;
    implementation_->line = other.implementation_->line;
    implementation_->description = copyOf(other.implementation_->description);
    // Until this runs, the texts still point into the other status's block, which goes away with
    // that status.
    if (other.implementation_->ownSite != nullptr)
        implementation_->copySite(implementation_->component, implementation_->file);
}

void tStatus2::merge(tStatus2& local) noexcept
{
    if (&local == this) return;
    // A local error replaces 0 or a warning, a local warning only 0: held 3 and local -5 give -5,
    // held -1 and local -5 stay at -1.
    if (local.statusCode != 0 && (statusCode == 0 || (statusCode > 0 && local.statusCode < 0))) {
        release();
        statusCode = local.statusCode;
        implementation_ = local.implementation_;
        // Ownership has moved, so the clear below must not delete the object.
        local.implementation_ = nullptr;
    }
    local.clear();
}

void tStatus2::setDescription(const tStatus2Description& description) noexcept
{
    if (statusCode >= 0) return;
    if (implementation_ == nullptr) {
        implementation_ = new tImplementation;
        if (implementation_ == nullptr) return;
    }
    delete implementation_->description;
    implementation_->description = copyOf(&description);
}

tStatus2& tStatus2::clear() noexcept
{
    release();
    statusCode = 0;
    return *this;
}

void tStatus2::release() noexcept
{
    delete implementation_;
    implementation_ = nullptr;
}

tStatus2Description::tStatus2Description(const tStatus2Description& other) noexcept
    : tObject(other), tBrokerClass(other)
{
    if (!items_.reserve(other.items_.size())) return;
    for (const tItem& item : other.items_) {
        i32 status = 0;
        auto* copy = brokerCast<iVariantReportable>(static_cast<nQVULM100::tObject*>(item.item->clone(status)));
        if (copy == nullptr) {
            // Marks the copy as incomplete; the remaining items are still copied.
            items_.setFailed();
            continue;
        }
        items_.pushBack(tItem{item.usage, copy});
    }
}

tStatus2Description::~tStatus2Description()
{
    // Each item belongs to this description alone, whether it was cloned in or read from a stream.
    for (tItem& item : items_) delete item.item;
}

void tStatus2Description::addReportItem(u32 usage, const iVariantReportable& item, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    i32 code = 0;
    nQVULM100::iCloneable* clone = item.clone(code);
    auto* copy = clone == nullptr ? nullptr : brokerCast<iVariantReportable>(static_cast<nQVULM100::tObject*>(clone));
    if (copy == nullptr) {
        delete clone;
        // The clone's own error code is kept when it gave one; otherwise the failure counts as out
        // of memory.
        status.setBareCode(code < 0 ? code : nQVULM100::kStatusOutOfMemory);
        return;
    }
    if (!items_.pushBack(tItem{usage, copy})) {
        delete copy;
        status.setBareCode(nQVULM100::kStatusOutOfMemory);
    }
}

u32 tStatus2Description::findMatchingUsageType(u32 usage, u64& index, tStatus2& status, u64 start) const noexcept
{
    if (status.isFatal()) return 0;
    // index is written only on a hit. To walk duplicates, pass the last index plus 1 as start:
    // with usages 7, 9, 7 a search for 7 gives 0, then 2.
    for (u64 i = start; i < items_.size(); ++i) {
        if (items_[i].usage == usage) {
            index = i;
            return 1;
        }
    }
    return 0;
}

nQVULM100::iCloneable* tStatus2Description::clone(i32& status) const noexcept
{
    if (status < 0) return nullptr;
    auto* copy = new tStatus2Description(*this);
    if (copy == nullptr) setBrokerCode(status, nQVULM100::kStatusOutOfMemory);
    return copy;
}

void tStatus2Description::writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept
{
    // The count comes first, then a usage number and an object per item; readExternal relies on
    // this order.
    writer.writeU64(items_.size(), status);
    for (const tItem& item : items_) {
        if (status < 0) return;
        writer.writeU32(item.usage, status);
        writer.writeObject(*item.item, status);
    }
}

void tStatus2Description::readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept
{
    u64 count = reader.readU64(status);
    // Items are added to those already held. No memory is reserved from the count, and a failing
    // read ends the loop however large the count is.
    for (u64 i = 0; i < count && status >= 0; ++i) {
        u32 usage = reader.readU32(status);
        nQVULM100::tObject* object = reader.readObject(status);
        auto* item = brokerCast<iVariantReportable>(object);
        if (status < 0) {
            delete object;
            return;
        }
        // An object of another class, or none at all, ends the read. It is deleted here because
        // the list has not taken it over.
        if (item == nullptr) {
            delete object;
            setBrokerCode(status, nQVULM100::kStatusWrongClass);
            return;
        }
        if (!items_.pushBack(tItem{usage, item})) {
            delete item;
            setBrokerCode(status, nQVULM100::kStatusOutOfMemory);
        }
    }
}

namespace {

template <class T> nQVULM100::iCloneable* cloneOf(const T& item, i32& status)
{
    if (status < 0) return nullptr;
    T* copy = new T(item);
    if (copy == nullptr) setBrokerCode(status, nQVULM100::kStatusOutOfMemory);
    return copy;
}

}  // namespace

void tGUIDReportable::toString(
    const iReportableTranslator& translator, nQVVEK100::tWString& out, tStatus2& status) const noexcept
{
    if (status.isFatal()) return;
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    char16_t text[32];
    for (u32 i = 0; i < 16; ++i) {
        // High half first, bytes in stored order and no dashes: 0x3f becomes "3f". The text has no
        // terminator, so its length is passed along below.
        text[2 * i] = kHex[guid_.bytes()[i] >> 4];
        text[2 * i + 1] = kHex[guid_.bytes()[i] & 0xF];
    }
    if (!translator.appendValue(out, std::u16string_view(text, 32))) status.setBareCode(nQVULM100::kStatusOutOfMemory);
}

u32 tGUIDReportable::isEqual(const iVariantReportable& other, tStatus2& status) const noexcept
{
    if (status.isFatal()) return 0;
    // The cast gives null for an item of another class, which then compares as unequal without an
    // error.
    const auto* same = brokerCast<tGUIDReportable>(&other);
    return same != nullptr && same->guid_ == guid_ ? 1 : 0;
}

nQVULM100::iCloneable* tGUIDReportable::clone(i32& status) const noexcept { return cloneOf(*this, status); }

void tPropertyIDReportable::toString(
    const iReportableTranslator& translator, nQVVEK100::tWString& out, tStatus2& status) const noexcept
{
    if (status.isFatal()) return;
    // propertyID_ is an i32, so this picks the signed overload and a negative id keeps its sign.
    if (!translator.appendValue(out, propertyID_)) status.setBareCode(nQVULM100::kStatusOutOfMemory);
}

u32 tPropertyIDReportable::isEqual(const iVariantReportable& other, tStatus2& status) const noexcept
{
    if (status.isFatal()) return 0;
    const auto* same = brokerCast<tPropertyIDReportable>(&other);
    return same != nullptr && same->propertyID_ == propertyID_ ? 1 : 0;
}

nQVULM100::iCloneable* tPropertyIDReportable::clone(i32& status) const noexcept { return cloneOf(*this, status); }

}  // namespace nQVTESK100
