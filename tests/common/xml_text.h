#pragma once
// An XML document parsed from text, as the engine's reader reads a file.
//
//     bool ok = false;
//     std::unique_ptr<cXmlFile> doc = XmlFromText("<levels><level id=\"1\"/></levels>", &ok);
//     EXPECT_TRUE(ok);
//     Read(doc->root());
#include <memory>
#include <string>

#include "stream.h"
#include "xml.h"

inline std::unique_ptr<cXmlFile> XmlFromText(const std::string& text, bool* ok = nullptr)
{
    std::unique_ptr<cXmlFile> file(new cXmlFile());
    cMemoryStream stream;
    stream.write(text.data(), static_cast<unsigned long>(text.size()));
    stream.seek(0, SEEK_OFFSET_BEGIN);
    const bool loaded = file->Load(&stream);
    if (ok != nullptr)
        *ok = loaded;
    return file;
}
