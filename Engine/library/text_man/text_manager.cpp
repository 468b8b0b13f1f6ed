/*
 * Keeps translated wide strings in a tree of chapter, section and phrase and looks them up by
 * three names or by one slash-separated key. Texts arrive from XML through add_texts_xml, which
 * picks the variant groups and hands each to the LoadFromXml overloads, one per level of the tree,
 * or singly through add_text. Both roads write into m_chapters, where a later text replaces an
 * earlier one under the same names. A failed lookup yields the shared empty string.
 */
#include "text_manager.h"

#include <vector>

#include "converter.h"
#include "log.h"
#include "string_utils.h"
#include "text_resource.h"
#include "xml.h"
#include "xml_resource.h"

namespace {

// Replaces every occurrence, left to right, resuming after the inserted text.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with)
{
    // An empty pattern matches at every position, so the loop below would never end.
    if (what.empty())
        return;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The value of an attribute, or the fallback when the element lacks it.
std::string AttribOr(const cXmlNode* node, const char* name, const char* fallback)
{
    const cXmlNode* attrib = node->find_attrib(name);
    return attrib ? attrib->value : std::string(fallback);
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Looks only at positions below end, so passing a separator's own index finds the one before it.
// Testing i - 1 keeps the unsigned index from wrapping at zero.
size_t FindLastSeparator(const std::string& text, size_t end)
{
    for (size_t i = end; i > 0; --i) {
        if (IsSeparator(text[i - 1]))
            return i - 1;
    }
    return std::string::npos;
}

}  // namespace

cTextManager::cTextManager()
{
    LOG_MESSAGE("sigleton creation: %s", __FILE__);
    Singletone<cResourceManager>::instance()->Register("text_resource", ResCreate<cTextResource>);
}

cTextManager::~cTextManager() {}

const std::wstring& cTextManager::EmptyText()
{
    // Never destroyed: lookups may still happen from destructors at exit.
    static const std::wstring* const empty = new std::wstring();
    return *empty;
}

std::wstring cTextManager::DecodePhraseText(const std::string& text)
{
    std::string bytes(text);
    ReplaceAll(bytes, "\\n", "\n");
    // The pair must shrink to a lone "&#xA;" before the next line turns that into a line feed; the
    // other way round "&#xD;" would stay in the text.
    ReplaceAll(bytes, "&#xD;&#xA;", "&#xA;");
    ReplaceAll(bytes, "&#xA;", "\n");
    std::wstring wide;
    converter::utf8_to_wchar(bytes, wide);
    return wide;
}

// Without variants the children of a "texts" block are chapters; with variants they are groups
// that hold chapters, one level deeper. "common" loads first and the named groups follow in the
// order given, so for a then b a phrase found in all three ends up with b's text. A name without a
// group is skipped.
bool cTextManager::add_texts_xml(res_ptr<cXmlResource>& xml, const std::string& variants)
{
    if (xml.empty())
        return false;
    cXmlNode* container = xml->root()->find_child("group");
    if (!container)
        return false;

    std::vector<std::string> names;
    utils::split(variants, ", ", names);

    for (cXmlNode* block = container->first_child(); block; block = block->next()) {
        if (AttribOr(block, "name", "") != "texts")
            continue;
        if (variants.empty()) {
            LoadFromXml(block);
            continue;
        }
        // Variant groups by name; of two with one name the later one counts.
        std::map<std::string, cXmlNode*> groups;
        for (cXmlNode* group = block->first_child(); group; group = group->next())
            groups[AttribOr(group, "name", "")] = group;
        auto common = groups.find("common");
        if (common != groups.end())
            LoadFromXml(common->second);
        for (const std::string& name : names) {
            auto found = groups.find(name);
            if (found != groups.end())
                LoadFromXml(found->second);
        }
    }
    return true;
}

void cTextManager::LoadFromXml(cXmlNode* chapters)
{
    if (!chapters)
        return;
    for (cXmlNode* node = chapters->first_child(); node; node = node->next()) {
        // Indexing creates the chapter or reopens an existing one, so repeated loads merge.
        if (node->name == "group")
            LoadFromXml(m_chapters[AttribOr(node, "name", "default")], node);
    }
}

void cTextManager::LoadFromXml(sChapter& chapter, cXmlNode* node)
{
    if (!node)
        return;
    for (cXmlNode* child = node->first_child(); child; child = child->next()) {
        if (child->name == "group")
            LoadFromXml(chapter[AttribOr(child, "name", "default")], child);
    }
}

// Names of groups nested inside a section are ignored: their phrases all land in this one section,
// and of two with one name the later in the document stays.
void cTextManager::LoadFromXml(sSection& section, cXmlNode* node)
{
    if (!node)
        return;
    // Walks the section's subtree in document order without recursion (the
    // nesting of "group"s inside a section has no limit).
    cXmlNode* child = node->first_child();
    while (child) {
        if (child->name == "phrase") {
            section[AttribOr(child, "name", "def")] = DecodePhraseText(AttribOr(child, "text", "def"));
        } else if (child->name == "group" && child->first_child()) {
            child = child->first_child();
            continue;
        }
        // Next in document order: the sibling, else the nearest ancestor's
        // sibling below the section.
        while (child && child != node && !child->next())
            child = child->parent();
        // Having climbed back to the section itself, the walk is over; going on would stray into
        // its siblings.
        if (!child || child == node)
            break;
        child = child->next();
    }
}

void cTextManager::add_text(const std::string& chapter, const std::string& section, const std::string& phrase,
                            const std::wstring& text)
{
    m_chapters[chapter][section][phrase] = text;
}

// Splits from the right, so extra separators stay in the chapter: "a/b/c/d" has last = 5 and
// before = 3, giving chapter "a/b", section "c", phrase "d". "menu/ok" gives "default", "menu",
// "ok", and a bare "ok" uses "default" twice.
void cTextManager::SplitKey(const std::string& key, std::string& chapter, std::string& section,
                            std::string& phrase)
{
    chapter = "default";
    section = "default";
    const size_t last = FindLastSeparator(key, key.size());
    if (last == std::string::npos) {
        phrase = key;
        return;
    }
    phrase = key.substr(last + 1);
    const size_t before = FindLastSeparator(key, last);
    if (before == std::string::npos) {
        section = key.substr(0, last);
        return;
    }
    section = key.substr(before + 1, last - before - 1);
    chapter = key.substr(0, before);
}

const std::wstring& cTextManager::get_text(const std::string& key) const
{
    std::string chapter, section, phrase;
    SplitKey(key, chapter, section, phrase);
    return get_text(chapter, section, phrase);
}

// Uses find because indexing would add entries on a miss. The caller cannot tell a missing phrase
// from one stored empty.
const std::wstring& cTextManager::get_text(const std::string& chapter, const std::string& section,
                                           const std::string& phrase) const
{
    auto c = m_chapters.find(chapter);
    if (c == m_chapters.end())
        return EmptyText();
    auto s = c->second.find(section);
    if (s == c->second.end())
        return EmptyText();
    auto p = s->second.find(phrase);
    if (p == s->second.end())
        return EmptyText();
    return p->second;
}
