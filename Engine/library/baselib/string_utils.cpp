/*
 * Splits narrow or wide text at a set of delimiter characters, and reorders wide text holding
 * right-to-left characters into left-to-right display order.
 */
#include "string_utils.h"

namespace {

template <class S>
void SplitText(const S& text, const S& delimiters, std::vector<S>& out)
{
    typename S::size_type pos = 0;
    while (pos < text.size()) {
        // Skipping all leading delimiters means no empty pieces: ",a,,b," split at "," gives "a"
        // and "b". Pieces are appended, so earlier contents of out stay.
        const typename S::size_type begin = text.find_first_not_of(delimiters, pos);
        if (begin == S::npos)
            return;
        typename S::size_type end = text.find_first_of(delimiters, begin);
        if (end == S::npos)
            end = text.size();
        out.push_back(text.substr(begin, end - begin));
        pos = end;
    }
}

bool IsRightToLeft(wchar_t c) { return (c >= 0x0590 && c <= 0x05FF) || (c >= 0xFB1D && c <= 0xFB40); }

}  // namespace

namespace utils {

void split(const std::string& text, const std::string& delimiters, std::vector<std::string>& out)
{
    SplitText(text, delimiters, out);
}

void split(const std::wstring& text, const std::wstring& delimiters, std::vector<std::wstring>& out)
{
    SplitText(text, delimiters, out);
}

std::wstring convert_to_display_string(const std::wstring& text)
{
    std::wstring result;
    std::wstring run;
    bool rtl = false;  // direction of the current run
    for (const wchar_t c : text) {
        // A space keeps the current direction and joins its run. Finished runs go in front of the
        // result: "ab" followed by right-to-left X, Y becomes "YXab".
        if (c != L' ' && IsRightToLeft(c) != rtl) {
            result.insert(0, run);
            run.clear();
            rtl = !rtl;
        }
        if (rtl)
            run.insert(run.begin(), c);
        else
            run.push_back(c);
    }
    result.insert(0, run);
    return result;
}

}  // namespace utils
