// The device framework's resource pool: resources that drivers publish under identifiers, so that
// others can find, reserve and release them without knowing the driver. The pool owns nothing: it
// keeps a pointer to each resource, which stays its publisher's, and forgets it on removal.
//
// An entry is published under a general identifier (driver GUID, resource name, number). A query
// identifier names a set of entries: a GUID identifier every entry of the GUID, a general
// identifier the entries with its GUID, name and number (the numbers compared under its mask, when
// one is attached). Removal takes every entry the query names, reserved or not, and succeeds when
// it names none. Reservation reserves every entry named, or none of them. Test controls are in
// resourcePoolControl.h.
#pragma once

#include "platform/fenra/iRuntimeFacade.h"
#include "platform/tesk/tStatus2.h"
#include "platform/ulm/tCastable.h"
#include "platform/ulm/tGUID.h"
#include "platform/vek/memory.h"
#include "platform/vek/sync.h"

#include <string_view>

namespace nQVFENRA100 {

// Codes of the resource pool.
inline constexpr i32 kStatusResourceReserved = -51030;  // reserved already by an exclusive user
inline constexpr i32 kStatusResourceExists = -51031;  // an entry under the same general identifier
inline constexpr i32 kStatusNoResource = -51032;  // a null resource

// A number mask attached to a general identifier: only the numbers' bits under it are compared.
class tMaskedIdentifier final : public nQVVEK100::tKernelObject {
public:
    explicit tMaskedIdentifier(u32 mask) noexcept : mask_(mask) { }
    u32 mask() const noexcept { return mask_; }

private:
    u32 mask_;
};

class iIdentifier : public nQVVEK100::tKernelObject {
public:
    virtual ~iIdentifier() = default;
    // Whether the entry published under (guid, name, number) is one of those meant.
    virtual bool matches(const nQVULM100::tGUID& guid, std::string_view name, u32 number) const noexcept = 0;
};

class tGUIDIdentifier final : public iIdentifier {
public:
    explicit tGUIDIdentifier(const nQVULM100::tGUID& guid) noexcept : guid_(guid) { }
    bool matches(const nQVULM100::tGUID& guid, std::string_view, u32) const noexcept override { return guid == guid_; }

private:
    nQVULM100::tGUID guid_;
};

class tGeneralIdentifier final : public iIdentifier {
public:
    // The name is not copied: it must outlive the identifier, as the library's name constants do.
    tGeneralIdentifier(const nQVULM100::tGUID& guid, std::string_view name, u32 number) noexcept
        : guid_(guid), name_(name), number_(number)
    {
    }

    bool matches(const nQVULM100::tGUID& guid, std::string_view name, u32 number) const noexcept override
    {
        u32 mask = mask_ == nullptr ? 0xFFFFFFFF : mask_->mask();
        return guid == guid_ && name == name_ && ((number ^ number_) & mask) == 0;
    }

    const nQVULM100::tGUID& guid() const noexcept { return guid_; }
    std::string_view name() const noexcept { return name_; }
    u32 number() const noexcept { return number_; }
    void setNumber(u32 number) noexcept { number_ = number; }
    // The mask stays its owner's and must outlive the identifier's use; null detaches it.
    void attachMask(const tMaskedIdentifier* mask) noexcept { mask_ = mask; }

private:
    nQVULM100::tGUID guid_;
    std::string_view name_;
    u32 number_;
    const tMaskedIdentifier* mask_ = nullptr;
};

// A resource as the pool sees it: something that can be reserved and released. Resources are cast
// to their class by class id.
class iResource : public nQVULM100::tCastableClass<iResource, nQVULM100::iCastable>, public nQVVEK100::tKernelObject {
public:
    virtual void reserve(iRuntimeFacade* holder, nQVTESK100::tStatus2& status) noexcept = 0;
    // Gives back one reservation; a resource that is not reserved stays as it is.
    virtual void release(iRuntimeFacade* holder) noexcept = 0;
    virtual u32 isReserved() const noexcept = 0;
};

// One user at a time: a second reservation is refused until the first is released.
class tExclusiveReservationStrategy {
public:
    void reserve(iRuntimeFacade* holder, nQVTESK100::tStatus2& status) noexcept;
    void release(iRuntimeFacade*) noexcept { reserved_ = 0; }
    u32 isReserved() const noexcept { return reserved_; }

private:
    u32 reserved_ = 0;
};

class iResourcePool {
public:
    // Publishes the resource; the pool does not own it.
    virtual void addResource(
        const tGeneralIdentifier& identifier, iResource* resource, nQVTESK100::tStatus2& status) noexcept = 0;
    // Forgets every entry the identifier names; the mutex, when given, is held around the removal.
    virtual void removeResource(
        const iIdentifier& identifier, nQVTESK100::tStatus2& status, nQVVEK100::iSync* mutex = nullptr) noexcept = 0;
    // Reserves every entry the identifier names, or none when one refuses. Returns the first entry's
    // resource; null without a code when the identifier names none.
    virtual iResource* reserveResource(
        const iIdentifier& identifier, iRuntimeFacade* holder, nQVTESK100::tStatus2& status) noexcept = 0;
    // Gives back one reservation of every reserved entry the identifier names; runs whatever the
    // status holds.
    virtual void releaseResource(
        const iIdentifier& identifier, iRuntimeFacade* holder, nQVTESK100::tStatus2& status) noexcept = 0;

protected:
    ~iResourcePool() = default;
};

class tResourcePool : public iResourcePool {
public:
    // The framework's one pool; null (with a code) only while the framework has none.
    static tResourcePool* instance(nQVTESK100::tStatus2& status) noexcept;

protected:
    ~tResourcePool() = default;
};

}  // namespace nQVFENRA100
