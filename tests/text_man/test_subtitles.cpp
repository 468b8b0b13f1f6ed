// Subtitle files: line ends and blank lines, time lines, lookups by time,
// damaged files and the resource type in mounted folders and packs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "pack_writer.h"
#include "resource_manager.h"
#include "srt_resource.h"
#include "stream.h"
#include "support_text_fixtures.h"
#include "text_manager.h"

namespace {

// Lets expectations be written and printed as plain strings. Anything outside ASCII becomes '?',
// so two different accented texts would compare equal here.
std::string Narrow(const std::wstring& w)
{
    std::string out;
    for (wchar_t c : w)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// A literal's bytes, zero bytes included.
template <size_t N>
std::string Bytes(const char (&text)[N])
{
    // N counts the literal's closing zero, so N - 1 drops it. The explicit length keeps zeros
    // inside the text: "1\n\0" has N = 4 and gives three bytes, where a plain conversion would
    // stop after two.
    return std::string(text, N - 1);
}

// Rounds to the nearest millisecond because a float holds most decimal fractions inexactly.
// Widening to double before multiplying avoids a second rounding in single precision.
long long Ms(float seconds) { return std::llround(static_cast<double>(seconds) * 1000.0); }

// "start-end:text" with the times in milliseconds.
std::vector<std::string> Describe(const std::vector<cSrtResource::sSubtitle>& subs)
{
    std::vector<std::string> out;
    for (const auto& s : subs)
        out.push_back(std::to_string(Ms(s.start)) + "-" + std::to_string(Ms(s.end)) + ":" + Narrow(s.text));
    return out;
}

// Wraps the bytes as the data source of a resource, so a test can parse a file that exists nowhere
// on disk. The stream is handed to the loader and must not be deleted by the caller. Empty input
// skips the write and gives an empty stream, which the "empty file" case relies on.
cResourceLoader MemoryLoader(const std::string& bytes)
{
    cMemoryStream* data = new cMemoryStream();
    if (!bytes.empty())
        data->write(bytes.data(), bytes.size());
    data->seek(0, SEEK_OFFSET_BEGIN);
    return cResourceLoader(data, "");
}

class SubtitleTest : public TextsTest {
protected:
    // The base SetUp must run first: it deletes all singletons, and texts added before it would be
    // lost. The keys in the subtitle files lead to these entries: "sub_hello" has no separator and
    // is looked up in the default chapter and section, while "movie/end" names the section "movie"
    // of the default chapter.
    void SetUp() override
    {
        TextsTest::SetUp();
        cTextManager* texts = Singletone<cTextManager>::instance();
        // The phrase name of the next entry contains a real line feed, because the two text lines
        // of a block are looked up together as one key.
        texts->add_text("default", "default", "sub_hello", L"Hello");
        texts->add_text("default", "default", "sub_a\nsub_b", L"Joined");
        texts->add_text("default", "movie", "end", L"The end");
    }

    // Parses the bytes as one subtitle file; the log is kept in `log`.
    std::vector<std::string> Parse(const std::string& bytes, std::string* log = nullptr)
    {
        // Load is expected to succeed even for damaged input; damage shows up in the log and in
        // the list, not in the return value. The capture starts before Load and is read while it
        // is still alive. The name "test" is what the damaged-file cases search for in the log.
        cSrtResource srt("test", MemoryLoader(bytes));
        LogCapture capture;
        EXPECT_TRUE(srt.Load());
        if (log)
            *log = capture.Text();
        return Describe(srt.GetSubtitles());
    }
};

// Four blocks that cover a plain key, a key of two lines, a key without a text and a key with a
// section. Several tests derive their input from this text by replacing parts of it, so a change
// here also needs a change in kBlocksParsed and in the lookup times.
const char kBlocks[] =
    "1\n"
    "00:00:08,500 --> 00:00:10,090\n"
    "sub_hello\n"
    "\n"
    "2\n"
    "00:00:10,100 --> 00:00:12,000\n"
    "sub_a\n"
    "sub_b\n"
    "\n"
    "3\n"
    "01:02:03,004 --> 01:02:04,000\n"
    "no_such_key\n"
    "\n"
    "4\n"
    "01:02:05,000 --> 01:02:06,000\n"
    "movie/end";  // the file ends right after a text line

// Times are in milliseconds: 01:02:03,004 is 3600 + 120 + 3 = 3723 seconds and 4 milliseconds, so
// 3723004.
const std::vector<std::string> kBlocksParsed = {
    "8500-10090:Hello",
    "10100-12000:Joined",  // two text lines form one key joined by a line feed
    "3723004-3724000:",    // a key without a text gives an empty subtitle
    "3725000-3726000:The end",
};

// The search goes on behind the inserted text, so replacing "\n" by "\r\n" does not find its own
// line feed again and the loop ends. The pattern must not be empty, since an empty one matches at
// every position.
std::string Replace(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

TEST_F(SubtitleTest, LineEndsMarksAndBlankLinesDoNotChangeTheParse)
{
    const std::string lf = kBlocks;
    const std::string bom = "\xEF\xBB\xBF";
    // Every variant must give the same four subtitles. The case with blank lines and CR LF changes
    // just the block gaps, so it also mixes both line ends in one file. The stray carriage returns
    // sit inside the key as well, so stripping them at the line end alone would not find
    // "sub_hello".
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"LF", lf},
        {"CR LF", Replace(lf, "\n", "\r\n")},
        {"byte-order mark", bom + lf},
        {"byte-order mark, CR LF", bom + Replace(lf, "\n", "\r\n")},
        {"blank lines before, between and after blocks", "\n\r\n" + Replace(lf, "\n\n", "\n\n\n\n") + "\n\n\n"},
        {"blank lines between blocks, CR LF", Replace(lf, "\n\n", "\r\n\r\n\r\n\r\n")},
        {"stray carriage returns", Replace(lf, "sub_hello", "sub_\rhel\r\rlo\r")},
        {"trailing line feed", lf + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log;
        EXPECT_EQ(Parse(c.bytes, &log), kBlocksParsed);
        // These variations count as valid input, so they must not be reported as damage.
        EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    }

    // The times are the sums of their fields in single precision.
    cSrtResource srt("exact", MemoryLoader(lf));
    ASSERT_TRUE(srt.Load());
    ASSERT_EQ(srt.GetSubtitles().size(), 4u);
    EXPECT_EQ(srt.GetSubtitles()[0].start, 8.5f);
    // The expected value is built by the same float sum as in the parser, which allows an exact
    // comparison. The literal 10.09f could differ from it in the last bit.
    EXPECT_EQ(srt.GetSubtitles()[0].end, 10.0f + 90.0f / 1000.0f);
    EXPECT_EQ(srt.GetSubtitles()[2].start, 3723.0f + 4.0f / 1000.0f);
}

// Needs no fixture, as the parser is called without a resource or a text manager. A fraction is a
// count of milliseconds: "1,5" is 1 second and 5 milliseconds, so 1005, not 1500. Minutes and
// seconds stop at 59 and milliseconds at 999, while hours may reach 100. Equal start and end times
// pass, an earlier end does not. Extra text after the end time needs a blank before it.
TEST(SubtitleTimeLine, FieldsAndSeparators)
{
    struct Case {
        const char* line;
        bool valid;
        long long startMs, endMs;
    } cases[] = {
        {"00:00:08,500 --> 00:00:10,090", true, 8500, 10090},
        {"01:02:03,004 --> 01:02:04,000", true, 3723004, 3724000},
        {"00:00:00,000 --> 00:00:00,000", true, 0, 0},
        {"  00:00:01,000   -->   00:00:02,000  ", true, 1000, 2000},
        {"00:00:01,000-->00:00:02,000", true, 1000, 2000},
        {"00:00:01.250 --> 00:00:02.500", true, 1250, 2500},
        {"0:0:1,5 --> 0:0:2,50", true, 1005, 2050},  // fields are numbers, not digit positions
        {"00:00:01,000 --> 00:00:02,000 X1:40 X2:600", true, 1000, 2000},
        {"100:00:00,000 --> 100:00:01,000", true, 360000000, 360001000},
        {"", false, 0, 0},
        {"1", false, 0, 0},
        {"00:00:01,000 -> 00:00:02,000", false, 0, 0},
        {"00:00:01,000 --> ", false, 0, 0},
        {" --> 00:00:02,000", false, 0, 0},
        {"00:00:01 --> 00:00:02", false, 0, 0},
        {"00:01,000 --> 00:02,000", false, 0, 0},
        {"aa:00:01,000 --> 00:00:02,000", false, 0, 0},
        {"00:00:01,000x --> 00:00:02,000", false, 0, 0},
        {"00:00:01,000 --> 00:00:02,000x", false, 0, 0},
        {"00:60:00,000 --> 00:61:00,000", false, 0, 0},
        {"00:00:60,000 --> 00:00:61,000", false, 0, 0},
        {"00:00:01,1000 --> 00:00:02,000", false, 0, 0},
        {"00:00:05,000 --> 00:00:04,999", false, 0, 0},  // ends before it starts
        {"9999999999:00:00,000 --> 9999999999:00:01,000", false, 0, 0},
        {"00:00:00000000000000000001,000 --> 00:00:02,000", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // No valid line gives a negative time, so -1 shows whether a refused line has written to
        // its outputs.
        float start = -1.0f, end = -1.0f;
        ASSERT_EQ(cSrtResource::ParseTimeLine(c.line, start, end), c.valid);
        if (c.valid) {
            EXPECT_EQ(Ms(start), c.startMs);
            EXPECT_EQ(Ms(end), c.endMs);
        } else {
            EXPECT_EQ(start, -1.0f);  // left as they were
            EXPECT_EQ(end, -1.0f);
        }
    }
}

// A subtitle is on screen from its start up to, but not including, its end: 8.5 finds the first
// one and 10.09 finds nothing, as the second starts at 10.1. An empty text still counts as a
// subtitle, so 3723.5 gives a result with "" and not null.
TEST_F(SubtitleTest, LookupByTimeFindsTheSubtitleOnScreen)
{
    cSrtResource srt("timed", MemoryLoader(kBlocks));
    ASSERT_TRUE(srt.Load());
    struct Case {
        float at;
        const char* text;  // null: nothing on screen
    } cases[] = {
        {0.0f, nullptr},  {8.499f, nullptr}, {8.5f, "Hello"},   {9.0f, "Hello"},
        {10.089f, "Hello"}, {10.09f, nullptr}, {10.1f, "Joined"}, {11.999f, "Joined"},
        {12.0f, nullptr}, {3723.5f, ""},     {3725.5f, "The end"}, {1e9f, nullptr},
    };
    for (const Case& c : cases) {
        const cSrtResource::sSubtitle* s = srt.GetSubtitleAt(c.at);
        // The order of the branches matters: a null expectation must not reach the string
        // comparison, and a missing subtitle is reported without being dereferenced, so the
        // remaining times are still checked.
        if (!c.text)
            EXPECT_EQ(s, nullptr) << "at " << c.at;
        else if (s == nullptr)
            ADD_FAILURE() << "nothing at " << c.at;
        else
            EXPECT_EQ(Narrow(s->text), c.text) << "at " << c.at;
    }
}

// The damaged block mostly stands between two good ones, which shows that reading resumes after
// the next blank line. A blank line inside the text ends the block there: "sub_hello" is kept and
// "sub_a" becomes a damaged block of its own. A missing index is logged but the subtitle is kept.
// An index may have any length, since its value does not matter.
TEST_F(SubtitleTest, DamagedFilesGiveWhatCanBeReadAndALoggedError)
{
    const std::string good1 = "1\n00:00:01,000 --> 00:00:02,000\nsub_hello\n\n";
    const std::string good3 = "3\n00:00:05,000 --> 00:00:06,000\nmovie/end\n";
    const std::vector<std::string> both = {"1000-2000:Hello", "5000-6000:The end"};
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> parsed;
        bool error;
    } cases[] = {
        {"empty file", "", {}, false},
        {"only a byte-order mark", "\xEF\xBB\xBF", {}, false},
        {"only blank lines", "\n\r\n\n", {}, false},
        {"bad time line", good1 + "2\n00:00:xx,000 --> 00:00:04,000\nsub_hello\n\n" + good3, both, true},
        {"time line that is not one", good1 + "2\nsub_hello\n\n" + good3, both, true},
        {"end before start", good1 + "2\n00:00:04,000 --> 00:00:03,000\nsub_hello\n\n" + good3, both, true},
        {"no text", good1 + "2\n00:00:03,000 --> 00:00:04,000\n\n" + good3, both, true},
        {"no time line", good1 + "2\n\n" + good3, both, true},
        {"blank line inside the text", good1 + "2\n00:00:03,000 --> 00:00:04,000\nsub_hello\n\nsub_a\n\n" + good3,
         {"1000-2000:Hello", "3000-4000:Hello", "5000-6000:The end"}, true},
        {"missing index", good1 + "00:00:03,000 --> 00:00:04,000\nsub_hello\n\n" + good3,
         {"1000-2000:Hello", "3000-4000:Hello", "5000-6000:The end"}, true},
        {"huge index", "123456789012345678901234567890\n00:00:01,000 --> 00:00:02,000\nsub_hello\n",
         {"1000-2000:Hello"}, false},
        {"long index line", std::string(200000, '7') + "\n00:00:01,000 --> 00:00:02,000\nsub_hello\n",
         {"1000-2000:Hello"}, false},
        {"ends after the index", good1 + "2", {"1000-2000:Hello"}, true},
        {"ends after the time line", good1 + "2\n00:00:03,000 --> 00:00:04,000", {"1000-2000:Hello"}, true},
        {"ends after the time line and a blank", good1 + "2\n00:00:03,000 --> 00:00:04,000\n\n",
         {"1000-2000:Hello"}, true},
        {"index alone", "1", {}, true},
        {"zero bytes", Bytes("1\n\0\0\0\n\0\n\n") + good3, {"5000-6000:The end"}, true},
        {"binary garbage", Bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe\n\n\x01"), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log;
        EXPECT_EQ(Parse(c.bytes, &log), c.parsed);
        // Compares in both directions, so a harmless file that logs an error fails just like a
        // damaged one that logs none.
        EXPECT_EQ(log.find("Error") != std::string::npos, c.error) << log;
        if (c.error) {
            EXPECT_NE(log.find("\"test\""), std::string::npos) << log;  // names the file
        }
    }

    // A file made of nothing but damage logs a bounded number of lines.
    std::string bad;
    // Each round adds one block whose time line lacks an end, and one good block. That makes 200
    // subtitles in the list and 200 damaged blocks.
    for (int i = 0; i < 200; ++i)
        bad += "1\n00:00:01,000\nsub_hello\n\n" + good1;
    std::string log;
    EXPECT_EQ(Parse(bad, &log).size(), 200u);
    EXPECT_LE(CountOf(log, "Error"), 11) << log;
    // The log lines are capped, yet the full count of damaged blocks must still be reported.
    EXPECT_NE(log.find("200 damaged"), std::string::npos) << log;
}

// The type name is spelled "subtilte" in the registration, the pack entry and GetType. The
// spelling must stay the same in all of them, or packed subtitles are no longer found.
TEST_F(SubtitleTest, SubtitleFilesAreResourcesFoundByExtensionAndInPacks)
{
    cSrtResource::Register();
    EXPECT_EQ(Manager()->GetTypeByExt("SRT"), "subtilte");
    EXPECT_TRUE(Manager()->IsRegistered("subtilte"));

    // The resource is looked up below as "intro": the folder, the extension and the capital letter
    // are not part of its name.
    dir.Write("res/movies/Intro.srt", std::string("\xEF\xBB\xBF") + kBlocks);
    cPackWriter writer;
    ASSERT_TRUE(writer.AddEntry("subtilte", "outro", Replace(kBlocks, "\n", "\r\n"), "Zlib"));
    ASSERT_TRUE(writer.WriteFile(dir.Abs("movies.pak")));
    ASSERT_TRUE(Manager()->LoadFile("res"));
    ASSERT_TRUE(Manager()->LoadFile("movies.pak"));

    {
        // The inner scope releases the handle before the test goes on.
        res_ptr<cSrtResource> outro("outro");
        ASSERT_FALSE(outro.empty());
        EXPECT_STREQ(outro->GetType(), "subtilte");
        EXPECT_EQ(Describe(outro->GetSubtitles()), kBlocksParsed);
    }
    // A raw pointer adds no reference, so the count is back to 0 once `held` is gone, while the
    // object itself stays valid.
    cSrtResource* intro = Manager()->GetRawPtr<cSrtResource>("intro");
    ASSERT_NE(intro, nullptr);
    {
        res_ptr<cSrtResource> held("intro");
        EXPECT_EQ(Describe(held->GetSubtitles()), kBlocksParsed);
    }
    // The last release keeps the list; a file gone since mounting fails the
    // next load and leaves the list as it was.
    EXPECT_EQ(intro->ref_count(), 0);
    EXPECT_EQ(Describe(intro->GetSubtitles()), kBlocksParsed);
    // The file is deleted behind the manager's back while its folder is still mounted, so the next
    // load finds the name but no data.
    ASSERT_EQ(unlink(dir.Abs("res/movies/Intro.srt").c_str()), 0);
    LogCapture capture;
    EXPECT_FALSE(intro->Load());
    EXPECT_EQ(Describe(intro->GetSubtitles()), kBlocksParsed);
    EXPECT_NE(capture.Text().find("intro"), std::string::npos);
}

}  // namespace
