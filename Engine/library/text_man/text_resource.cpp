/*
 * A resource holding its own chapter, section and phrase table, filled either from its loader's
 * binary stream or from XML. Load and Save use the same table layout through cStream, while
 * LoadFromXml merges elements into whatever the table already holds. Lookups that fail share
 * cTextManager's empty string.
 */
#include "text_resource.h"

#include "converter.h"
#include "resource_manager.h"
#include "stream.h"
#include "xml.h"

namespace {

std::string AttribOr(const cXmlNode* node, const char* name, const char* fallback)
{
    const cXmlNode* attrib = node->find_attrib(name);
    return attrib ? attrib->value : std::string(fallback);
}

// Only the two characters backslash and 'n' become a line feed here.
std::wstring DecodeText(const std::string& text)
{
    std::string bytes(text);
    // The search resumes one past the match, just behind the single line feed put in: in a\nb the
    // match is at 1 and the search goes on from 2.
    for (size_t at = bytes.find("\\n"); at != std::string::npos; at = bytes.find("\\n", at + 1))
        bytes.replace(at, 2, "\n");
    std::wstring wide;
    converter::utf8_to_wchar(bytes, wide);
    return wide;
}

}  // namespace

cTextResource::cTextResource(const std::string& name, const cResourceLoader& loader) : cResource(name, loader) {}

cTextResource::~cTextResource() {}

bool cTextResource::Load()
{
    // A filled table is kept, so texts merged from XML survive a Load; after Unload the next Load
    // reads the stream again.
    if (!m_table.empty())
        return true;
    cMemoryStream data;
    if (m_loader.Load(data)) {
        // Reading has to begin at the stream's start, wherever the loader left the position.
        data.seek(0, SEEK_OFFSET_BEGIN);
        data.get(m_table);
    }
    return true;
}

bool cTextResource::Unload()
{
    m_table.clear();
    return true;
}

void cTextResource::RegisterObject() { Singletone<cResourceManager>::instance()->Add<cTextResource>(this); }

void cTextResource::UnregisterObject() { Singletone<cResourceManager>::instance()->Remove<cTextResource>(this); }

bool cTextResource::Save(cStream* stream)
{
    if (!stream)
        return false;
    stream->put(m_table);
    return true;
}

// Expects fixed nesting of "chapter", "section" and "phrase" elements and skips others at each
// level. A null element changes nothing and counts as success.
bool cTextResource::LoadFromXml(cXmlNode* element)
{
    if (!element)
        return true;
    for (cXmlNode* c = element->first_child(); c; c = c->next()) {
        if (c->name != "chapter")
            continue;
        sChapter& chapter = m_table[AttribOr(c, "name", "default")];
        for (cXmlNode* s = c->first_child(); s; s = s->next()) {
            if (s->name != "section")
                continue;
            sSection& section = chapter[AttribOr(s, "name", "default")];
            for (cXmlNode* p = s->first_child(); p; p = p->next()) {
                if (p->name == "phrase")
                    section[AttribOr(p, "name", "def")] = DecodeText(AttribOr(p, "text", "def"));
            }
        }
    }
    return true;
}

// Returns a reference into the table, so Unload invalidates what a successful lookup gave out.
const std::wstring& cTextResource::get_text(const std::string& chapter, const std::string& section,
                                            const std::string& phrase) const
{
    auto c = m_table.find(chapter);
    if (c == m_table.end())
        return cTextManager::EmptyText();
    auto s = c->second.find(section);
    if (s == c->second.end())
        return cTextManager::EmptyText();
    auto p = s->second.find(phrase);
    if (p == s->second.end())
        return cTextManager::EmptyText();
    return p->second;
}
