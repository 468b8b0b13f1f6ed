#pragma once
// WebmSubtitleRenderer: the subtitles of a movie in a scene.  It keeps a
// list of timed lines (from a SubRip resource or an XML list of text keys,
// SubtitleLoader) and shows the line whose interval holds the movie time,
// centred in the movie's box and drawn over the picture, fading in over its
// first half second and out over its last.
//
//     WebmSubtitleRenderer subtitles;
//     subtitles.LoadSubtitle("intro_subtitles");
//     subtitles.SetFontId(2);
//     ...each frame:
//     subtitles.SetOutputBox(movieBox);           // the movie's box, object space
//     subtitles.Update(dt, movieTime);
//     subtitles.Render(objectColour);             // the object's world matrix is current
//
// The walk over the list expects lines in ascending start order: it stops
// at the first line that starts after the time.  The line is laid out in
// the box on every update while it shows; its bottom sits text y (10 at
// first) above the box's bottom, in the object's space.
#include <string>
#include <vector>

#include "graphics_text.h"
#include "math_lib.h"
#include "srt_resource.h"

class WebmSubtitleRenderer {
public:
    static constexpr float kFade = 0.5f;  // seconds of fade-in and of fade-out

    WebmSubtitleRenderer();
    ~WebmSubtitleRenderer();
    WebmSubtitleRenderer(const WebmSubtitleRenderer&) = delete;
    WebmSubtitleRenderer& operator=(const WebmSubtitleRenderer&) = delete;

    // Forgets the shown line, then replaces the list by the subtitles of that
    // name (an empty list when none exist).
    void LoadSubtitle(const std::string& name);
    // Forgets the shown line (the movie changed); the list stays.
    void Reset() { m_current = nullptr; }
    // The bitmap font registered under id (the default font for an unknown
    // id).
    void SetFontId(int id);
    void SetOutputBox(const cBoundingBox& box) { m_box = box; }
    void SetTextY(float y) { m_textY = y; }
    // Chooses the line for the movie time and lays it out (dt plays no part).
    void Update(float dt, float time);
    // Draws the shown line, if any.
    void Render(const sColor& colour);

    const cSrtResource::sSubtitle* GetCurrent() const { return m_current; }
    float GetIntensity() const { return m_intensity; }
    float GetTextY() const { return m_textY; }
    const std::vector<cSrtResource::sSubtitle>& GetSubtitles() const { return m_subtitles; }
    const sParsedText& GetText() const { return m_text; }

private:
    std::vector<cSrtResource::sSubtitle> m_subtitles;
    const cSrtResource::sSubtitle* m_current = nullptr;
    float m_intensity = 0.0f;
    float m_textY = 10.0f;
    sParsedText m_text;
    cBoundingBox m_box;
};
