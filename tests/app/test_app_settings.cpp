// The app's settings file: where it lives, what it reads (and skips), values
// as text, switches, numbers and lists, the supported features it hands to
// the engine, saving without losing the old file; and the road of the
// services' answers to the game thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_settings.h"
#include "platform.h"
#include "platform_linux.h"
#include "scratch_dir.h"
#include "service_replies.h"
#include "stderr_capture.h"
#include "utils.h"

namespace {

// A missing file reads as empty text, which is how a test below proves that no copy was made.
// Binary mode keeps the bytes exact for the comparisons.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        // A value left in the developer's environment would send the tests to another settings
        // file.
        unsetenv("ENGINE_APP_SETTINGS");
        SetUserDirectory(dir.path());
        // The settings are one shared object, so what an earlier test loaded or set would
        // otherwise still be there.
        settings.Reset();
    }
    void TearDown() override
    {
        unsetenv("ENGINE_APP_SETTINGS");
        settings.Reset();
    }
    ScratchDir dir{"app_settings"};
    cAppSettings& settings = cAppSettings::Shared();
};

TEST_F(AppSettingsTest, TheFileIsReadOnTheFirstQuestionFromTheUserFolderOrTheEnvironment)
{
    dir.Write("app_settings.xml", "<app_settings><setting name=\"service.rating\" value=\"log\"/></app_settings>");
    EXPECT_EQ(settings.GetPath(), dir.Abs("app_settings.xml"));
    // No Load came before this call: the question itself makes the settings read the file.
    EXPECT_EQ(GetAppSetting("service.rating"), "log");

    dir.Write("elsewhere.xml", "<app_settings><setting name=\"service.rating\" value=\"off\"/></app_settings>");
    setenv("ENGINE_APP_SETTINGS", dir.Abs("elsewhere.xml").c_str(), 1);
    // The new path takes effect only on a fresh read, so the settings are reset after the variable
    // is set.
    settings.Reset();
    EXPECT_EQ(settings.GetText("service.rating"), "off");
    EXPECT_EQ(settings.GetPath(), dir.Abs("elsewhere.xml"));

    // No file: no settings, and that is no error.
    settings.Reset();
    EXPECT_TRUE(settings.Load(dir.Abs("missing.xml")));
    EXPECT_FALSE(settings.Has("service.rating"));
    EXPECT_EQ(GetAppSetting("service.rating", "default"), "default");
}

TEST_F(AppSettingsTest, WhatTheFileHolds)
{
    dir.Write("s.xml",
              "<?xml version=\"1.0\"?>\n<app_settings>\n"
              "  <!-- a comment -->\n"
              "  <setting name=\"a\" value=\"first\"/>\n"
              "  <setting name=\"a\" value=\"second\"/>\n"
              "  <setting name=\"empty\"/>\n"
              "  <setting value=\"no name\"/>\n"
              "  <other name=\"b\" value=\"1\"/>\n"
              "  <setting name=\"text\" value=\"&lt;&amp;&quot;\"/>\n"
              "</app_settings>");
    StderrCapture log;
    EXPECT_TRUE(settings.Load(dir.Abs("s.xml")));
    // The count is exact: the file's odd entries give two warnings in total, and one more for an
    // ordinary entry would fail here.
    EXPECT_EQ(CountOf(log.Text(), "Warning: app settings"), 2);
    EXPECT_EQ(settings.GetText("a"), "second");  // the later value holds
    EXPECT_TRUE(settings.Has("empty"));
    // A setting without a value attribute exists with empty text. The fallback is for names that
    // are absent, so "x" must not come back.
    EXPECT_EQ(settings.GetText("empty", "x"), "");
    EXPECT_FALSE(settings.Has("b"));
    EXPECT_EQ(settings.GetText("text"), "<&\"");

    // A file that does not parse gives no settings and stays as it is.
    const std::string broken = "<app_settings><setting name=\"a\" value=\"1\"/></a></app_settings>";
    // The stray closing tag comes after a complete setting "a". Unlike a file cut short, this one
    // gives up even the settings before the fault.
    dir.Write("broken.xml", broken);
    StderrCapture log2;
    EXPECT_FALSE(settings.Load(dir.Abs("broken.xml")));
    EXPECT_NE(log2.Text().find("cannot be read"), std::string::npos);
    EXPECT_FALSE(settings.Has("a"));
    EXPECT_EQ(FileText(dir.Abs("broken.xml")), broken);
    // The copy is made by the load itself, since nothing is saved in this test.
    EXPECT_EQ(FileText(dir.Abs("broken.xml.damaged")), broken);
}

