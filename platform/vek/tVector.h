// A growable array over the kernel allocator. It never throws: a growth that cannot be allocated
// leaves the contents as they were and sets the allocation-failed flag, which stays set until
// clearFailed(). Element copies that fail to allocate (strings, nested containers) set it too.
#pragma once

#include "platform/qvTypes.h"
#include "platform/vek/memory.h"

#include <algorithm>
#include <new>
#include <utility>

namespace nQVVEK100 {

template <class T> bool allocationFailed(const T& value) noexcept
{
    if constexpr (requires { value.failed(); })
        return value.failed();
    else
        return false;
}

template <class T> class tVector {
public:
    using value_type = T;

    tVector() noexcept = default;
    tVector(const tVector& other) noexcept { copyFrom(other); }
    tVector(tVector&& other) noexcept { take(other); }
    ~tVector() { release(); }

    tVector& operator=(const tVector& other) noexcept
    {
        if (this != &other) {
            clear();
            copyFrom(other);
        }
        return *this;
    }
    tVector& operator=(tVector&& other) noexcept
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }

    u64 size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    u64 capacity() const noexcept { return capacity_; }
    bool failed() const noexcept { return failed_; }
    void clearFailed() noexcept { failed_ = false; }
    void setFailed() noexcept { failed_ = true; }

    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    T* begin() noexcept { return data_; }
    T* end() noexcept { return data_ + size_; }
    const T* begin() const noexcept { return data_; }
    const T* end() const noexcept { return data_ + size_; }
    T& operator[](u64 i) noexcept { return data_[i]; }
    const T& operator[](u64 i) const noexcept { return data_[i]; }
    T& front() noexcept { return data_[0]; }
    T& back() noexcept { return data_[size_ - 1]; }
    const T& front() const noexcept { return data_[0]; }
    const T& back() const noexcept { return data_[size_ - 1]; }

    bool reserve(u64 wanted) noexcept
    {
        if (wanted <= capacity_) return true;
        if (wanted > kMaxElements) return fail();
        // NOLINTNEXTLINE(bugprone-sizeof-expression): T may be a pointer; its size is what is meant
        T* grown = static_cast<T*>(_memNewUsingKernel(wanted * sizeof(T)));
        if (grown == nullptr) return fail();
        for (u64 i = 0; i < size_; ++i) {
            new (grown + i) T(std::move(data_[i]));
            data_[i].~T();
        }
        _memDelete(data_);
        data_ = grown;
        capacity_ = wanted;
        return true;
    }

    template <class... A> bool emplaceBack(A&&... args) noexcept
    {
        if (size_ == capacity_ && !reserve(nextCapacity())) return false;
        T* slot = new (data_ + size_) T(std::forward<A>(args)...);
        ++size_;
        if (allocationFailed(*slot)) failed_ = true;
        return true;
    }
    bool pushBack(const T& value) noexcept { return emplaceBack(value); }
    bool pushBack(T&& value) noexcept { return emplaceBack(std::move(value)); }

    // Inserts before position `at` (at <= size()).
    bool insert(u64 at, T value) noexcept
    {
        if (!emplaceBack(std::move(value))) return false;
        std::rotate(data_ + at, data_ + size_ - 1, data_ + size_);
        return true;
    }

    void erase(u64 first, u64 last) noexcept
    {
        if (first >= last) return;
        std::move(data_ + last, data_ + size_, data_ + first);
        shrinkTo(size_ - (last - first));
    }
    void erase(u64 at) noexcept { erase(at, at + 1); }
    void popBack() noexcept { shrinkTo(size_ - 1); }
    void clear() noexcept { shrinkTo(0); }

    // Cuts or extends the vector; new elements are copies of `fill`.
    bool resize(u64 wanted, const T& fill = T()) noexcept
    {
        if (wanted <= size_) {
            shrinkTo(wanted);
            return true;
        }
        if (!reserve(wanted)) return false;
        // The room is there, so no element needs a growth check; locals, as a byte stored through
        // data_ could otherwise be the vector's own size or pointer.
        T* const data = data_;
        for (u64 i = size_; i < wanted; ++i)
            if (allocationFailed(*new (data + i) T(fill))) failed_ = true;
        size_ = wanted;
        return true;
    }

private:
    static constexpr u64 kMaxElements = (~u64{0} >> 1) / sizeof(T);  // NOLINT(bugprone-sizeof-expression)

    u64 nextCapacity() const noexcept { return capacity_ == 0 ? 4 : capacity_ * 2; }
    bool fail() noexcept
    {
        failed_ = true;
        return false;
    }
    void shrinkTo(u64 wanted) noexcept
    {
        while (size_ > wanted) data_[--size_].~T();
    }
    void release() noexcept
    {
        clear();
        _memDelete(data_);
        data_ = nullptr;
        capacity_ = 0;
    }
    void copyFrom(const tVector& other) noexcept
    {
        failed_ = failed_ || other.failed_;
        if (!reserve(other.size_)) return;
        for (const T& value : other) emplaceBack(value);
    }
    void take(tVector& other) noexcept
    {
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        failed_ = std::exchange(other.failed_, false);
    }

    T* data_ = nullptr;
    u64 size_ = 0;
    u64 capacity_ = 0;
    bool failed_ = false;
};

}  // namespace nQVVEK100
