// One object borrowed from a registry for the length of a scope: given back by the destructor on a
// status of its own, whose outcome is merged into the borrower's.
#pragma once

#include "registry/tPrimitivePool.h"

namespace nQVKOR100 {

template <class T> class tRegistryLoan {
public:
    tRegistryLoan(tPrimitivePool<T>& pool, const tGUID& owner, iRuntimeFacade* holder, tStatus2& status) noexcept
        : pool_(pool), owner_(owner), status_(status)
    {
        object_ = pool_.get(owner_, holder, status);
    }
    ~tRegistryLoan()
    {
        runAlways(status_, [&](tStatus2& own) { pool_.release(owner_, object_, own); });
    }
    tRegistryLoan(const tRegistryLoan&) = delete;
    tRegistryLoan& operator=(const tRegistryLoan&) = delete;

    T* get() const noexcept { return object_; }

private:
    tPrimitivePool<T>& pool_;
    tGUID owner_;
    tStatus2& status_;
    T* object_ = nullptr;
};

}  // namespace nQVKOR100
