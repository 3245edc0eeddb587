// Splits the comma-separated relay and channel lists. Runs of delimiters separate like one, leading
// and trailing delimiters yield nothing, and no token is empty; blanks belong to the tokens.
#pragma once

#include "lib/utils/caseFolding.h"

#include <string_view>

namespace nQVKOR100 {

class tWideStringTokenizer {
public:
    // Both views must outlive the tokenizer.
    tWideStringTokenizer(std::u16string_view text, std::u16string_view delimiters) noexcept
        : text_(text), delimiters_(delimiters), position_(skipDelimiters(0))
    {
    }

    bool hasMoreTokens() const noexcept { return position_ < text_.size(); }

    // Called only while hasMoreTokens().
    std::u16string_view nextToken() noexcept
    {
        u64 end = position_;
        while (end < text_.size() && !isDelimiter(text_[end])) ++end;
        std::u16string_view token = text_.substr(position_, end - position_);
        position_ = skipDelimiters(end);
        return token;
    }

private:
    bool isDelimiter(char16_t unit) const noexcept
    {
        for (char16_t delimiter : delimiters_)
            if (nQVCALD100::caseInsensitiveCompare(std::u16string_view(&unit, 1), std::u16string_view(&delimiter, 1)) ==
                0)
                return true;
        return false;
    }
    u64 skipDelimiters(u64 from) const noexcept
    {
        while (from < text_.size() && isDelimiter(text_[from])) ++from;
        return from;
    }

    std::u16string_view text_;
    std::u16string_view delimiters_;
    u64 position_;
};

}  // namespace nQVKOR100
