#pragma once
// Splitting texts into tokens.
#include <string>
#include <vector>

namespace utils {

// Appends to `out`, in order, every maximal run of characters of `text` that
// holds none of the characters of `delimiters` (each character of it is a
// delimiter).  Leading, trailing and repeated delimiters give no empty
// tokens; an empty text, or one made only of delimiters, appends nothing.
// `out` is not cleared first.  With no delimiters the whole (non-empty) text
// is one token.
void split(const std::string& text, const std::string& delimiters, std::vector<std::string>& out);
void split(const std::wstring& text, const std::wstring& delimiters, std::vector<std::wstring>& out);

}  // namespace utils