// A file cut short (a disk that filled up, a copy broken off) is no longer
// read as if it ended there: it is logged as damaged and a copy of it kept
// before the next save writes over it; the settings before the cut count.
TEST_F(AppSettingsTest, AFileCutShortIsKeptAsideBeforeASaveWritesOverIt)
{
    const std::string whole = "<app_settings><setting name=\"a\" value=\"1\"/><setting name=\"b\" value=\"2\"/>"
                              "</app_settings>";
    // Three places to cut: before the last ">", before the whole second setting, and inside its
    // value, 8 characters past the start of value="2, which leaves the quote open. Setting "a" is
    // complete in each of them.
    for (size_t cut : {whole.size() - 1, whole.find("<setting name=\"b\""), whole.find("value=\"2") + 8}) {
        SCOPED_TRACE(cut);
        const std::string bytes = whole.substr(0, cut);
        dir.Write("cut.xml", bytes);
        // Removes the copy from the previous pass; otherwise the check below could be comparing
        // against an old one.
        std::remove(dir.Abs("cut.xml.damaged").c_str());
        StderrCapture log;
        EXPECT_FALSE(settings.Load(dir.Abs("cut.xml")));
        EXPECT_NE(log.Text().find("cut short"), std::string::npos);
        EXPECT_EQ(settings.GetText("a"), "1");
        settings.Set("c", "3");
        EXPECT_TRUE(settings.Save());
        EXPECT_EQ(FileText(dir.Abs("cut.xml.damaged")), bytes);
        // Loading succeeds only for a file that is complete again, so the save must have written
        // the closing tags as well as "c".
        EXPECT_TRUE(settings.Load(dir.Abs("cut.xml"))) << "saved whole";
        EXPECT_EQ(settings.GetText("c"), "3");
    }
    // A whole file keeps no copy.
    dir.Write("whole.xml", whole);
    EXPECT_TRUE(settings.Load(dir.Abs("whole.xml")));
    EXPECT_EQ(settings.GetText("b"), "2");
    EXPECT_EQ(FileText(dir.Abs("whole.xml.damaged")), "");
}

