#pragma once
// Text conversion between UTF-8 byte strings and wide strings.
//
// Wide strings hold characters of the Basic Multilingual Plane. UTF-8 input is
// read up to its first zero byte: one-, two- and three-byte sequences decode
// (continuation bytes are taken as they are, without checking their prefix);
// any other byte with the top bit set (a stray continuation byte, the lead of a
// four-byte or longer sequence) gives U+FFFD and the reader moves on by one
// byte. A sequence cut off by the end of the input gives one U+FFFD and ends
// the text.
#include <cstdint>
#include <string>

namespace converter {

// UTF-8 to wide; the result replaces `to`.
void utf8_to_wchar(const std::string& from, std::wstring& to);
// UTF-8 to wide (the same as utf8_to_wchar).
void convert(const std::string& from, std::wstring& to);
// Wide to UTF-8. Characters up to U+FFFF take one to three bytes (surrogate
// values encode like any other); U+10000 to U+10FFFF take the four-byte
// form; values that are no character (negative, above U+10FFFF) become U+FFFD.
void convert(const std::wstring& from, std::string& to);

// Appends one character in UTF-8 (the same encoding as convert above).
void append_utf8(std::string& out, int32_t code);

// Returning forms of the same conversions.
std::wstring to_wide(const std::string& utf8);
std::string to_utf8(const std::wstring& wide);

}  // namespace converter
