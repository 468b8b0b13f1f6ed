// Right-to-left runs put in the order a left-to-right renderer draws them.
#include <gtest/gtest.h>

#include <string>

#include "string_utils.h"

namespace {

// Test texts written with stand-ins: A B C for Hebrew letters (U+05D0,
// U+05D1, U+05D2), F for a presentation form (U+FB1D), G for U+FB40, Z for
// U+FB41 (just past the right-to-left range), _ for a space.
std::wstring Text(const std::string& pattern)
{
    std::wstring out;
    for (char c : pattern) {
        switch (c) {
        case 'A': out += wchar_t(0x05D0); break;
        case 'B': out += wchar_t(0x05D1); break;
        case 'C': out += wchar_t(0x05D2); break;
        case 'F': out += wchar_t(0xFB1D); break;
        case 'G': out += wchar_t(0xFB40); break;
        case 'Z': out += wchar_t(0xFB41); break;
        case '_': out += L' '; break;
        default: out += wchar_t(c); break;
        }
    }
    return out;
}

TEST(DisplayOrder, RightToLeftRunsAreReversedAndTheRunsPutInReverseOrder)
{
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"a_b,_c!", "a_b,_c!"},
        {"ABC", "CBA"},
        {"A_B_C", "C_B_A"},
        {"ab_AB", "BAab_"},
        {"AB_ab", "ab_BA"},
        {"A_12", "12_A"},        // digits keep their order
        {"AB12C", "C12BA"},
        {"__AB", "BA__"},        // leading spaces are a run of their own
        {"AB__", "__BA"},
        {"xA_By", "yB_Ax"},
        {"FG", "GF"},            // the presentation forms up to U+FB40
        {"FZ", "ZF"},            // U+FB41 is left-to-right: two runs
        {"CZA", "AZC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::wstring text = Text(c.text);
        EXPECT_EQ(utils::convert_to_display_string(text), Text(c.shown));
        EXPECT_EQ(text, Text(c.text)) << "the argument is left alone";
    }
}

}  // namespace
