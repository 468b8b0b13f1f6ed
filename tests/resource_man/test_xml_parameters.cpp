// Typed parameter sets: keys, kinds, number reading, the first-definition
// rule and random ranges.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include <memory>
#include <set>
#include <string>

#include "resource_manager.h"
#include "support_resource_fixtures.h"
#include "xml.h"
#include "xml_parameters.h"
#include "xml_resource.h"

namespace {

// Feeds small XML documents, from memory or from mounted files, into parameter containers and
// checks which keys arise, what kind each has and what the typed getters answer. Parse writes the
// text to a memory stream, rewinds it and hands the loaded document to the caller; a parse failure
// is reported but the document is returned all the same. KindOf then tells kinds apart by type
// name. The last test runs a very deep document in a process of its own, because it measures peak
// memory, which earlier tests would distort.
std::unique_ptr<cXmlFile> Parse(const std::string& text)
{
    cMemoryStream s;
    s.write(text.data(), text.size());
    s.seek(0, SEEK_OFFSET_BEGIN);
    auto file = std::make_unique<cXmlFile>();
    EXPECT_TRUE(file->Load(&s)) << text;
    return file;
}

// Find answers null for an unknown key, which is turned into "<absent>" so that tables can expect
// missing keys like any other kind.
std::string KindOf(const XmlParameterContainer& c, const std::string& key)
{
    XmlParameterBase* p = c.Find(key);
    return p ? p->GetTypeObject().name : "<absent>";
}

}  // namespace

// An attribute without a type gets its kind from its text alone. In these rows a '.', ',', 'e' or
// 'f' makes it a float, except in hexadecimal, and everything else is an int, even "abc" and the
// empty text.
TEST(XmlParameterSet, PlainAttributeValuesBecomeNumbers)
{
    const struct {
        const char* text;
        bool isFloat;
        int i;
        float f;
    } cases[] = {
        {"1.5", true, 0, 1.5f},
        {"3", false, 3, 0},
        {"-7", false, -7, 0},
        {"  12", false, 12, 0},
        {"010", false, 8, 0},  // a leading zero means octal
        {"09", false, 0, 0},   // octal stops at the 9
        {"0x1A", false, 26, 0},
        {"0xff", false, 255, 0},  // hexadecimal despite the 'f'
        {"0XFF", false, 255, 0},
        {"-0x10", false, -16, 0},
        {"0xffffffff", false, -1, 0},  // wraps to 32 bits
        {"true", true, 0, 0.0f},       // holds an 'e'
        {"1,5", true, 0, 1.0f},        // leading numeric part
        {"1e3", true, 0, 1000.0f},
        {"2.5f", true, 0, 2.5f},
        {"abc", false, 0, 0},
        {"", false, 0, 0},
    };
    cXmlNode root("params");
    // Each row gets its own key, k0, k1 and so on, because a repeated key would keep only its
    // first definition.
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        root.create_attrib("k" + std::to_string(i))->value = cases[i].text;
    XmlParameterContainer c;
    c.Load(&root, "");
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const std::string key = "k" + std::to_string(i);
        const auto& e = cases[i];
        EXPECT_EQ(KindOf(c, key), e.isFloat ? "XmlValueParameter_float" : "XmlValueParameter_int") << e.text;
        // Both number getters are asked for each row. The one of the other kind must answer 0, so
        // "1.5" gives 0 as an int, not 1.
        EXPECT_EQ(c.GetInt(key), e.i) << e.text;
        EXPECT_FLOAT_EQ(c.GetFloat(key), e.f) << e.text;
        EXPECT_EQ(c.GetString(key), "") << e.text;
    }
}

