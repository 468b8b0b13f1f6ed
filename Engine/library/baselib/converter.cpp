/*
 * Converts text between UTF-8 and wide strings, one wide character per code point. Decoding runs
 * through utf8_to_wchar and encoding through append_utf8; the convert overloads and the to_wide
 * and to_utf8 helpers end in one of those two. Nothing here reports an error: input that cannot be
 * converted becomes the replacement character 0xFFFD.
 */
#include "converter.h"

#include <cstdint>

namespace converter {

void utf8_to_wchar(const std::string& from, std::wstring& to)
{
    to.clear();
    if (from.empty()) return;
    // The text ends at the first NUL byte, if there is one, so whatever follows it in the string
    // is not converted.
    const size_t end = from.find('\0') == std::string::npos ? from.size() : from.find('\0');
    size_t i = 0;
    auto byte = [&](size_t k) { return static_cast<unsigned char>(from[k]); };
    while (i < end) {
        unsigned char b = byte(i);
        if (b < 0x80) {
            to.push_back(static_cast<wchar_t>(b));
            i += 1;
        } else if ((b & 0xE0) == 0xC0) {
            if (i + 1 >= end) break;  // cut off below
            // The lead byte gives the upper five bits and the next byte the lower six: C3 A9
            // becomes (3 << 6) | 0x29 = 0xE9.
            to.push_back(static_cast<wchar_t>(((b & 0x1F) << 6) | (byte(i + 1) & 0x3F)));
            i += 2;
        } else if ((b & 0xF0) == 0xE0) {
            if (i + 2 >= end) break;
            to.push_back(static_cast<wchar_t>(
                ((b & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F)));
            i += 3;
        } else {
            to.push_back(static_cast<wchar_t>(0xFFFD));
            i += 1;
        }
    }
    // A sequence cut off by the end of the text gives one replacement character.
    if (i < end) to.push_back(static_cast<wchar_t>(0xFFFD));
}

void convert(const std::string& from, std::wstring& to)
{
    utf8_to_wchar(from, to);
}

void append_utf8(std::string& out, int32_t c)
{
    if (c < 0 || c > 0x10FFFF) c = 0xFFFD;  // not a character
    if (c <= 0x7F) {
        out.push_back(static_cast<char>(c));
    } else if (c <= 0x7FF) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c <= 0xFFFF) {
        // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void convert(const std::wstring& from, std::string& to)
{
    std::string out;
    // Each character gives at least one byte, so this is a lower bound and the string may still
    // grow.
    out.reserve(from.size());
    for (wchar_t wc : from)
        append_utf8(out, static_cast<int32_t>(wc));
    to.swap(out);
}

std::wstring to_wide(const std::string& utf8)
{
    std::wstring result;
    utf8_to_wchar(utf8, result);
    return result;
}

std::string to_utf8(const std::wstring& wide)
{
    std::string result;
    convert(wide, result);
    return result;
}

}  // namespace converter
