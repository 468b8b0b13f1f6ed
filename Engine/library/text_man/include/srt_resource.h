#pragma once
// Subtitles of movies: SubRip files (extension "srt") as resources of the
// type "subtilte".
//
//     cSrtResource::Register();                       // once, at start-up
//     res_ptr<cSrtResource> subs("intro_movie");
//     if (subs)
//         for (const cSrtResource::sSubtitle& s : subs->GetSubtitles()) ...
//
// A file is a sequence of blocks: an index line (its content is not used),
// a time line "HH:MM:SS,mmm --> HH:MM:SS,mmm", one or more text lines and a
// blank line (or the end of the data).  A leading UTF-8 byte-order mark is
// skipped, carriage returns are dropped wherever they stand, and extra blank
// lines between blocks are skipped.  The text lines, joined by line feeds,
// are a key into the localised texts (cTextManager::get_text), looked up
// when the file is parsed: the localised texts must be loaded first.
//
// Subtitle files are outside input: a damaged block (a bad time line, no
// text) is skipped with a logged error and the blocks around it are kept.
#include <string>
#include <vector>

#include "resource.h"

class cMemoryStream;

class cSrtResource : public cResource {
public:
    struct sSubtitle {
        float start = 0.0f;  // seconds from the start of the movie
        float end = 0.0f;    // seconds
        std::wstring text;   // localised
    };

    cSrtResource(const std::string& name, const cResourceLoader& loader);
    ~cSrtResource() override;

    // Registers the type "subtilte" and maps the extension "srt" to it.
    static void Register();

    // Reads the file through the loader and parses it; false (list kept)
    // only when the bytes cannot be had.
    bool Load() override;
    // Keeps the list (the next parse replaces it); true.
    bool Unload() override;
    void RegisterObject() override;
    void UnregisterObject() override;
    const char* GetType() override { return "subtilte"; }

    // The subtitles in file order.
    const std::vector<sSubtitle>& GetSubtitles() const { return m_subtitles; }
    // The first subtitle shown at the time (start <= seconds < end), or null.
    const sSubtitle* GetSubtitleAt(float seconds) const;

    // Replaces the list by the blocks of the data (from its start); answers
    // the number of damaged places found (each logged, up to a limit).
    unsigned parseSrt(cMemoryStream& data);

    // Reads "HH:MM:SS,mmm --> HH:MM:SS,mmm" (blanks around the arrow are
    // optional, '.' may stand for ','; text after the end time is ignored).
    // False for a line that is no valid time line (missing fields or
    // separators, a field without digits or too long, minutes or seconds
    // above 59, milliseconds above 999, an end before the start).
    static bool ParseTimeLine(const std::string& line, float& start, float& end);

private:
    std::vector<sSubtitle> m_subtitles;
};
