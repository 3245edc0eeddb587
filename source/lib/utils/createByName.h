// Creation of a broker object by its registered class name, cast to the interface the caller needs.
#pragma once

#include "platform/ulm/tObject.h"
#include "status/codes.h"

namespace nQVKOR100 {

// The object of the class registered under `name`, as a T; null otherwise. No such class: the
// broker's code. An object that is not a T, or no object without a code: -89000, and an object that
// was made is deleted again through its own class.
template <class T> T* createByName(const char* name, i32& status) noexcept
{
    if (status < 0) return nullptr;
    nQVULM100::tClass type = nQVULM100::tClass::forName(name, status);
    if (status < 0) return nullptr;
    nQVULM100::tObject* object = type.newInstance(status);
    if (status >= 0 && object != nullptr)
        if (T* cast = nQVULM100::brokerCast<T>(object)) return cast;
    nQVULM100::setBrokerCode(status, kStatusWrongClass);
    if (object != nullptr) {
        i32 own = 0;
        nQVULM100::tClass made = object->getClass(own);
        made.deleteInstance(object, own);
        if (own != 0 && (status == 0 || (status > 0 && own < 0))) status = own;
    }
    return nullptr;
}

}  // namespace nQVKOR100
