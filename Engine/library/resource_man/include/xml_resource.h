#pragma once
// XML documents as resources of the type "xml".
//
//     res_ptr<cXmlResource> params("game_params");
//     if (params)
//         for (cXmlNode* n = params->root()->first_child(); n; n = n->next()) ...
//
// A loose file holds the document as text; a pack entry holds the same tree
// in the binary node form (cXmlFile::SaveNodeBinary), which is what Save
// writes and what a pack builder stores for this type.  The root is the
// document's top element; the resource owns it and users read it in place
// while they hold a reference.
#include "resource.h"
#include "xml.h"

class cXmlResource : public cResource {
public:
    cXmlResource(const std::string& name, const cResourceLoader& loader);
    ~cXmlResource() override;

    // Reads the bytes through the loader: text for a loose file, the binary
    // node form for a pack entry.  False only when the bytes cannot be had; a
    // text document with a syntax error leaves an empty root.
    bool Load() override;
    // Clears the root (children and attributes).
    bool Unload() override;
    // The registry of cXmlResource.
    void RegisterObject() override;
    void UnregisterObject() override;
    // Writes the root in the binary node form.
    bool Save(cStream* stream) override;
    // Packs hold what Save writes, not the source file's bytes.
    bool IsPackRaw() override { return false; }
    const char* GetType() override { return "xml"; }

    // The document's top element (named "default" until the first load).
    cXmlNode* root() { return m_file.root(); }
    const cXmlNode* root() const { return m_file.root(); }
    cXmlFile& file() { return m_file; }

private:
    cXmlFile m_file;
};
