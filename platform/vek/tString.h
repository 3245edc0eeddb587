// Narrow and wide strings over the kernel allocator, always null-terminated. Like tVector they never
// throw: text that cannot be stored leaves the string as it was and sets the allocation-failed flag.
// Comparisons here are exact, unit by unit; case-insensitive names are the driver's own type.
#pragma once

#include "platform/qvTypes.h"
#include "platform/vek/tVector.h"

#include <string_view>

namespace nQVVEK100 {

template <class C> class tBasicString {
public:
    using unit = C;
    using view = std::basic_string_view<C>;

    tBasicString() noexcept = default;
    tBasicString(const C* text) noexcept { assign(view(text)); }
    tBasicString(view text) noexcept { assign(text); }
    tBasicString(const C* text, u64 length) noexcept { assign(view(text, length)); }

    u64 size() const noexcept { return units_.empty() ? 0 : units_.size() - 1; }
    bool empty() const noexcept { return size() == 0; }
    bool failed() const noexcept { return units_.failed(); }
    void clearFailed() noexcept { units_.clearFailed(); }

    const C* data() const noexcept { return units_.empty() ? kEmpty : units_.data(); }
    C* data() noexcept { return units_.empty() ? nullptr : units_.data(); }
    const C* c_str() const noexcept { return data(); }
    const C* begin() const noexcept { return data(); }
    const C* end() const noexcept { return data() + size(); }
    C operator[](u64 i) const noexcept { return data()[i]; }
    view str() const noexcept { return view(data(), size()); }
    operator view() const noexcept { return str(); }

    bool assign(view text) noexcept
    {
        if (text.empty()) {
            clear();
            return true;
        }
        tVector<C> units;
        if (!units.reserve(text.size() + 1)) {
            units_.setFailed();
            return false;
        }
        for (C c : text) units.pushBack(c);
        units.pushBack(C{});
        units_ = std::move(units);
        return true;
    }
    bool append(view text) noexcept
    {
        if (text.empty()) return true;
        u64 needed = size() + text.size() + 1;
        if (needed > units_.capacity() &&
            !units_.reserve(needed > 2 * units_.capacity() ? needed : 2 * units_.capacity()))
            return false;
        if (!units_.empty()) units_.popBack();
        for (C c : text) units_.pushBack(c);
        units_.pushBack(C{});
        return true;
    }
    bool append(C c) noexcept { return append(view(&c, 1)); }
    // Room for `length` units, so that appends up to it allocate nothing.
    bool reserve(u64 length) noexcept { return units_.reserve(length + 1); }

    // Resizes to `length` units; new units are `fill`.
    bool resize(u64 length, C fill = C{}) noexcept
    {
        if (length == size()) return true;
        if (length == 0) {
            clear();
            return true;
        }
        u64 oldSize = size();
        if (!units_.reserve(length + 1)) return false;
        if (!units_.empty()) units_.popBack();
        if (length < oldSize)
            units_.resize(length);
        else
            while (units_.size() < length) units_.pushBack(fill);
        units_.pushBack(C{});
        return true;
    }

    void clear() noexcept { units_.clear(); }

    friend bool operator==(const tBasicString& a, const tBasicString& b) noexcept { return a.str() == b.str(); }
    friend bool operator==(const tBasicString& a, view b) noexcept { return a.str() == b; }

private:
    static constexpr C kEmpty[1] = {C{}};

    tVector<C> units_;  // the text and its terminator, or nothing for an empty string
};

using tNString = tBasicString<char>;
using tWString = tBasicString<char16_t>;

}  // namespace nQVVEK100
