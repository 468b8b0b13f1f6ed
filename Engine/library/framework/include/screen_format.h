#pragma once
// Two small loaders that choose which resource to use.
//
// cScreenFormatLoader lets a screen ship a scene laid out for one screen
// size beside its general scene: asked for "mainmenu" on a 640 by 1136
// screen it answers the scene "mainmenu_640x1136" when the packs hold one,
// else "mainmenu" itself.  The format is the size of the video mode the
// graphics device was first set up with (0 by 0 without a device).
//
//     res_ptr<cSceneResource> scene =
//         Singletone<cScreenFormatLoader>::instance()->LoadSceneResource("mainmenu");
//
// SubtitleLoader fills a movie's list of timed lines, from a SubRip resource
// or from an XML list whose top-level elements are the lines:
//     <subtitles><line start="1.5" end="3" title="intro_line_1"/>...</subtitles>
// (any element name; "title" is a text key; missing numbers read 0).
#include <string>
#include <vector>

#include "resource_manager.h"
#include "scene_resource.h"
#include "singleton.h"
#include "srt_resource.h"

class cScreenFormatLoader : public Singletone<cScreenFormatLoader> {
public:
    cScreenFormatLoader();
    ~cScreenFormatLoader() override;

    // Stores the size and rebuilds the suffix "_<width>x<height>".
    void SetFormat(int width, int height);
    const std::string& GetSuffix() const { return m_suffix; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // The scene named name + suffix, else the one named name (empty when
    // neither exists).
    res_ptr<cSceneResource> LoadSceneResource(const std::string& name) const;

private:
    std::string m_suffix;
    int m_width = 0;
    int m_height = 0;
};

class SubtitleLoader {
public:
    // Replaces `lines` by the subtitles found for `name`: the subtitle
    // resource of that name; for a name ending in "_subtitles", the subtitle
    // resource named without that ending; the XML list of that name; the XML
    // list named name + "_subtitles".  Left empty when none is found.
    static void LoadSubtitles(const std::string& name, std::vector<cSrtResource::sSubtitle>& lines);
};
