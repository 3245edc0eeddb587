// The wide string of relay, channel and topology names: compared and ordered without regard to case.
#pragma once

#include "lib/utils/caseFolding.h"
#include "platform/vek/tString.h"

namespace nQVCALD100 {

class tCaseInsensitiveBasicString : public nQVVEK100::tWString {
public:
    using nQVVEK100::tWString::tBasicString;
    tCaseInsensitiveBasicString() noexcept = default;
    tCaseInsensitiveBasicString(const nQVVEK100::tWString& text) noexcept : nQVVEK100::tWString(text) { }

    i32 compare(std::u16string_view other) const noexcept { return caseInsensitiveCompare(str(), other); }

    friend bool operator==(const tCaseInsensitiveBasicString& a, const tCaseInsensitiveBasicString& b) noexcept
    {
        return a.compare(b.str()) == 0;
    }
    friend bool operator<(const tCaseInsensitiveBasicString& a, const tCaseInsensitiveBasicString& b) noexcept
    {
        return a.compare(b.str()) < 0;
    }
};

// Name equality for any two views. Names are mostly looked up as they were written, and equal units
// need no folding.
inline bool sameName(std::u16string_view a, std::u16string_view b) noexcept
{
    return a == b || caseInsensitiveCompare(a, b) == 0;
}

}  // namespace nQVCALD100

namespace nQVKOR100 {

// Relay, channel and topology names, and views of them.
using tName = nQVCALD100::tCaseInsensitiveBasicString;
using tNameView = std::u16string_view;
using nQVCALD100::sameName;

}  // namespace nQVKOR100
