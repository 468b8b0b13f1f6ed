/*
 * Finds resources that may exist under more than one name. The scene loader tries a name made for
 * the screen's size first and falls back to the plain one. The subtitle loader looks for ready
 * subtitles under two names, then builds the lines from an XML resource whose titles are keys for
 * the text manager.
 */
#include "screen_format.h"

#include "graphics.h"
#include "text_manager.h"
#include "utils.h"
#include "xml_resource.h"

// ---------------------------------------------------------------------------
// cScreenFormatLoader
// ---------------------------------------------------------------------------

cScreenFormatLoader::cScreenFormatLoader()
{
    int width = 0;
    int height = 0;
    // Before the graphics are ready the size stays 0 by 0 and the suffix becomes "_0x0"; SetFormat
    // can be called again with the real size.
    if (Singletone<cGraphics>::m_bReady && Singletone<cGraphics>::sm_pInstance != nullptr) {
        width = Singletone<cGraphics>::sm_pInstance->GetScreenWidth();
        height = Singletone<cGraphics>::sm_pInstance->GetScreenHeight();
    }
    SetFormat(width, height);
}

cScreenFormatLoader::~cScreenFormatLoader() = default;

void cScreenFormatLoader::SetFormat(int width, int height)
{
    m_width = width;
    m_height = height;
    // For 1024 by 768 the suffix is "_1024x768", so "mainmenu" is first looked up as
    // "mainmenu_1024x768".
    m_suffix = "_" + std::to_string(width) + "x" + std::to_string(height);
}

res_ptr<cSceneResource> cScreenFormatLoader::LoadSceneResource(const std::string& name) const
{
    res_ptr<cSceneResource> sized(name + m_suffix);
    if (sized)
        return sized;
    return res_ptr<cSceneResource>(name);
}

// ---------------------------------------------------------------------------
// SubtitleLoader
// ---------------------------------------------------------------------------

namespace {

const std::string kSubtitlesEnding = "_subtitles";

bool CopySubtitles(const std::string& name, std::vector<cSrtResource::sSubtitle>& lines)
{
    res_ptr<cSrtResource> srt(name);
    if (!srt)
        return false;
    lines = srt->GetSubtitles();
    return true;
}

float NumberAttribute(const cXmlNode* node, const char* name)
{
    // A missing attribute counts as 0.
    const cXmlNode* a = node->find_attrib(name);
    return a != nullptr ? static_cast<float>(utils::StrToDoubleC(a->value.c_str(), nullptr)) : 0.f;
}

}  // namespace

void SubtitleLoader::LoadSubtitles(const std::string& name, std::vector<cSrtResource::sSubtitle>& lines)
{
    // Cleared before any lookup, so a name that is found nowhere leaves an empty list and not the
    // caller's old lines.
    lines.clear();
    if (CopySubtitles(name, lines))
        return;
    // The size test comes first because the subtraction would wrap for a shorter name.
    // "intro_subtitles" is tried again as "intro".
    const bool ends_in_subtitles = name.size() >= kSubtitlesEnding.size() &&
                                   name.compare(name.size() - kSubtitlesEnding.size(), kSubtitlesEnding.size(),
                                                kSubtitlesEnding) == 0;
    if (ends_in_subtitles && CopySubtitles(name.substr(0, name.size() - kSubtitlesEnding.size()), lines))
        return;

    res_ptr<cXmlResource> xml(name);
    if (!xml)
        xml = name + kSubtitlesEnding;
    if (!xml)
        return;
    const cTextManager* texts = Singletone<cTextManager>::instance();
    for (const cXmlNode* line = xml->root()->first_child(); line != nullptr; line = line->next()) {
        cSrtResource::sSubtitle s;
        s.start = NumberAttribute(line, "start");
        s.end = NumberAttribute(line, "end");
        const cXmlNode* title = line->find_attrib("title");
        s.text = texts->get_text(title != nullptr ? title->value : std::string());
        lines.push_back(s);
    }
}
