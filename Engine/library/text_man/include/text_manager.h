#pragma once
// Localised texts: every text the player reads is looked up by key.
//
// The table has three levels, chapter / section / phrase, each keyed by a
// byte string (case-sensitive, compared byte for byte; the empty name is a
// valid key), the leaf a wide string.  It is filled once during start-up
// from XML resources (add_texts_xml, one call per file, in order) and by
// add_text, and only read afterwards; there is no lock.
//
//     res_ptr<cXmlResource> xml("texts");
//     Singletone<cTextManager>::instance()->add_texts_xml(xml, "mobile,iphone");
//     const std::wstring& title = Singletone<cTextManager>::instance()->get_text("exit_title");
//
// Layout of a text file: the root element's first "group" child is the
// container; its children named "texts" (attribute "name") are text blocks.
// Without variants a block holds the chapters; with variants it holds
// variant groups (keyed by "name") that hold the chapters: "common" is read
// first, then each listed variant in list order.  A chapter is a "group"
// holding section "group"s (names default to "default"); a section holds
// "phrase" elements (attributes "name" and "text", both "def" when absent)
// and possibly nested "group"s whose phrases join the same section.  Later
// sources replace phrases of the same key.
//
// A key that names nothing gives an empty text; a miss is never reported.
#include <map>
#include <string>

#include "resource_manager.h"
#include "singleton.h"

class cXmlNode;
class cXmlResource;

// Phrase name -> text.
typedef std::map<std::string, std::wstring> sSection;
// Section name -> section.
typedef std::map<std::string, sSection> sChapter;
// Chapter name -> chapter: a whole text table.
typedef std::map<std::string, sChapter> sTextTable;

class cTextManager : public Singletone<cTextManager> {
public:
    // Empty table; registers the resource type "text_resource".
    cTextManager();
    ~cTextManager() override;

    // Loads one text file, reading the variant groups named in `variants`
    // (names separated by commas and blanks) after "common"; an empty list
    // reads the text blocks as chapter lists.  False (nothing loaded) for an
    // empty handle or a root without a "group" child; true otherwise, also
    // when no text block was found.
    bool add_texts_xml(res_ptr<cXmlResource>& xml, const std::string& variants);

    // Sets one phrase, creating chapter and section as needed.
    void add_text(const std::string& chapter, const std::string& section, const std::string& phrase,
                  const std::wstring& text);

    // Looks a key up: "phrase", "section/phrase" or "chapter/section/phrase"
    // (a backslash separates like a slash; the chapter may itself hold
    // separators).  Chapter and section default to "default".
    const std::wstring& get_text(const std::string& key) const;
    // Exact lookup; never inserts.  A missing level gives the empty text.
    const std::wstring& get_text(const std::string& chapter, const std::string& section,
                                 const std::string& phrase) const;

    // The three levels of the reading: a chapter list (children "group"),
    // one chapter (its section "group"s), one section (its phrases).
    void LoadFromXml(cXmlNode* chapters);
    void LoadFromXml(sChapter& chapter, cXmlNode* node);
    void LoadFromXml(sSection& section, cXmlNode* node);

    const sTextTable& GetTable() const { return m_chapters; }

    // How get_text(key) splits a key.
    static void SplitKey(const std::string& key, std::string& chapter, std::string& section,
                         std::string& phrase);
    // The stored form of a phrase's attribute text: backslash-n, "&#xD;&#xA;"
    // and "&#xA;" become line feeds, then UTF-8 is decoded.
    static std::wstring DecodePhraseText(const std::string& text);
    // The text every miss answers.
    static const std::wstring& EmptyText();

private:
    sTextTable m_chapters;
};
