#include "string_utils.h"

namespace {

template <class S>
void SplitText(const S& text, const S& delimiters, std::vector<S>& out)
{
    typename S::size_type pos = 0;
    while (pos < text.size()) {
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

}  // namespace utils
