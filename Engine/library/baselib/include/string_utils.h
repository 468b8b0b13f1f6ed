#pragma once
// Splitting texts into tokens, and right-to-left runs put in display order.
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

// The text in the order a left-to-right renderer must draw it so that
// Hebrew reads right: the text is cut into runs of right-to-left letters
// (U+0590..U+05FF, U+FB1D..U+FB40) and runs of everything else, a space
// staying in the run it stands in; right-to-left runs are reversed and the
// runs are put in reverse order.  A text without such letters comes back
// unchanged.
//
//     convert_to_display_string(L"ab \x05D0\x05D1") == L"\x05D1\x05D0ab "
std::wstring convert_to_display_string(const std::wstring& text);

}  // namespace utils
