/*
 * Evaluates the text pieces of a screenplay: it trims them, cuts argument lists, takes apart a
 * command that begins with '#' and decides whether a condition holds. evalCondition cuts its text
 * at '&' with splitArgs and hands the trimmed parts to evalOneCondition, which resolves both sides
 * of a comparison through evalValue. Variables and stars come from the active profile.
 */
#include "screenplay_parser.h"

#include <cstdlib>

#include "profile.h"

namespace {

const char kBlanks[] = " \n\t\r";

// Text as a number the way the script compares numbers.
float Number(const std::string& text) { return static_cast<float>(std::atof(text.c_str())); }

std::string Trim(const std::string& text) { return trimLeft(trimRight(text)); }

}  // namespace

std::string trimLeft(const std::string& text)
{
    // Text of blanks only has nothing to cut at and comes back unchanged.
    const std::size_t first = text.find_first_not_of(kBlanks);
    return first == std::string::npos ? text : text.substr(first);
}

std::string trimRight(const std::string& text)
{
    const std::size_t last = text.find_last_not_of(kBlanks);
    return last == std::string::npos ? text : text.substr(0, last + 1);
}

bool cParser::splitArgs(const std::string& text, const std::string& separators, std::vector<std::string>& out) const
{
    out.clear();
    if (text.empty())
        return true;
    std::size_t from = 0;
    for (;;) {
        const std::size_t cut = text.find_first_of(separators, from);
        // What follows the last separator is a piece too, even when empty: "a, b," cut at ","
        // gives "a", "b" and "".
        if (cut == std::string::npos) {
            out.push_back(Trim(text.substr(from)));
            return true;
        }
        out.push_back(Trim(text.substr(from, cut - from)));
        from = cut + 1;
    }
}

bool cParser::parseCommand(const std::string& text, std::string& command, std::string& arguments) const
{
    if (text.empty() || text[0] != '#')
        return false;
    // Only the first blank divides, so the arguments keep any further ones.
    const std::size_t blank = text.find_first_of(" \t", 1);
    if (blank == std::string::npos) {
        arguments.clear();
        command = Trim(text.substr(1));
    } else {
        command = text.substr(1, blank - 1);
        arguments = text.substr(blank + 1);
    }
    return true;
}

bool cParser::evalCondition(const std::string& text) const
{
    std::vector<std::string> parts;
    // Empty text gives no parts, so an empty condition holds.
    splitArgs(text, "&", parts);
    for (const std::string& part : parts)
        if (!evalOneCondition(part))
            return false;
    return true;
}

bool cParser::evalOneCondition(const std::string& text) const
{
    const Profile* profile = Profile::m_active;
    static const std::string kStars = "level:";
    if (text.compare(0, kStars.size(), kStars) == 0) {
        const int stars = Profile::ToInt(Trim(text.substr(kStars.size())));
        return stars <= (profile != nullptr ? profile->GetTotalStars() : 0);
    }

    const std::size_t at = text.find_first_of("=<>!");
    if (at == std::string::npos)
        return profile != nullptr && profile->GetVariables().count(text) != 0;

    // In "$gold>=10" the operator starts at 5 and the '=' after it makes it ">=", leaving "$gold"
    // and "10".
    const bool pair = at + 1 < text.size() && text[at + 1] == '=';
    const std::string op = text.substr(at, pair ? 2 : 1);
    const std::string left = evalValue(Trim(text.substr(0, at)));
    const std::string right = evalValue(Trim(text.substr(at + op.size())));
    // Equality compares text, so "1" and "1.0" differ; the order operators below compare numbers.
    if (op == "=" || op == "==")
        return left == right;
    if (op == "!=")
        return left != right;
    if (op == "!")
        return false;
    // atof gives 0 for text that does not start with a number, so an empty value counts as 0.
    const float a = Number(left);
    const float b = Number(right);
    if (op == "<")
        return a < b;
    if (op == ">")
        return a > b;
    if (op == "<=")
        return a <= b;
    return a >= b;  // ">="
}

std::string cParser::evalValue(const std::string& text) const
{
    if (text.empty() || text[0] != '$')
        return text;
    return Profile::m_active != nullptr ? Profile::m_active->GetVariable(text.substr(1)) : std::string();
}
