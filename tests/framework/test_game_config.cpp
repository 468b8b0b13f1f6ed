// Start-up from "game_config": texts, text switches, store settings, fonts
// by id and cursors; its absence; and the choice of the localisation pack
// with the English fallback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cursor.h"
#include "file.h"
#include "font_resource.h"
#include "framework_utils.h"
#include "game_variables.h"
#include "graphics_text.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "stderr_capture.h"
#include "text_manager.h"

namespace {

// The phrase "hello" sits under "common" and "device" under "iphone", both at the same depth, so a
// test can tell whether the platform tag picked the second group as well as the common one.
const char kTexts[] =
    "<t><group><group name=\"texts\"><group name=\"common\"><group><group>"
    "<phrase name=\"hello\" text=\"Hello\"/></group></group></group>"
    "<group name=\"iphone\"><group><group><phrase name=\"device\" text=\"phone\"/></group></group></group>"
    "</group></group></t>";

class GameConfigTest : public ::testing::Test {
protected:
    // The old singletons go first and the root is set after: Manager() fetches the resource
    // manager from the same store that DeleteAll empties, so a root set earlier would be lost with
    // it.
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        SingletoneManager::process().DeleteAll();
        Manager()->SetResourceRoot(dir.path());
        cFontResource::Register(Manager());
        dir.Write("res/texts_main.xml", kTexts);
        // Well-formed XML without any group: it loads as a file but gives no texts, and the first
        // test expects the same error for it as for a file that does not exist.
        dir.Write("res/texts_empty.xml", "<t><nothing/></t>");
        dir.Write("res/fonts.resource",
                  "<resources><resource type=\"font\" name=\"menu_font\"/>"
                  "<resource type=\"font\" name=\"title_font\"/></resources>");
    }
    void TearDown() override
    {
        SingletoneManager::process().DeleteAll();
    }
    static cResourceManager* Manager() { return Singletone<cResourceManager>::instance(); }
    // Writes "game_config" and mounts the folder (once).
    void Config(const std::string& xml)
    {
        dir.Write("res/game_config.xml", xml);
        // Mounting comes after the write, and SetUp has already written the texts and fonts, so
        // the folder is complete when the manager first sees it.
        ASSERT_TRUE(Manager()->LoadFile("res"));
    }
    // The start value "<unset>" keeps a setting that was never written apart from one written as
    // an empty string, which a later test expects for "app_link".
    std::string Setting(const char* name)
    {
        std::string value = "<unset>";
        Singletone<cGameVariables>::instance()->m_properties.Get(name, value);
        return value;
    }

    ScratchDir dir{"game_config_test"};
};

TEST_F(GameConfigTest, EveryElementSetsUpItsPartInDocumentOrder)
{
    Config("<game_config>"
           "<texts><text name=\"texts_main\"/><text name=\"texts_missing\"/><text name=\"texts_empty\"/></texts>"
           "<unknown invert_horizontal=\"0\"/>"
           "<config invert_horizontal=\"1\" skip_wrap=\"true\"/>"
           "<appstore link=\"https://store.invalid/app\" enabled=\"true\"/>"
           "<fonts><font name=\"menu_font\" id=\"0x10\" no_filter=\"1\"/><font name=\"title_font\" id=\"010\"/>"
           "<font name=\"no_such_font\" id=\"3\"/><font name=\"title_font\" id=\"seven\"/></fonts>"
           "<cursors><cursor name=\"hand\" model=\"cursor.hand\" offset=\"5\"/><cursor name=\"arrow\" model=\"cursor.arrow\"/>"
           "<cursor name=\"pen\" model=\"cursor.pen\" offset=\"1.5 -2 3\"/></cursors>"
           "</game_config>");
    // The capture has to exist before Initialize, since the load errors and the progress messages
    // checked below are all written during that call.
    StderrCapture capture;
    framework_utils::Initialize("mobile,iphone");
    const std::string log = capture.Text();

    const cTextManager* texts = Singletone<cTextManager>::instance();
    EXPECT_EQ(texts->get_text("hello"), L"Hello");
    EXPECT_EQ(texts->get_text("device"), L"phone") << "the platform tags reach the text manager";
    EXPECT_NE(log.find("Error: Error loading TextManager from \"texts_missing\""), std::string::npos) << log;
    EXPECT_NE(log.find("Error: Error loading TextManager from \"texts_empty\""), std::string::npos) << log;

    cGraphicsText* text = Singletone<cGraphicsText>::instance();
    EXPECT_TRUE(text->IsInvertHorizontal());
    EXPECT_TRUE(text->IsSkipWrap());

    EXPECT_NE(log.find("Setting AppStore vars..."), std::string::npos);
    EXPECT_EQ(Setting("app_link"), "https://store.invalid/app");
    EXPECT_EQ(Setting("app_enabled"), "true");
    EXPECT_EQ(Setting("app_visible"), "false");

    // "0x10" is 16, "010" is 8, a name without a resource registers nothing,
    // a text that is no number is id 0.
    const std::map<int, cFontResource*>& fonts = text->GetFonts();
    // Four font elements leave three entries: "no_such_font" is dropped, while "title_font" is
    // registered twice, under 8 and, because "seven" is no number, under 0.
    ASSERT_EQ(fonts.size(), 3u);
    EXPECT_EQ(fonts.at(16)->GetName(), "menu_font");
    EXPECT_EQ(fonts.at(8)->GetName(), "title_font");
    EXPECT_EQ(fonts.at(0)->GetName(), "title_font");
    EXPECT_TRUE(fonts.at(8)->IsFilterEnabled());
    EXPECT_FALSE(fonts.at(16)->IsFilterEnabled()) << "no_filter reached the font of id 16";

    // Every cursor is kept by name, the offsets of those that have one (a
    // single number is x).
    const cCursor* cursors = Singletone<cCursor>::instance();
    for (const char* name : {"hand", "arrow", "pen"})
        EXPECT_TRUE(cursors->HasCursor(name)) << name;
    // GetOffset answers false for a cursor without an offset. "5" gives (5, 0, 0) and "1.5 -2 3"
    // gives (1.5, -2, 3), split at the spaces.
    cVector3d offset;
    EXPECT_FALSE(cursors->GetOffset("arrow", offset));
    ASSERT_TRUE(cursors->GetOffset("hand", offset));
    EXPECT_TRUE(offset.x == 5.f && offset.y == 0.f && offset.z == 0.f);
    ASSERT_TRUE(cursors->GetOffset("pen", offset));
    EXPECT_TRUE(offset.x == 1.5f && offset.y == -2.f && offset.z == 3.f);
    EXPECT_NE(log.find("Engine is initialized."), std::string::npos);
    // A missing text gives npos, the largest value, so this comparison alone would pass if the
    // second message were absent; the check just above rules that out.
    EXPECT_LT(log.find("Setting AppStore vars..."), log.find("Engine is initialized."));
}

