// One object borrowed from a registry for the length of a scope: taken without a holder when the
// guard is made, and given back when it ends, on a fresh status that is merged into the borrower's,
// so that the return also happens after the borrower's own work failed.
//
// An entry that lends no object is refused like a failed borrow: -223100, unless the status
// already tells why there is none. A borrower therefore goes on exactly when it holds an object.
#pragma once

#include "registry/tPrimitivePool.h"

namespace nQVKOR100 {

template <class T> class tBorrowed {
public:
    tBorrowed(tPrimitivePool<T>& registry, const tGUID& owner, tStatus2& status, const char* file = __builtin_FILE(),
        u32 line = __builtin_LINE()) noexcept
        : registry_(registry), owner_(owner), status_(status)
    {
        if (status.isFatal()) return;
        attempted_ = true;
        object_ = registry.get(owner, nullptr, status);
        if (object_ == nullptr && status.isNotFatal()) setError(status, kStatusInvalidArgument, file, line);
    }
    ~tBorrowed() { giveBack(); }
    tBorrowed(const tBorrowed&) = delete;
    tBorrowed& operator=(const tBorrowed&) = delete;

    // Gives the object back before the scope ends.
    void giveBack() noexcept
    {
        if (object_ == nullptr) return;
        runAlways(status_, [&](tStatus2& own) { registry_.release(owner_, object_, own); });
        object_ = nullptr;
    }

    explicit operator bool() const noexcept { return object_ != nullptr; }
    // False when the status held an error already, so that no borrow was tried.
    bool attempted() const noexcept { return attempted_; }
    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }

private:
    tPrimitivePool<T>& registry_;
    const tGUID& owner_;
    tStatus2& status_;
    T* object_ = nullptr;
    bool attempted_ = false;
};

}  // namespace nQVKOR100
