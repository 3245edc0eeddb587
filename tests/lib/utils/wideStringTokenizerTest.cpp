#include "lib/utils/tWideStringTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nQVKOR100::tWideStringTokenizer;

std::vector<std::u16string> tokensOf(std::u16string_view text)
{
    std::vector<std::u16string> tokens;
    for (tWideStringTokenizer tokenizer(text, u","); tokenizer.hasMoreTokens();)
        tokens.emplace_back(tokenizer.nextToken());
    return tokens;
}

TEST(WideStringTokenizer, CommasSeparateAndNoTokenIsEmpty)
{
    using tTokens = std::vector<std::u16string>;
    struct tCase {
        std::u16string_view text;
        tTokens tokens;
    } cases[] = {
        {u"", {}},
        {u",,,", {}},
        {u"k1", {u"k1"}},
        {u",k1,,k2,", {u"k1", u"k2"}},
        {u"k1, k2 ,", {u"k1", u" k2 "}},
    };
    for (u64 i = 0; i < std::size(cases); ++i) EXPECT_EQ(tokensOf(cases[i].text), cases[i].tokens) << "case " << i;
}

}  // namespace
