#include "carrier/utility/tCarrierInfo.h"

#include "lib/utils/cloneByCopy.h"
#include "status/tStatus.h"

namespace nQVTESSEL100 {

using nQVKOR100::kStatusWrongClass;
using nQVKOR100::setError;
using nQVULM100::brokerCast;
using nQVULM100::tObject;

namespace {

// Deletes a broker object through its own class, with a code of its own that the caller takes.
void deleteThroughClass(tObject* object, i32& status) noexcept
{
    i32 own = 0;
    nQVULM100::tClass type = object->getClass(own);
    type.deleteInstance(object, own);
    if (own < 0) nQVULM100::setBrokerCode(status, own);
}

// A clone of the object as a tGUID; null with the clone's code, or -89000 when the object or its
// clone is of another class.
tGUID* cloneGUID(const tObject& object, tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    const auto* cloneable = brokerCast<nQVULM100::iCloneable>(&object);
    if (cloneable == nullptr) {
        setError(status, kStatusWrongClass);
        return nullptr;
    }
    i32 code = 0;
    nQVULM100::iCloneable* copy = cloneable->clone(code);
    tGUID* guid = brokerCast<tGUID>(copy);
    if (guid == nullptr && copy != nullptr) {
        nQVULM100::setBrokerCode(code, kStatusWrongClass);
        deleteThroughClass(copy, code);
    }
    nQVKOR100::takeBrokerCode(code, status);
    return guid;
}

}  // namespace

tCarrierInfo::tCarrierInfo(const tCarrierInfo& other) noexcept
    : tObject(other),
      nQVULM100::iCloneable(other),
      nQVULM100::iExternalizable(other),
      nQVULM100::tBrokerClass<tCarrierInfo, nQVULM100::iCloneableExternalizable>(other)
{
    tStatus2 dropped;
    assign(other, dropped);
    guidLost_ = other.guid_ != nullptr && guid_ == nullptr;
}

tCarrierInfo::~tCarrierInfo() { releaseGUID(); }

void tCarrierInfo::releaseGUID() noexcept
{
    delete guid_;
    guid_ = nullptr;
}

void tCarrierInfo::assign(const tObject& object, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    const auto* other = brokerCast<tCarrierInfo>(&object);
    if (other == nullptr) return setError(status, kStatusWrongClass);
    if (other == this) return;
    releaseGUID();
    carrierID = other->carrierID;
    carrierType = other->carrierType;
    linkValue1 = other->linkValue1;
    linkValue2 = other->linkValue2;
    neighbourID1 = other->neighbourID1;
    neighbourID2 = other->neighbourID2;
    simulated = other->simulated;
    if (other->guid_ != nullptr) guid_ = cloneGUID(*other->guid_, status);
}

void tCarrierInfo::setGUID(const tObject& object, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    releaseGUID();
    guid_ = cloneGUID(object, status);
}

bool tCarrierInfo::operator==(const tCarrierInfo& other) const noexcept
{
    if (this == &other) return true;
    bool sameGUID = guid_ == nullptr || other.guid_ == nullptr ? guid_ == other.guid_ : *guid_ == *other.guid_;
    return sameGUID && carrierID == other.carrierID && carrierType == other.carrierType &&
        linkValue1 == other.linkValue1 && linkValue2 == other.linkValue2 && neighbourID1 == other.neighbourID1 &&
        neighbourID2 == other.neighbourID2 && simulated == other.simulated;
}

nQVULM100::iCloneable* tCarrierInfo::clone(i32& status) const noexcept { return nQVKOR100::cloneByCopy(*this, status); }

void tCarrierInfo::writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept
{
    writer.writeU32(guid_ != nullptr ? 1 : 0, status);
    if (guid_ != nullptr) writer.writeObject(*guid_, status);
    writer.writeU16(carrierID, status);
    writer.writeU32(carrierType, status);
    writer.writeU32(linkValue1, status);
    writer.writeU32(linkValue2, status);
    writer.writeU16(neighbourID1, status);
    writer.writeU16(neighbourID2, status);
    writer.writeU32(simulated, status);
}

void tCarrierInfo::readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept
{
    if (status < 0) return;
    u32 present = reader.readU32(status);
    if (status < 0) return;
    if (present != 0) {
        releaseGUID();
        tObject* object = reader.readObject(status);
        guid_ = brokerCast<tGUID>(object);
        if (guid_ == nullptr && object != nullptr) {
            nQVULM100::setBrokerCode(status, kStatusWrongClass);
            deleteThroughClass(object, status);
        }
        if (status < 0) return;
    }
    carrierID = reader.readU16(status);
    carrierType = reader.readU32(status);
    linkValue1 = reader.readU32(status);
    linkValue2 = reader.readU32(status);
    neighbourID1 = reader.readU16(status);
    neighbourID2 = reader.readU16(status);
    simulated = reader.readU32(status);
}

}  // namespace nQVTESSEL100
