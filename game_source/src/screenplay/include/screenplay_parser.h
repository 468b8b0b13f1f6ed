#pragma once
// cParser: the story script's small language.  A command line is "#" and a
// command word, then (after the first blank or tab) its arguments, split at
// "," and ";" with each piece trimmed.  A condition is one or more parts
// joined by "&", all of which must hold; a part is
//   "level:N"        the player owns at least N stars (free stars and the
//                    stars put into buildings); N in C notation, base 0
//   A op B           op one of "=", "==", "!=", "<", ">", "<=", ">=";
//                    operands "$name" (a profile variable) or plain text;
//                    "=" and "!=" compare texts, the others numbers (atof)
//   name             a variable of that name is stored in the profile
// There is no "or", no negation and no grouping.  Conditions read the
// active profile (Profile::m_active); without one every variable is empty
// and the player owns no stars.
//
//     cParser parser;
//     std::string command, rest;
//     std::vector<std::string> args;
//     if (parser.parseCommand("#set $gold=10, $wood=$gold", command, rest))
//         parser.splitArgs(rest, ",;", args);            // "$gold=10", "$wood=$gold"
//     bool rich = parser.evalCondition("$gold>=10 & level:3");
//
// Pure functions of their texts and the profile; game thread only.
#include <string>
#include <vector>

// The text without its leading (trailing) blanks, newlines, tabs and
// carriage returns; a text made only of those, or an empty one, comes back
// as it is.
std::string trimLeft(const std::string& text);
std::string trimRight(const std::string& text);

class cParser {
public:
    // The pieces of the text between any of the separator characters, each
    // trimmed, empty ones included ("a,,b" gives three, "a," two); an empty
    // text gives none.  Answers true.
    bool splitArgs(const std::string& text, const std::string& separators, std::vector<std::string>& out) const;
    // Splits a command line into its word and the untrimmed rest after the
    // first blank or tab (none: no arguments, the word trimmed).  False,
    // changing nothing, when the text does not begin with "#".
    bool parseCommand(const std::string& text, std::string& command, std::string& arguments) const;
    // Whether every "&"-joined part holds (an empty condition holds).
    bool evalCondition(const std::string& text) const;
    // Whether one trimmed part holds.
    bool evalOneCondition(const std::string& text) const;
    // The value of an operand: "$name" reads the variable, anything else is
    // itself.
    std::string evalValue(const std::string& text) const;
};
