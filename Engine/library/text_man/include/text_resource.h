#pragma once
// A text table as a resource of the type "text_resource" (declared in
// resource list files; no file extension maps to it).  The text manager does
// not read these: users read the table of the resource directly.
//
// XML form (children of the resource's list element): "chapter" elements
// (attribute "name", default "default") holding "section" elements (same)
// holding "phrase" elements (attributes "name" and "text", both "def" when
// absent); a backslash-n in a text becomes a line feed, then the text is
// decoded from UTF-8.  Nothing nests further; other elements are ignored.
//
// Binary form (what Save writes and a pack entry holds): the table in the
// binary stream form of maps, strings and wide strings: chapter count, then
// per chapter in name order its name and its section map, and so on down to
// each phrase's name and its text as 16-bit units.
#include <string>

#include "resource.h"
#include "text_manager.h"

class cTextResource : public cResource {
public:
    cTextResource(const std::string& name, const cResourceLoader& loader);
    ~cTextResource() override;

    // When the table is empty, reads the binary form through the loader
    // (a failed read leaves it empty); true in every case.
    bool Load() override;
    // Empties the table; true.
    bool Unload() override;
    void RegisterObject() override;
    void UnregisterObject() override;
    // Writes the table in the binary form; false only without a stream.
    bool Save(cStream* stream) override;
    // Reads the XML form from the children of the element; true.
    bool LoadFromXml(cXmlNode* element) override;
    const char* GetType() override { return "text_resource"; }

    const sTextTable& GetTable() const { return m_table; }
    // Exact lookup like cTextManager's; a miss gives the empty text.
    const std::wstring& get_text(const std::string& chapter, const std::string& section,
                                 const std::string& phrase) const;

private:
    sTextTable m_table;
};
