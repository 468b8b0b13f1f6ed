// UTF-8 <-> wide conversion, lower-casing, Adler-32, the byte block and the
// platform feature list.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "converter.h"
#include "utils.h"

namespace {

// Compares text conversion and small utilities with fixed expected results, and the checksum of a
// long block with a plain calculation made in the test. Both Hex overloads spell out result and
// expectation, so zero characters, surrogates and invalid UTF-8 stay readable in a failure
// message. The conversion tables write into strings that already hold text, which proves that the
// output is replaced and not appended to. The feature test works on a global list and so clears it
// before and after.
std::string Hex(const std::wstring& w)
{
    std::string out;
    char buf[16];
    for (wchar_t c : w) {
        // The cast prints a negative character as its bit pattern, -5 as FFFFFFFB. A space, eight
        // digits and the terminator need 10 of the 16 bytes.
        snprintf(buf, sizeof(buf), "%s%X", out.empty() ? "" : " ", static_cast<unsigned>(c));
        out += buf;
    }
    return out;
}

std::string Hex(const std::string& s)
{
    std::string out;
    char buf[8];
    // The loop variable is unsigned because a signed 0xC3 would be widened to a negative int and
    // printed as FFFFFFC3.
    for (unsigned char c : s) {
        snprintf(buf, sizeof(buf), "%s%02X", out.empty() ? "" : " ", c);
        out += buf;
    }
    return out;
}

}  // namespace

TEST(Utf8ToWide, DecodesOneToThreeBytesAndReplacesTheRest)
{
    struct Case {
        const char* what;
        std::string utf8;
        std::wstring wide;
    };
    // The decoder keeps the low six bits of a following byte without checking its prefix: C3 29
    // gives 0xC0 + 0x29 = 0xE9. A zero byte ends the text even inside a sequence, and a cut
    // sequence yields one replacement however many of its bytes are present.
    const Case cases[] = {
        {"ascii", "Az09 ~", L"Az09 ~"},
        {"two bytes", "\xC3\xA9", L"\u00e9"},
        {"three bytes", "\xE2\x82\xAC", L"\u20ac"},
        {"top of the BMP", "\xEF\xBF\xBF", std::wstring(1, wchar_t(0xFFFF))},
        {"four bytes: one replacement per byte", "\xF0\x9F\x98\x80",
         L"\ufffd\ufffd\ufffd\ufffd"},
        {"lone continuation byte", "\x80", L"\ufffd"},
        {"continuation as lead in text", "a\xBF" "b", L"a\ufffd" "b"},
        {"five-byte lead", "\xF8", L"\ufffd"},
        {"continuation prefix not checked", "\xC3\x29", std::wstring(1, wchar_t(0xE9))},
        {"over-long form passes through", "\xC0\x80x", std::wstring(1, wchar_t(0)) + L"x"},
        {"surrogate passes through", "\xED\xA0\x80", std::wstring(1, wchar_t(0xD800))},
        {"stops at the first zero byte", std::string("ab\0cd", 5), L"ab"},
        {"cut two-byte sequence", "a\xC3", L"a\ufffd"},
        {"cut three-byte sequence", "a\xE2\x82", L"a\ufffd"},
        {"cut by a zero byte", std::string("\xE2\x82\0\xAC", 4), L"\ufffd"},
        {"empty", "", L""},
    };
    for (const Case& c : cases) {
        std::wstring out = L"previous content";
        converter::utf8_to_wchar(c.utf8, out);
        EXPECT_EQ(Hex(out), Hex(c.wide)) << c.what;
        std::wstring viaConvert = L"x";
        converter::convert(c.utf8, viaConvert);
        EXPECT_EQ(Hex(viaConvert), Hex(c.wide)) << c.what;
    }
}

