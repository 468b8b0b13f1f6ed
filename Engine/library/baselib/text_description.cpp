/*
 * Reads line-based text descriptions and drives the command-line tools that compile them into
 * binary files. Parse splits each line into m_words, hands non-empty ones to Statement and calls
 * Finish after the last line. Fail returns false, so an error can be reported and passed up in one
 * return, and the first one stops the parse.
 */
#include "text_description.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <sstream>

#include "file.h"
#include "log.h"
#include "utils.h"

cTextDescription::cTextDescription(std::string what, std::string* error) : m_what(std::move(what)), m_error(error) {}

cTextDescription::~cTextDescription() = default;

bool cTextDescription::Parse(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        ++m_line;
        // Names are C strings in the files the tools write: a NUL would cut them.
        if (line.find('\0') != std::string::npos)
            return Fail("a NUL character");
        if (!SplitWords(line))
            return false;
        // Blank and comment-only lines end here, so Statement can rely on m_words[0].
        if (m_words.empty())
            continue;
        if (!Statement())
            return false;
    }
    return Finish();
}

bool cTextDescription::SplitWords(const std::string& line)
{
    m_words.clear();
    // Carriage return counts as blank, so lines ending in CR LF parse like the others.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    size_t i = 0;
    while (i < line.size()) {
        if (blank(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '#')
            break;
        // The line: size "two words" 3 # note, yields three words: size, two words, and 3. The
        // quotes are dropped, and a # inside them is kept as text.
        size_t end;
        if (line[i] == '"') {
            end = line.find('"', i + 1);
            if (end == std::string::npos)
                return Fail("a quoted word without its closing quote");
            if (end == i + 1)
                return Fail("an empty quoted word");
            m_words.push_back(line.substr(i + 1, end - i - 1));
            ++end;
        } else {
            end = i;
            while (end < line.size() && !blank(line[end]) && line[end] != '#' && line[end] != '"')
                ++end;
            m_words.push_back(line.substr(i, end - i));
        }
        // A word must be followed by a blank, a comment or the line's end, so both ab"c" and "a"b
        // are refused.
        if (end < line.size() && !blank(line[end]) && line[end] != '#')
            return Fail("a quote inside a word");
        i = end;
    }
    return true;
}

// Logs the message and, if the caller gave an error string, stores it there with the line number.
// Text beyond 399 characters is cut. An error raised from Finish carries the number of the last
// line read.
bool cTextDescription::Fail(const char* format, ...)
{
    char buffer[400];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    const std::string full = "line " + std::to_string(m_line) + ": " + buffer;
    LOG_ERROR("%s: %s", m_what.c_str(), full.c_str());
    if (m_error)
        *m_error = full;
    return false;
}

bool cTextDescription::Float(size_t i, float& v)
{
    if (i >= m_words.size())
        return Fail("%s: a number is missing", m_words[0].c_str());
    const char* s = m_words[i].c_str();
    char* end = nullptr;
    errno = 0;
    const double d = utils::StrToDoubleC(s, &end);
    // Rejects an empty parse, trailing characters as in 1.5x, infinities and NaN. The FLT_MAX
    // check must precede the cast, since converting an out-of-range double to float is undefined.
    // On failure v keeps its value.
    if (end == s || *end != '\0' || errno == ERANGE || !std::isfinite(d) || std::fabs(d) > FLT_MAX)
        return Fail("%s: \"%s\" is not a number", m_words[0].c_str(), s);
    v = static_cast<float>(d);
    return true;
}

bool cTextDescription::Uint(size_t i, uint32_t& v, uint32_t max)
{
    if (i >= m_words.size())
        return Fail("%s: a number is missing", m_words[0].c_str());
    const char* s = m_words[i].c_str();
    char* end = nullptr;
    errno = 0;
    const unsigned long long u = std::strtoull(s, &end, 10);
    // The minus sign needs its own test because strtoull accepts it and wraps the value:
    // -18446744073709551615 would come out as 1.
    if (end == s || *end != '\0' || errno == ERANGE || s[0] == '-' || u > max)
        return Fail("%s: \"%s\" is not a number from 0 to %u", m_words[0].c_str(), s, max);
    v = static_cast<uint32_t>(u);
    return true;
}

// Returns the process exit code: 2 for wrong usage, 1 for a failed read, compile or write, 0 on
// success. The output is touched only after compile succeeds, so a faulty description leaves an
// earlier output file alone.
int RunDescriptionTool(const std::vector<std::string>& args, const std::string& tool, const std::string& outputExtension,
                       const std::function<bool(const std::string& text, const std::string& folder,
                                                std::vector<uint8_t>& out)>& compile)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s DESCRIPTION OUTPUT%s\n"
                             "  DESCRIPTION: a text description (\"-\" reads standard input)\n",
                     tool.c_str(), outputExtension.c_str());
        return 2;
    }
    std::string text;
    if (!ReadToolInput(tool.c_str(), args[0], text))
        return 1;
    // The folder is handed to compile: "a/b.txt" gives "a", while "b.txt" and standard input give
    // ".".
    const size_t slash = args[0] == "-" ? std::string::npos : args[0].rfind('/');
    const std::string folder = slash == std::string::npos ? "." : args[0].substr(0, slash);
    std::vector<uint8_t> bytes;
    if (!compile(text, folder, bytes))
        return 1;
    if (!SaveFileReplacing(args[1], bytes.data(), bytes.size())) {
        LOG_ERROR("%s: writing %s failed", tool.c_str(), args[1].c_str());
        return 1;
    }
    return 0;
}
