// Localised texts: any XML text loaded as a text file, with and without
// variants, and its keys looked up.
#include <fstream>

#include "fuzz_support.h"
#include "text_manager.h"
#include "xml.h"
#include "xml_resource.h"

FUZZ_SEEDS(seeds)
{
    cXmlFile doc("root");
    cXmlNode* container = doc.root()->create_child("group");
    cXmlNode* block = container->create_child("group");
    block->create_attrib("name")->value = "texts";
    // Both variants hold the same phrase under menu, main and play, the three names that make up
    // the full key looked up below.
    for (const char* variant : {"common", "iphone"}) {
        cXmlNode* group = block->create_child("group");
        group->create_attrib("name")->value = variant;
        cXmlNode* chapter = group->create_child("group");
        chapter->create_attrib("name")->value = "menu";
        cXmlNode* section = chapter->create_child("group");
        section->create_attrib("name")->value = "main";
        cXmlNode* phrase = section->create_child("phrase");
        phrase->create_attrib("name")->value = "play";
        // The value holds a backslash followed by the letter n, a two-byte UTF-8 letter and the
        // characters of a line feed reference.
        phrase->create_attrib("text")->value = std::string("Play\\n") + variant + " \xC3\xA9&#xA;";
    }
    cMemoryStream out;
    doc.Save(&out);
    seeds.Add("texts.xml", out);
}

FUZZ_TARGET(data, size)
{
    static const std::string path = FuzzScratch() + "/texts.xml";
    {
        // The resource is loaded by path, so the input goes to a file first; the block closes the
        // stream, which flushes it before the load.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    cXmlResource* file = new cXmlResource("fuzz_texts", cResourceLoader(path, false));
    file->RegisterObject();
    {
        // This handle must go out of scope before the resource is unregistered and deleted.
        res_ptr<cXmlResource> xml("fuzz_texts");
        cTextManager* texts = Singletone<cTextManager>::instance();
        texts->add_texts_xml(xml, "");
        // The second pass meets keys the first may already have added.
        texts->add_texts_xml(xml, "mobile, iphone");
        // One phrase by one, two and three names, with backslashes as separators, and an empty
        // key.
        for (const char* key : {"play", "main/play", "menu/main/play", "menu\\main\\play", ""})
            texts->get_text(key);
    }
    file->UnregisterObject();
    delete file;
    // A fresh table (and manager) for the next input.
    SingletoneManager::process().DeleteAll();
}
