// Storage for an object of the module's static state. It is built by the static initialisers at load
// and destroyed at unload, so nothing runs before DllInitialize or after DllUnload.
#pragma once

#include <new>
#include <utility>

namespace nQVKOR100 {

template <class T> class tStaticObject {
public:
    constexpr tStaticObject() noexcept = default;
    tStaticObject(const tStaticObject&) = delete;
    tStaticObject& operator=(const tStaticObject&) = delete;

    template <class... A> T& construct(A&&... args) noexcept
    {
        destroy();
        object_ = new (storage_) T(std::forward<A>(args)...);
        return *object_;
    }
    void destroy() noexcept
    {
        if (object_ == nullptr) return;
        object_->~T();
        object_ = nullptr;
    }

    bool isBuilt() const noexcept { return object_ != nullptr; }
    T& get() noexcept { return *object_; }
    const T& get() const noexcept { return *object_; }

private:
    alignas(T) unsigned char storage_[sizeof(T)] = {};
    T* object_ = nullptr;
};

}  // namespace nQVKOR100
