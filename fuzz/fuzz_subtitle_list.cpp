// XML subtitle lists: any XML text as the list of a movie's timed lines
// ("<movie>_subtitles"), read by the subtitle loader with its text keys
// looked up; the list must give one line per top-level element.
// Seeds: lists the XML writer writes (numbers in several forms, missing
// attributes, keys with and without texts).
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "resource_manager.h"
#include "screen_format.h"
#include "text_manager.h"
#include "xml.h"
#include "xml_resource.h"

namespace {

std::string Text(const cXmlFile& doc)
{
    cMemoryStream out;
    doc.Save(&out);
    return std::string(reinterpret_cast<const char*>(out.data()), out.size());
}

}  // namespace

FUZZ_SEEDS(seeds)
{
    cXmlFile list("subtitles");
    const char* const lines[][3] = {
        {"0.5", "1.25", "line_a"}, {"2", "", "line_b"}, {"1e1", "-3", ""}, {"0x10", "abc", "no_text"}};
    for (const auto& l : lines) {
        cXmlNode* line = list.root()->create_child("line");
        line->create_attrib("start")->value = l[0];
        if (*l[1])
            line->create_attrib("end")->value = l[1];
        if (*l[2])
            line->create_attrib("title")->value = l[2];
    }
    list.root()->create_child("other");
    seeds.Add("credits_subtitles.xml", Text(list));
    seeds.Word(" start=\"");
    seeds.Word(" end=\"");
    seeds.Word(" title=\"line_a\"");
}

FUZZ_TARGET(data, size)
{
    static const std::string path = FuzzScratch() + "/movie_subtitles.xml";
    static const bool texts = [] {
        cTextManager* manager = Singletone<cTextManager>::instance();
        manager->add_text("default", "default", "line_a", L"Alpha");
        manager->add_text("default", "default", "line_b", L"Beta");
        return true;
    }();
    (void)texts;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    cXmlResource* file = new cXmlResource("movie_subtitles", cResourceLoader(path, false));
    file->RegisterObject();
    std::vector<cSrtResource::sSubtitle> lines;
    SubtitleLoader::LoadSubtitles("movie", lines);
    size_t elements = 0;
    {
        res_ptr<cXmlResource> xml("movie_subtitles");
        for (const cXmlNode* n = xml->root()->first_child(); n != nullptr; n = n->next())
            ++elements;
    }
    FuzzCheck(lines.size() == elements, "one subtitle line per element of the list");
    file->UnregisterObject();
    delete file;
}
