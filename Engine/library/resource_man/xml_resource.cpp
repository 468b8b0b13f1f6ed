/*
 * Holds an XML tree loaded from either a loose text file or binary node data, chosen by whether
 * the loader has a path. Save writes the binary form whichever way the tree came in, and Unload
 * empties the tree.
 */
#include "xml_resource.h"

#include "resource_manager.h"

cXmlResource::cXmlResource(const std::string& name, const cResourceLoader& loader)
    : cResource(name, loader)
{
}

cXmlResource::~cXmlResource() {}

// Fails only when the bytes cannot be fetched; the outcome of parsing them is not reported.
bool cXmlResource::Load()
{
    cMemoryStream bytes;
    if (!m_loader.Load(bytes))
        return false;
    bytes.seek(0, SEEK_OFFSET_BEGIN);
    if (!m_loader.GetPath().empty()) {
        // A loose file is a text document; a syntax error leaves the root
        // empty and the resource loaded.
        m_file.Load(&bytes);
        return true;
    }
    m_file.root()->clear();
    cXmlFile::LoadNodeBinary(&bytes, m_file.root());
    return true;
}

bool cXmlResource::Unload()
{
    m_file.root()->clear();
    return true;
}

void cXmlResource::RegisterObject() { Singletone<cResourceManager>::instance()->Add<cXmlResource>(this); }

void cXmlResource::UnregisterObject()
{
    Singletone<cResourceManager>::instance()->Remove<cXmlResource>(this);
}

bool cXmlResource::Save(cStream* stream)
{
    return cXmlFile::SaveNodeBinary(stream, m_file.root());
}