TEST(WideToUtf8, EncodesAndRoundTripsTheBasicPlane)
{
    struct Case {
        std::wstring wide;
        std::string utf8;
    };
    // The directions are not symmetric: U+1F600 is encoded in four bytes here, yet decoding those
    // bytes gives four replacements. Values above 0x10FFFF and negative ones become EF BF BD, the
    // replacement character.
    const Case cases[] = {
        {L"plain", "plain"},
        {std::wstring(1, wchar_t(0x7F)), "\x7F"},
        {std::wstring(1, wchar_t(0x80)), "\xC2\x80"},
        {L"\u00e9", "\xC3\xA9"},
        {std::wstring(1, wchar_t(0x7FF)), "\xDF\xBF"},
        {std::wstring(1, wchar_t(0x800)), "\xE0\xA0\x80"},
        {L"\u20ac", "\xE2\x82\xAC"},
        {std::wstring(1, wchar_t(0xD800)), "\xED\xA0\x80"},  // surrogates like any value
        {std::wstring(1, wchar_t(0xFFFF)), "\xEF\xBF\xBF"},
        {std::wstring(1, wchar_t(0x1F600)), "\xF0\x9F\x98\x80"},
        {std::wstring(1, wchar_t(0x110000)), "\xEF\xBF\xBD"},
        {std::wstring(1, wchar_t(-5)), "\xEF\xBF\xBD"},
        {L"", ""},
    };
    for (const Case& c : cases) {
        std::string out = "previous";
        converter::convert(c.wide, out);
        EXPECT_EQ(Hex(out), Hex(c.utf8)) << Hex(c.wide);
    }

    std::wstring all;
    // Starts at 1 because decoding stops at a zero. The loop relies on wchar_t being wider than 16
    // bits, otherwise c could not exceed 0xFFFF and it would not end.
    for (wchar_t c = 1; c <= 0xFFFF; ++c)
        all.push_back(c);
    EXPECT_TRUE(converter::to_wide(converter::to_utf8(all)) == all);
}

TEST(Utils, LowerCase)
{
    EXPECT_EQ(utils::to_lower(std::string("Data/PICS/Logo.PNG")), "data/pics/logo.png");
    // Bytes of a UTF-8 text are not characters on their own and stay as they are.
    EXPECT_EQ(utils::to_lower(std::string("\xC3\x89T\xC3\x89")), "\xC3\x89t\xC3\x89");
    EXPECT_TRUE(utils::to_lower(std::wstring(L"ABC xyz 09")) == L"abc xyz 09");
    EXPECT_EQ(utils::to_lower(std::string()), "");
}

TEST(Utils, Adler32)
{
    // The low half is 1 + 97 + 98 + 99 = 295 = 0x127; the high half adds up the running sums, 98 +
    // 196 + 295 = 589 = 0x24D.
    EXPECT_EQ(utils::CalculateAdler32Hash("abc", 3), 0x024D0127u);
    EXPECT_EQ(utils::CalculateAdler32Hash("", 0), 1u);
    EXPECT_EQ(utils::CalculateAdler32Hash("Wikipedia", 9), 0x11E60398u);

    // Long runs of large bytes: the sums must be reduced before they overflow.
    std::vector<unsigned char> block(3 * 1000 * 1000 + 11, 0xFF);
    // The reference reduces after every byte in 64 bits, so it cannot overflow. Unreduced, the
    // second sum would pass 32 bits after about 5800 bytes of 0xFF, and the block has 3000011.
    uint64_t a = 1, b = 0;
    for (unsigned char c : block) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(utils::CalculateAdler32Hash(block.data(), block.size()),
              static_cast<uint32_t>(b << 16 | a));
}

TEST(Utils, ByteArrayResizeKeepsThePrefix)
{
    ByteArray a;
    EXPECT_EQ(a.data(), nullptr);
    ASSERT_TRUE(a.Resize(4));
    for (int i = 0; i < 4; ++i)
        a.data()[i] = static_cast<unsigned char>(i + 1);
    const unsigned char* before = a.data();
    ASSERT_TRUE(a.Resize(4));
    EXPECT_EQ(a.data(), before);  // same size: nothing changes
    // Growing keeps the four bytes and fills the new ones with zeros.
    ASSERT_TRUE(a.Resize(6));
    EXPECT_EQ(std::vector<unsigned char>(a.data(), a.data() + 6),
              (std::vector<unsigned char>{1, 2, 3, 4, 0, 0}));
    ASSERT_TRUE(a.Resize(2));
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(a.data()[1], 2);
    ByteArray copy(a);
    EXPECT_NE(copy.data(), a.data());
    EXPECT_EQ(copy.data()[1], 2);
    // Size 0 counts as success and gives the block up, returning the array to its initial null
    // state.
    ASSERT_TRUE(a.Resize(0));
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.size(), 0u);
}

TEST(Utils, FeatureList)
{
    gSupportedFeatures.clear();
    EXPECT_FALSE(isFeaturesSupported("iPhone5"));
    enableFeatureSupport("iPhone5");
    enableFeatureSupport("no_ratings");
    // Enabling a name twice must leave one entry; the list keeps the order of first enabling.
    enableFeatureSupport("iPhone5");
    EXPECT_EQ(gSupportedFeatures, (std::vector<std::string>{"iPhone5", "no_ratings"}));
    EXPECT_TRUE(isFeaturesSupported("no_ratings"));
    // Names are matched with regard to case.
    EXPECT_FALSE(isFeaturesSupported("iphone5"));
    gSupportedFeatures.clear();
}
