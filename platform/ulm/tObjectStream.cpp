/*
 * Writes an object as its registered class name followed by its own items, and rebuilds it by
 * looking up that name, creating an instance and letting it read its items.
 */
#include "platform/ulm/tObjectStream.h"

namespace nQVULM100 {

tObject* iObjectReader::readObject(i32& status) noexcept
{
    nQVVEK100::tNString name;
    readNString(name, status);
    tClass type = tClass::forName(name.c_str(), status);
    // No check is needed between these steps: each does nothing on an error, and the first code
    // survives.
    tObject* object = type.newInstance(status);
    if (status < 0) return nullptr;
    auto* externalizable = brokerCast<iExternalizable>(object);
    if (externalizable == nullptr) {
        i32 own = 0;
        type.deleteInstance(object, own);
        setBrokerCode(status, kStatusWrongClass);
        return nullptr;
    }
    externalizable->readExternal(*this, status);
    if (status < 0) {
        // The status is negative here and would make the destroy function skip the delete, hence a
        // separate one.
        i32 own = 0;
        type.deleteInstance(object, own);
        return nullptr;
    }
    return object;
}

void iObjectWriter::writeObject(const tObject& object, i32& status) noexcept
{
    if (status < 0) return;
    auto& mutableObject = const_cast<tObject&>(object);
    tClass type = mutableObject.getClass(status);
    const auto* externalizable = brokerCast<iExternalizable>(&object);
    if (type.isNull() || externalizable == nullptr) {
        setBrokerCode(status, kStatusWrongClass);
        return;
    }
    writeNString(type.getName(), status);
    externalizable->writeExternal(*this, status);
}

}  // namespace nQVULM100
