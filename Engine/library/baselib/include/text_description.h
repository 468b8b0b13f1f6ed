#pragma once
// The text descriptions our data tools read (gscene models, particle
// effects): one statement per line, words separated by blanks, "#" starts a
// comment that runs to the end of the line; a word in double quotes may hold
// blanks and "#" ("White Fire"), and stands apart from its neighbours; a
// line with a NUL character is refused (the names the tools write are C
// strings).  A parser derives from
// cTextDescription, handles one statement at a time in Statement() (its
// words in m_words, m_words[0] the keyword) and reports what is wrong
// through Fail, which names the line.
//
//     class cColourParser : public cTextDescription {
//     public:
//         explicit cColourParser(std::string* error) : cTextDescription("colour description", error) {}
//     private:
//         bool Statement() override
//         {
//             float red;
//             return m_words[0] == "red" ? Float(1, red) : Fail("\"%s\" is unknown", m_words[0].c_str());
//         }
//     };
//     const bool ok = cColourParser(&error).Parse(text);
//
// RunDescriptionTool is the command line such a tool has:
// TOOL DESCRIPTION OUTPUT, with "-" for a description on standard input.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class cTextDescription {
public:
    virtual ~cTextDescription();

    // Every statement in order, then Finish; false at the first failure.
    bool Parse(const std::string& text);

protected:
    // `what` opens every error message ("model description: line 3: ...").
    cTextDescription(std::string what, std::string* error);

    virtual bool Statement() = 0;
    virtual bool Finish() { return true; }

    // Logs "<what>: line N: <message>", keeps "line N: <message>" in the
    // caller's error text and answers false.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Word i as a finite float, read in the C locale.
    bool Float(size_t i, float& v);
    // Word i as a whole number from 0 to max.
    bool Uint(size_t i, uint32_t& v, uint32_t max = 0xFFFFFFFFu);

    std::vector<std::string> m_words;
    int m_line = 0;

private:
    // The line's words into m_words; false (logged) for a quote left open,
    // an empty quoted word or a quote inside a word.
    bool SplitWords(const std::string& line);

    std::string m_what;
    std::string* m_error;
};

// TOOL DESCRIPTION OUTPUT: reads the description (a file, or standard input
// for "-"), hands its text and the folder it lies in to `compile`, saves
// what that gives (SaveFileReplacing: a failed save keeps the old file).
// Answers 0 when written, 1 when reading, compiling or
// writing failed (logged), 2 for other arguments (usage on standard error).
int RunDescriptionTool(const std::vector<std::string>& args, const std::string& tool, const std::string& outputExtension,
                       const std::function<bool(const std::string& text, const std::string& folder,
                                                std::vector<uint8_t>& out)>& compile);