TEST(XmlParameterSet, KeysAndTypedChildren)
{
    auto doc = Parse(
        "<params top=\"1\">\n"
        "  <match3>\n"
        "    <score forMatch3=\"30\" bonus=\"2.5\"/>\n"
        "    <speed type=\"float\" value=\"1.5\"/>\n"
        "    <lives type=\"int\" value=\"0x10\"/>\n"
        "    <title type=\"string\" value=\"Hello, world\"/>\n"
        "    <full type=\"XmlValueParameter_int\" value=\"7\"/>\n"
        "    <novalue type=\"XmlValueParameter_float\"/>\n"
        "    <flag type=\"bool\" value=\"1\"/>\n"
        "    <nested type=\"int\" value=\"4\"><inner x=\"9\"/></nested>\n"
        "  </match3>\n"
        "</params>\n");
    XmlParameterContainer c;
    c.Load(doc->root(), "");
    XmlParameterContainer prefixed;
    // The same document under a prefix: each key must reappear as "pre/" plus the key, and no
    // longer without it.
    prefixed.Load(doc->root(), "pre");

    const struct {
        const char* key;
        const char* kind;
        // The getter that does not match the kind is expected to answer 0 or the empty string, as
        // is each getter for an absent key.
        int i;
        float f;
        const char* s;
    } cases[] = {
        {"top", "XmlValueParameter_int", 1, 0, ""},  // the root's name is no part of a key
        {"params/top", "<absent>", 0, 0, ""},
        {"match3", "<absent>", 0, 0, ""},  // no type: only its contents count
        {"match3/score", "<absent>", 0, 0, ""},
        {"match3/score/forMatch3", "XmlValueParameter_int", 30, 0, ""},
        {"match3/score/bonus", "XmlValueParameter_float", 0, 2.5f, ""},
        {"match3/speed", "XmlValueParameter_float", 0, 1.5f, ""},
        {"match3/speed/value", "XmlValueParameter_float", 0, 1.5f, ""},  // its attributes are plain keys too
        {"match3/speed/type", "XmlValueParameter_float", 0, 0, ""},      // "float" holds an 'f'
        {"match3/lives", "XmlValueParameter_int", 16, 0, ""},
        {"match3/title", "XmlValueParameter_string", 0, 0, "Hello, world"},
        {"match3/full", "XmlValueParameter_int", 7, 0, ""},
        {"match3/novalue", "XmlValueParameter_float", 0, 0, ""},
        {"match3/flag", "<absent>", 0, 0, ""},  // nobody knows "bool"
        {"match3/flag/value", "XmlValueParameter_int", 1, 0, ""},
        {"match3/nested", "XmlValueParameter_int", 4, 0, ""},
        {"match3/nested/inner/x", "XmlValueParameter_int", 9, 0, ""},
        {"Match3/score/forMatch3", "<absent>", 0, 0, ""},  // keys are exact
    };
    for (const auto& e : cases) {
        EXPECT_EQ(KindOf(c, e.key), e.kind) << e.key;
        EXPECT_EQ(c.GetInt(e.key), e.i) << e.key;
        EXPECT_FLOAT_EQ(c.GetFloat(e.key), e.f) << e.key;
        EXPECT_EQ(c.GetString(e.key), e.s) << e.key;
        EXPECT_EQ(KindOf(prefixed, std::string("pre/") + e.key), e.kind) << e.key;
    }
    EXPECT_EQ(KindOf(prefixed, "top"), "<absent>");
    // A missing key answers the one shared empty string.
    EXPECT_EQ(&c.GetString("missing"), &c.GetString("match3/lives"));

    // The kinds alone: a null node changes nothing, and no kind converts.
    XmlValueParameter<int> alone(5);
    // Loading from a null node must keep the 5 given to the constructor.
    alone.Load(nullptr);
    EXPECT_EQ(alone.GetInt(), 5);
    XmlParameterBase base;
    EXPECT_EQ(base.GetInt(), 0);
    EXPECT_EQ(base.GetFloat(), 0.0f);
    EXPECT_EQ(base.GetString(), "");
    EXPECT_STREQ(base.GetTypeObject().name, "");
}

