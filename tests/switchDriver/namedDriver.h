// A driver made by its registered class name, as the framework makes it, with its typed requests;
// deleted through its own class at the end of the scope.
#pragma once

#include "host/requests/tDriverRequests.h"

#include <gtest/gtest.h>

#include <memory>

namespace nQVTest {

struct tNamedDriver {
    explicit tNamedDriver(const char* name)
    {
        i32 code = 0;
        object = nQVULM100::tClass::forName(name, code).newInstance(code);
        driver = nQVULM100::brokerCast<nQVFENRA100::iDriver>(object);
        EXPECT_NE(driver, nullptr) << name;
        if (driver != nullptr) requests = std::make_unique<nQVHost::tDriverRequests>(*driver);
    }
    ~tNamedDriver()
    {
        i32 code = 0;
        if (object != nullptr) object->getClass(code).deleteInstance(object, code);
    }
    tNamedDriver(const tNamedDriver&) = delete;
    tNamedDriver& operator=(const tNamedDriver&) = delete;

    nQVHost::tDriverRequests* operator->() const { return requests.get(); }
    template <class T> T* as() const { return nQVULM100::brokerCast<T>(object); }

    nQVULM100::tObject* object = nullptr;
    nQVFENRA100::iDriver* driver = nullptr;
    std::unique_ptr<nQVHost::tDriverRequests> requests;
};

}  // namespace nQVTest
