// A driver created by its registered class name, as the resource framework creates one, with its
// typed requests; destroyed through its class when it goes. The module must be loaded first: its
// classes are registered by DllInitialize.
//
//     tNamedDriver driver("nQVKOR100::tCA2DriverPXI");
//     driver.requests->initialize(guid, deviceID, status);
#pragma once

#include "host/requests/tDriverRequests.h"
#include "platform/fenra/iDriver.h"
#include "platform/ulm/tObject.h"

#include <optional>

namespace nQVHost {

class tNamedDriver {
public:
    explicit tNamedDriver(const char* className)
    {
        i32 code = 0;
        nQVULM100::tObject* object = nQVULM100::tClass::forName(className, code).newInstance(code);
        driver_ = nQVULM100::brokerCast<nQVFENRA100::iDriver>(object);
        if (driver_ != nullptr) requests.emplace(*driver_);
    }
    ~tNamedDriver()
    {
        if (driver_ == nullptr) return;
        i32 code = 0;
        nQVULM100::tObject* object = driver_->___ULMGetTObject();
        object->getClass(code).deleteInstance(object, code);
    }
    tNamedDriver(const tNamedDriver&) = delete;
    tNamedDriver& operator=(const tNamedDriver&) = delete;

    // False when no class of that name is registered, or it is no driver.
    explicit operator bool() const { return driver_ != nullptr; }
    template <class T> T* as() const { return nQVULM100::brokerCast<T>(driver_->___ULMGetTObject()); }

    std::optional<tDriverRequests> requests;

private:
    nQVFENRA100::iDriver* driver_ = nullptr;
};

}  // namespace nQVHost