TEST_F(AppSettingsTest, ValuesAsSwitchesNumbersAndLists)
{
    settings.Load(dir.Abs("none.xml"));
    // Each row is one text read in two ways. Numbers take a base from their prefix, so "0x10" is
    // 16 and "010" is 8. A trailing blank is accepted, a trailing letter is not, and a number too
    // large for an int gives the fallback instead of wrapping round.
    const struct {
        const char* text;
        int as_bool;  // -1: the fallback
        int as_int;   // with fallback 99
    } cases[] = {
        {"1", 1, 1},       {"true", 1, 99},  {"Yes", 1, 99},  {"ON", 1, 99},  {"0", 0, 0},
        {"False", 0, 99},  {"no", 0, 99},    {"off", 0, 99},  {"2", -1, 2},   {"0x10", -1, 16},
        {"010", -1, 8},    {"-7", -1, -7},   {"7 ", -1, 7},   {"7x", -1, 99}, {"", -1, 99},
        {"99999999999", -1, 99},
    };
    for (const auto& c : cases) {
        settings.Set("k", c.text);
        // Asking with both fallbacks tells a real answer from a default: for "2" the result must
        // follow the fallback, for "off" it must not.
        EXPECT_EQ(settings.GetBool("k", true), c.as_bool == -1 ? true : c.as_bool == 1) << c.text;
        EXPECT_EQ(settings.GetBool("k", false), c.as_bool == -1 ? false : c.as_bool == 1) << c.text;
        EXPECT_EQ(GetAppSettingBool("k", false), settings.GetBool("k", false)) << c.text;
        EXPECT_EQ(settings.GetInt("k", 99), c.as_int) << c.text;
    }
    // Commas and white space both separate entries, and the empty entry between two commas is
    // dropped, so the tab splits "c" from "d" and four entries remain.
    settings.Set("list", " a, b,,c\td ");
    EXPECT_EQ(settings.GetList("list"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_TRUE(settings.GetList("none").empty());
    settings.Erase("list");
    EXPECT_FALSE(settings.Has("list"));
}

TEST_F(AppSettingsTest, SupportedFeaturesAndTheAppsIdentity)
{
    dir.Write("app_settings.xml",
              "<app_settings><setting name=\"SupportedFeatures\" value=\"ZVQ_GAME, no_ratings\"/>"
              "<setting name=\"bundle_identifier\" value=\"org.example.games.jewels\"/></app_settings>");
    settings.EnsureLoaded();
    EXPECT_TRUE(isFeaturesSupported("no_ratings"));
    EXPECT_TRUE(isFeaturesSupported("ZVQ_GAME"));
    EXPECT_FALSE(isFeaturesSupported("no_more_games"));
    // Set replaces the whole list, and the next question sees it at once: nothing from the file's
    // list is remembered.
    settings.Set("SupportedFeatures", "no_more_games");
    EXPECT_FALSE(isFeaturesSupported("no_ratings"));
    EXPECT_TRUE(isFeaturesSupported("no_more_games"));
    settings.Erase("SupportedFeatures");
    EXPECT_FALSE(isFeaturesSupported("no_more_games"));

    EXPECT_EQ(GetFullBundleName(), "org.example.games.jewels");
    // The short name is the part after the last dot; a name without a dot is returned whole, as
    // the next case shows.
    EXPECT_EQ(GetBundleName(), "jewels");
    settings.Set("bundle_identifier", "plain");
    EXPECT_EQ(GetBundleName(), "plain");
    // The answer comes from the "internet" setting and is false while that is absent, so the test
    // needs no network.
    EXPECT_FALSE(IsInternetConnection());
    settings.Set("internet", "1");
    EXPECT_TRUE(IsInternetConnection());
}

TEST_F(AppSettingsTest, SavingWritesEveryValueAndKeepsTheOldFileOnFailure)
{
    // The file does not exist yet. Loading it still fixes the path that Save writes to.
    settings.Load(dir.Abs("saved.xml"));
    settings.Set("b", "two words");
    // These characters have a meaning in XML and come back intact only if saving escapes them.
    settings.Set("a", "<&>");
    ASSERT_TRUE(settings.Save());
    // Forgets the values in memory, so the checks below can be met only from the file.
    settings.Reset();
    ASSERT_TRUE(settings.Load(dir.Abs("saved.xml")));
    EXPECT_EQ(settings.GetText("a"), "<&>");
    EXPECT_EQ(settings.GetText("b"), "two words");

    // A folder that cannot take the file: the save fails, nothing is lost.
    settings.Reset();
    settings.Load(dir.Abs("no/such/folder/s.xml"));
    settings.Set("a", "1");
    StderrCapture log;
    EXPECT_FALSE(settings.Save());
    EXPECT_NE(log.Text().find("could not be saved"), std::string::npos);
}

TEST(ServiceReplies, AnswersPostedFromAnyThreadRunAtTheNextDelivery)
{
    // The queue is shared by the whole process; replies left by another test would change the
    // counts below.
    DiscardServiceReplies();
    std::vector<int> ran;
    PostServiceReply([&] {
        ran.push_back(1);
        PostServiceReply([&] { ran.push_back(3); });  // waits for the next delivery
    });
    std::thread worker([&] { PostServiceReply([&] { ran.push_back(2); }); });
    // Joining before going on fixes the order: the worker's reply is queued after the first one,
    // and the worker is finished with the list.
    worker.join();
    PostServiceReply(std::function<void()>());  // dropped
    EXPECT_TRUE(ran.empty());
    // The nested reply is not queued until the first one runs, and the empty function was not
    // counted, which leaves two.
    EXPECT_EQ(GetPendingServiceReplies(), 2u);
    // Delivers only what was queued when it began. Running replies added meanwhile would return 3
    // here, and a reply that posts itself again could keep the delivery from ending.
    EXPECT_EQ(DeliverServiceReplies(), 2u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(DeliverServiceReplies(), 1u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

    PostServiceReply([&] { ran.push_back(4); });
    DiscardServiceReplies();
    // Discarded replies are gone for good and not merely put off, so the 4 is not added.
    EXPECT_EQ(DeliverServiceReplies(), 0u);
    EXPECT_EQ(ran.size(), 3u);
}

}  // namespace