TEST_F(GameConfigTest, ElementsApplyAgainAndAConfigWithoutAttributesTurnsTheSwitchesOff)
{
    // The first "config" turns both switches on. The second has no invert_horizontal and an
    // upper-case "TRUE", and as each element sets both switches afresh, both end up off.
    Config("<game_config><config invert_horizontal=\"1\" skip_wrap=\"1\"/><appstore link=\"a\"/>"
           "<appstore visible=\"1\"/><config skip_wrap=\"TRUE\"/></game_config>");
    cGraphicsText* text = Singletone<cGraphicsText>::instance();
    framework_utils::Initialize("");
    EXPECT_FALSE(text->IsInvertHorizontal());
    EXPECT_FALSE(text->IsSkipWrap()) << "only \"1\" and \"true\" are true";
    // The second "appstore" wrote all three settings again, as written.
    EXPECT_EQ(Setting("app_link"), "");
    // The attribute text is stored unchanged, "1" and not "true"; only an attribute that is absent
    // becomes "false".
    EXPECT_EQ(Setting("app_visible"), "1");
    EXPECT_EQ(Setting("app_enabled"), "false");
}

TEST_F(GameConfigTest, WithoutGameConfigTheProgramStops)
{
    // In this style the child process starts the test program anew and runs this test from its
    // SetUp, instead of only forking in the middle of it. Config is not called, so the folder has
    // no game_config.xml.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(framework_utils::Initialize("mobile"), ::testing::ExitedWithCode(1), "game_config.xml is missing!");
}

TEST_F(GameConfigTest, TheLocalisationPackFallsBackToEnglish)
{
    // Each row gives the packs that exist, the language set beforehand, the file name expected,
    // and the language expected afterwards, which changes only when the English pack is chosen.
    const struct {
        const char* what;
        const char* language;
        std::vector<const char*> packs;  // folders (ending in "/") or files under the resource root
        const char* answer;
        const char* languageAfter;
    } cases[] = {
        {"the language's own pack folder", "de", {"packs/iphone_localization.de/", "packs/iphone_localization.en/"},
         "packs/iphone_localization.de", "de"},
        {"the language's own pack file", "ja", {"packs/iphone_localization.ja"}, "packs/iphone_localization.ja", "ja"},
        {"no pack of the language: English, which becomes the language", "de",
         {"packs/iphone_localization.en", "packs/iphone_localization.fr/"}, "packs/iphone_localization.en", "en"},
        {"neither: the pack without a language, the language left alone", "de", {},
         "packs/iphone_localization", "de"},
        {"no language at all goes straight to English", "", {"packs/iphone_localization./",
                                                             "packs/iphone_localization.en/"},
         "packs/iphone_localization.en", "en"},
        {"a pack of a longer name is not the language's", "zh", {"packs/iphone_localization.zhcn/"},
         "packs/iphone_localization", "zh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A root of its own for each row, so that a pack written for an earlier row cannot answer
        // for a later one.
        ScratchDir root("localization_test");
        Manager()->SetResourceRoot(root.path());
        for (const char* pack : c.packs) {
            const std::string p = pack;
            // A folder pack is made by writing a file into it; without the trailing slash the pack
            // is itself a file. The lookup has to accept both forms.
            if (p.back() == '/')
                root.Write(p + "texts.xml", "<t/>");
            else
                root.Write(p, "pack");
        }
        SetCurrentLocalization(c.language);
        // The argument is only a prefix: with "de" the name becomes "packs/iphone_" +
        // "localization" + ".de", and without any pack the language part is left off.
        EXPECT_EQ(GetCurrentLocalizationFilename("packs/iphone_"), c.answer);
        EXPECT_EQ(GetCurrentLocalization(), c.languageAfter);
    }
    // The rows leave their last language set, so it is cleared here for whatever test runs next in
    // this process.
    SetCurrentLocalization("");
}

}  // namespace
