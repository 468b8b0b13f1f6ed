#pragma once
// cXmlDataManager<T>: a table of values by name, read once from one XML
// resource, the first time anybody asks.  Each child element of the
// document's root that has a "name" is read into the value of that name by
// T::LoadFromXml (a second element of a name already read is read into the
// same value); elements without "name" are skipped.  T names its resource
// in T::kResourceName.
//
//     const cMask* mask = Singletone<cXmlDataManager<cMask>>::instance()->Find("dynamite_exp_1");
//     if (mask != nullptr) ...               // null: no such mask
//
// The table never changes after it was read, so users may keep pointers
// into it for its life (to the end of the process).
#include <map>
#include <string>

#include "log.h"
#include "resource_manager.h"
#include "singleton.h"
#include "xml.h"
#include "xml_resource.h"

template <class T>
class cXmlDataManager : public Singletone<cXmlDataManager<T>> {
public:
    cXmlDataManager()
    {
        res_ptr<cXmlResource> xml(T::kResourceName);
        if (xml.empty())
            LOG_WARNING("the resource \"%s\" is missing; it holds nothing", T::kResourceName);
        Load(xml.empty() ? nullptr : xml->root());
    }

    // Reads the children of a document's root into the table.
    void Load(const cXmlNode* root)
    {
        for (const cXmlNode* e = root != nullptr ? root->first_child() : nullptr; e != nullptr; e = e->next())
            if (const cXmlNode* name = e->find_attrib("name"))
                m_data[name->value].LoadFromXml(e);
    }

    // The value of that name, or null.
    const T* Find(const std::string& name) const
    {
        auto it = m_data.find(name);
        return it != m_data.end() ? &it->second : nullptr;
    }

    std::map<std::string, T> m_data;
};