// Loads two documents into the shared set and checks that a key, once defined, keeps both its
// value and its kind.
TEST_F(ResourceTest, ParameterSetFirstDefinitionWins)
{
    dir.Write("data/first_params.xml",
              "<p shared=\"1\" only1=\"5\"><twice type=\"int\" value=\"10\"/><k type=\"int\" value=\"2\"/>"
              "<dup k=\"3\"/></p>\n");
    dir.Write("data/second_params.xml",
              "<p shared=\"2.5\" only2=\"6\"><twice type=\"float\" value=\"3.5\"/></p>\n");
    ASSERT_TRUE(Manager()->LoadFile("data"));

    XmlParameters* params = Singletone<XmlParameters>::instance();
    // The order of these loads decides the outcome: first_params defines "shared" and "twice", so
    // the later file can add only "only2".
    params->Load("first_params", "");
    params->Load("second_params", "");
    params->Load("no_such_resource", "");  // nothing happens

    EXPECT_EQ(params->GetInt("shared"), 1);
    EXPECT_EQ(params->GetFloat("shared"), 0.0f);  // the later float did not replace it
    EXPECT_EQ(params->GetInt("twice"), 10);
    EXPECT_EQ(params->GetInt("only1"), 5);
    EXPECT_EQ(params->GetInt("only2"), 6);
    EXPECT_EQ(params->GetInt("k"), 2);
    // The attribute k of dup has the key "dup/k", so it does not collide with the typed child "k",
    // and both exist.
    EXPECT_EQ(params->GetInt("dup/k"), 3);

    // Within one document the earlier definition wins as well.
    auto doc = Parse("<p k=\"1\"><k type=\"int\" value=\"2\"/></p>\n");
    XmlParameterContainer c;
    c.Load(doc->root(), "");
    // The attributes of a node are taken before its children, so k="1" comes first and the typed
    // child with 2 is ignored.
    EXPECT_EQ(c.GetInt("k"), 1);

    // The handle is let go after reading.
    EXPECT_EQ(Manager()->GetRawPtr<cXmlResource>("first_params")->ref_count(), 0);
}

// Integer ranges leave out max: 2 to 5 yields 2, 3 and 4. When max is not above min, the answer is
// min, for ints and floats alike.
TEST(XmlParameterSet, RandomRanges)
{
    const struct {
        const char* attributes;
        bool isFloat;
        double lo, hi;  // every answer in [lo, hi]; all integers of it are seen
    } cases[] = {
        {"type=\"int\" min=\"2\" max=\"5\"", false, 2, 4},
        {"type=\"int\" min=\"-1\" max=\"3\"", false, -1, 2},  // signed bounds
        {"type=\"int\" min=\"-5\" max=\"-2\"", false, -5, -3},
        {"type=\"int\" min=\"5\" max=\"5\"", false, 5, 5},
        {"type=\"int\" min=\"6\" max=\"2\"", false, 6, 6},
        {"type=\"int\" min=\"-3\" max=\"-7\"", false, -3, -3},
        {"type=\"int\" min=\"0x7fffffff\" max=\"-2147483648\"", false, 2147483647.0, 2147483647.0},
        {"type=\"XmlRandomParameter_int\" min=\"3\"", false, 3, 3},  // missing max reads 0
        {"type=\"float\" min=\"-1.5\" max=\"2.5\"", true, -1.5, 2.5},
        {"type=\"float\" min=\"2.0\" max=\"2.0\"", true, 2, 2},
        {"type=\"float\" min=\"3.0\" max=\"1.0\"", true, 3, 3},
    };
    for (const auto& e : cases) {
        auto doc = Parse(std::string("<p><r ") + e.attributes + "/></p>\n");
        XmlParameterContainer c;
        c.Load(doc->root(), "");
        ASSERT_EQ(KindOf(c, "r"), e.isFloat ? "XmlRandomParameter_float" : "XmlRandomParameter_int")
            << e.attributes;
        std::set<int> seen;
        bool below = false, above = false;
        // With at most a few possible values, 400 draws make it practically certain that each one
        // turns up.
        for (int i = 0; i < 400; ++i) {
            const double v = e.isFloat ? static_cast<double>(c.GetFloat("r")) : static_cast<double>(c.GetInt("r"));
            if (e.isFloat) {
                EXPECT_EQ(c.GetInt("r"), 0) << e.attributes;
            } else {
                EXPECT_EQ(c.GetFloat("r"), 0.0f) << e.attributes;
            }
            // Fatal checks, so that a range that is wrong stops at the first bad draw instead of
            // repeating the failure up to 400 times.
            ASSERT_GE(v, e.lo) << e.attributes;
            ASSERT_LE(v, e.hi) << e.attributes;
            if (e.isFloat && e.hi > e.lo) {
                ASSERT_LT(v, e.hi) << e.attributes;  // max itself never comes
            }
            // A float range cannot be seen in full, so draws on both sides of its middle are asked
            // for instead: for -1.5 to 2.5, some below 0.5 and some above.
            below = below || v < (e.lo + e.hi) / 2;
            above = above || v > (e.lo + e.hi) / 2;
            if (!e.isFloat)
                seen.insert(static_cast<int>(v));
        }
        if (!e.isFloat) {
            // The range 2 to 4 needs 4 - 2 + 1 = 3 distinct values, and a range that collapses to
            // min needs exactly one.
            EXPECT_EQ(seen.size(), static_cast<size_t>(e.hi - e.lo + 1)) << e.attributes;
        } else if (e.hi > e.lo) {
            EXPECT_TRUE(below && above) << e.attributes;
        }
    }

    // The widest range neither overflows nor leaves its bounds.
    XmlRandomParameter<int> wide(-2147483647 - 1, 2147483647);
    for (int i = 0; i < 50; ++i)
        EXPECT_LT(wide.GetInt(), 2147483647);

    // "int" with only a min names no kind: no parameter, only plain keys.
    auto doc = Parse("<p><r type=\"int\" min=\"3\"/></p>\n");
    XmlParameterContainer c;
    c.Load(doc->root(), "");
    // The short name "int" needs a value, or both min and max, to choose a kind. The full name
    // XmlRandomParameter_int in the table above does without max.
    EXPECT_EQ(KindOf(c, "r"), "<absent>");
    EXPECT_EQ(c.GetInt("r/min"), 3);
}

