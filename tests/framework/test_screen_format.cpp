// Scenes chosen by the screen's size, and subtitle lists from SubRip or XML
// resources.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game_scene.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "screen_format.h"
#include "text_manager.h"

namespace {

using Lines = std::vector<std::string>;

// Narrows each wide character by itself, which is correct for the ASCII texts used here; a
// character that doesn't fit in a char would be mangled.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// Whole milliseconds let times be compared as exact text: 1.25 seconds gives 1250, and rounding
// hides small float errors.
long long Ms(float seconds) { return std::llround(static_cast<double>(seconds) * 1000.0); }

// "start-end:text" with the times in milliseconds.
Lines Describe(const std::vector<cSrtResource::sSubtitle>& subs)
{
    Lines out;
    for (const auto& s : subs)
        out.push_back(std::to_string(Ms(s.start)) + "-" + std::to_string(Ms(s.end)) + ":" + Narrow(s.text));
    return out;
}

// One SubRip entry from 1 s to 2.5 s whose text is a key. With line_a, Describe shows it as
// "1000-2500:Alpha", because the loader swaps the key for the text manager's text.
std::string Srt(const char* key) { return std::string("1\n00:00:01,000 --> 00:00:02,500\n") + key + "\n\n"; }

// Builds a small resource tree in a scratch directory. The times tell the sources apart: the
// SubRip entries all run 1000-2500, while the XML lists use other times, so a wrong choice shows
// in the result.
class ScreenFormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so nothing runs without a
        // directory.
        ASSERT_FALSE(dir.path().empty());
        // Starts from fresh singletons, so no texts, resources or screen format carry over from an
        // earlier test.
        SingletoneManager::process().DeleteAll();
        Singletone<cGameScene>::instance();  // scene and subtitle resource types
        cTextManager* texts = Singletone<cTextManager>::instance();
        texts->add_text("default", "default", "line_a", L"Alpha");
        texts->add_text("default", "default", "line_b", L"Beta");
        // Gives the empty key a visible text, so that an XML line without a title can be
        // recognised in the result.
        texts->add_text("default", "default", "", L"(empty key)");
        // Each size-specific scene has a plain twin, and each has just one size: mainmenu
        // 640x1136, options 1024x768. Other sizes must fall back to the plain name.
        for (const char* scene : {"mainmenu", "mainmenu_640x1136", "options", "options_1024x768"})
            dir.Write(std::string("res/") + scene + ".rscene", "<" + std::string(scene) + "><object name=\"x\"/></" +
                                                              scene + ">");
        dir.Write("res/intro.srt", Srt("line_a"));
        // Loses to intro.srt; if this list were picked, the result would read "9000-9000:Beta".
        dir.Write("res/intro.xml", "<s><l start=\"9\" end=\"9\" title=\"line_b\"/></s>");
        dir.Write("res/outro.srt", Srt("line_b"));
        dir.Write("res/outro_subtitles.xml", "<s><l start=\"9\" end=\"9\" title=\"line_a\"/></s>");
        // Three entries under different element names, each but the first lacking attributes. A
        // missing start or end reads as 0 and a missing title as the empty key, which gives
        // "2000-0:Beta" and "0-4000:(empty key)".
        dir.Write("res/credits_subtitles.xml",
                  "<s><line start=\"0.5\" end=\"1.25\" title=\"line_a\"/><other start=\"2\" title=\"line_b\"/>"
                  "<x end=\"4\"/></s>");
        dir.Write("res/ending_subtitles.xml", "<s><l start=\"3\" end=\"4\" title=\"line_b\"/></s>");
        // A decoy: "my_subtit" is "my_subtitles_movie" without its last nine characters. A loader
        // that cut those off without checking the ending would return "1000-2500:Alpha".
        dir.Write("res/my_subtit.srt", Srt("line_a"));
        dir.Write("res/my_subtitles_movie.xml", "<s><l start=\"7\" end=\"8\" title=\"line_b\"/></s>");
        // The root has to be set first, since "res" is given relative to it.
        Singletone<cResourceManager>::instance()->SetResourceRoot(dir.path());
        ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile("res"));
    }
    // The singletons go here, before the member dir is destroyed along with the fixture.
    void TearDown() override { SingletoneManager::process().DeleteAll(); }

    ScratchDir dir{"screen_format_test"};
};

TEST_F(ScreenFormatTest, TheSceneOfTheScreensSizeComesFirstThenThePlainOne)
{
    cScreenFormatLoader* formats = Singletone<cScreenFormatLoader>::instance();
    EXPECT_EQ(formats->GetSuffix(), "_0x0") << "no graphics device: a size of 0 by 0";
    const struct {
        int width, height;
        const char* name;
        const char* found;  // empty: none
    } cases[] = {
        {640, 1136, "mainmenu", "mainmenu_640x1136"},
        {320, 480, "mainmenu", "mainmenu"},
        {640, 1136, "options", "options"},
        {1024, 768, "options", "options_1024x768"},
        {1024, 768, "missing", ""},
    };
    // One loader serves all the cases, so each SetFormat must fully replace the size left by the
    // case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        formats->SetFormat(c.width, c.height);
        EXPECT_EQ(formats->GetSuffix(), "_" + std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(formats->GetWidth(), c.width);
        EXPECT_EQ(formats->GetHeight(), c.height);
        const res_ptr<cSceneResource> scene = formats->LoadSceneResource(c.name);
        // An empty handle is mapped to an empty name, which lets the missing scene share the table
        // with the found ones.
        EXPECT_EQ(scene ? scene->GetName() : std::string(), c.found);
        if (scene) {
            EXPECT_NE(scene->get(), nullptr) << "loaded while held";
        }
    }
}

TEST_F(ScreenFormatTest, SubtitlesComeFromSubRipFirstThenFromXmlLists)
{
    const struct {
        const char* name;
        Lines lines;
    } cases[] = {
        {"intro", {"1000-2500:Alpha"}},
        // Ending in "_subtitles": the SubRip resource without the ending
        // wins over the XML list of the full name.
        {"outro_subtitles", {"1000-2500:Beta"}},
        {"credits_subtitles", {"500-1250:Alpha", "2000-0:Beta", "0-4000:(empty key)"}},
        {"ending", {"3000-4000:Beta"}},
        // "_subtitles" inside the name is not an ending: nothing is cut off.
        {"my_subtitles_movie", {"7000-8000:Beta"}},
        {"nothing", {}},
    };
    // Shared by all the cases on purpose: "nothing" runs after a case that left one line, so its
    // empty result shows that the loader clears old content.
    std::vector<cSrtResource::sSubtitle> lines;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SubtitleLoader::LoadSubtitles(c.name, lines);
        EXPECT_EQ(Describe(lines), c.lines);
    }
}

}  // namespace