namespace {

// ru_maxrss is a high-water mark, in kilobytes on Linux, and does not fall when memory is freed.
// Growth is therefore the difference of two readings within one process.
long PeakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// In a freshly started copy of this program (threadsafe death-test style),
// so the peak memory it reports is this load's.
[[noreturn]] void LoadDeepNestingAndReportPeak()
{
    // 20000 nested elements (60 KB of text) with a typed value at the bottom.
    const int depth = 20000;
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    text += "<v type=\"int\" value=\"7\"/>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    std::unique_ptr<cXmlFile> doc = Parse(text);
    // Taken after parsing, so the memory for the document itself is already in the baseline and
    // only the container's load is measured.
    const long before = PeakResidentKb();
    XmlParameterContainer c;
    c.Load(doc->root(), "");
    std::string key;
    // Starts at 1 because the root's name is no part of a key: 20000 elements give 19999 times
    // "a/" before the final "v".
    for (int i = 1; i < depth; ++i)
        key += "a/";
    key += "v";
    // Holding a separate full prefix for each level would add up to about 2 * 20000 * 20000 / 2
    // bytes, roughly 400 MB. The limit of 100 MB tells that apart from a single shared prefix.
    std::fprintf(stderr, "value %d, grew %s\n", c.GetInt(key),
                 PeakResidentKb() - before < 100 * 1024 ? "little" : "much");
    // Ends the child process with the expected code. Local objects are not destroyed by std::exit,
    // so the deep document is not torn down here.
    std::exit(0);
}

TEST(XmlParameterSet, DeepNestingTakesMemoryInProportionToTheDocument)
{
    // This style starts the program afresh for the death test instead of only forking, so the
    // child does not begin with the peak of earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Passes only if the child exits with 0 and its stderr matches the text, which covers the
    // value found at the bottom as well as the memory used.
    EXPECT_EXIT(LoadDeepNestingAndReportPeak(), ::testing::ExitedWithCode(0), "value 7, grew little");
}

}  // namespace
