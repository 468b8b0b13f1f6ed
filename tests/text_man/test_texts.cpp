// Localised texts: loading text files with device variants, later sources
// replacing phrases, keys and misses, the stored form of phrase texts, the
// text resource type and the font fallback characters.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pack_writer.h"
#include "resource_manager.h"
#include "stream.h"
#include "stream_text.h"
#include "support_text_fixtures.h"
#include "text_manager.h"
#include "text_resource.h"
#include "text_utils.h"
#include "xml.h"
#include "xml_resource.h"

namespace {

// Fetches the instance on every call. Restart deletes all singletons, so a pointer kept across it
// would dangle.
cTextManager* Texts() { return Singletone<cTextManager>::instance(); }

// A text file whose text block holds the variant groups "common", "mobile"
// (twice: the later one counts) and "iphone", each with the chapter "menu"
// holding the section "main" (itself a nested group in the variant form),
// followed by a second text block.
const char kVariantFile[] =
    "<strings>\n"
    " <group>\n"
    "  <group name=\"other\"><group name=\"common\"><group name=\"menu\"><group name=\"main\">\n"
    "    <phrase name=\"title\" text=\"not a text block\"/></group></group></group></group>\n"
    "  <group name=\"texts\">\n"
    "   <group name=\"common\"><group name=\"menu\"><group name=\"main\">\n"
    "     <phrase name=\"title\" text=\"common title\"/><phrase name=\"only_common\" text=\"c\"/>\n"
    "   </group></group></group>\n"
    "   <group name=\"mobile\"><group name=\"menu\"><group name=\"main\">\n"
    "     <phrase name=\"title\" text=\"stale mobile\"/><phrase name=\"stale\" text=\"s\"/>\n"
    "   </group></group></group>\n"
    "   <group name=\"iphone\"><group name=\"menu\"><group name=\"main\">\n"
    "     <phrase name=\"title\" text=\"iphone title\"/>\n"
    "   </group></group></group>\n"
    "   <group name=\"mobile\"><group name=\"menu\"><group name=\"main\">\n"
    "     <phrase name=\"title\" text=\"mobile title\"/><phrase name=\"only_mobile\" text=\"m\"/>\n"
    "   </group></group></group>\n"
    "  </group>\n"
    "  <group name=\"texts\">\n"
    "   <group name=\"common\"><group name=\"menu\"><group name=\"main\">\n"
    "     <phrase name=\"second_block\" text=\"2\"/>\n"
    "   </group></group></group>\n"
    "  </group>\n"
    " </group>\n"
    " <group><group name=\"texts\"><group name=\"common\"><group name=\"menu\"><group name=\"main\">\n"
    "   <phrase name=\"title\" text=\"second container\"/></group></group></group></group></group>\n"
    "</strings>\n";

// Replaces characters from 128 upwards by '?'. Tests of accented or other non-ASCII texts
// therefore compare the wide strings directly.
std::string W2U(const std::wstring& w)
{
    std::string out;
    for (wchar_t c : w)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// Adds two steps to the fixture: starting over with empty tables in the middle of a test, and
// loading one mounted document into the text manager.
class TextManagerTest : public TextsTest {
protected:
    // Fresh singletons with the scratch folder "res" mounted.
    void Restart()
    {
        // The order matters: the new resource manager has no root until it is set, and "res" is
        // resolved against that root. The scratch folder belongs to the fixture, so files written
        // earlier survive the restart. A failed assertion here leaves this helper but not the
        // calling test.
        SingletoneManager::process().DeleteAll();
        Manager()->SetResourceRoot(dir.path());
        ASSERT_TRUE(Manager()->LoadFile("res"));
    }
    // Fetches the document by its resource name and passes the manager's verdict on. The handle
    // lives for this call alone, so later lookups read the manager's own table. An unknown name is
    // a valid input and is expected to give false.
    bool AddFile(const std::string& name, const std::string& variants)
    {
        res_ptr<cXmlResource> xml(name);
        return Texts()->add_texts_xml(xml, variants);
    }
};

// The common group is read first and each listed variant then overwrites phrases of the same name.
// With "mobile,iphone" the title goes from "common title" to "mobile title" to "iphone title",
// while "only_mobile" stays because the iphone group has no such phrase. "tablet" has no group and
// changes nothing.
TEST_F(TextManagerTest, VariantsReadCommonFirstThenTheListedOnesInOrder)
{
    // The file also holds a group named "other" and a second container, both with a "title" of
    // their own. The "tablet" case would show if either were read, since it must end with "common
    // title".
    dir.Write("res/strings.xml", kVariantFile);
    struct Case {
        const char* variants;
        const char* title;
        const char* onlyMobile;
    } cases[] = {
        {"mobile,iphone", "iphone title", "m"},
        {"iphone,mobile", "mobile title", "m"},
        {" mobile ,, iphone,", "iphone title", "m"},  // runs of commas and blanks split
        {"iphone", "iphone title", ""},
        {"tablet", "common title", ""},               // a listed name without a group
        {"tablet, mobile", "mobile title", "m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variants);
        // Starts each case with an empty table. Otherwise "only_mobile" from an earlier case would
        // still be found in the "iphone" case, which expects a miss.
        Restart();
        ASSERT_TRUE(AddFile("strings", c.variants));
        EXPECT_EQ(W2U(Texts()->get_text("menu", "main", "title")), c.title);
        EXPECT_EQ(W2U(Texts()->get_text("menu", "main", "only_mobile")), c.onlyMobile);
        EXPECT_EQ(W2U(Texts()->get_text("menu/main/only_common")), "c");
        EXPECT_EQ(W2U(Texts()->get_text("menu/main/second_block")), "2");  // every text block is read
        // Of two variant groups of one name only the later is read.
        EXPECT_EQ(W2U(Texts()->get_text("menu", "main", "stale")), "");
        EXPECT_EQ(Texts()->GetTable().size(), 1u);  // only the chapter "menu"
    }

    // Without variants the groups of a text block are chapters themselves;
    // their children are sections and deeper groups join those sections.
    Restart();
    // The nesting shifts by one level here: "common" becomes the chapter, "menu" the section, and
    // the phrases inside "main" join "menu". The same title that was menu/main/title above is now
    // common/menu/title.
    ASSERT_TRUE(AddFile("strings", ""));
    EXPECT_EQ(W2U(Texts()->get_text("common", "menu", "title")), "common title");
    EXPECT_EQ(W2U(Texts()->get_text("common", "menu", "second_block")), "2");
    EXPECT_EQ(W2U(Texts()->get_text("iphone", "menu", "title")), "iphone title");
    // Both "mobile" groups merge into one chapter; the later phrase replaces.
    EXPECT_EQ(W2U(Texts()->get_text("mobile", "menu", "title")), "mobile title");
    // Both "mobile" groups are read in this form, so a phrase that exists in the first one alone
    // survives. In the variant form above it was skipped.
    EXPECT_EQ(W2U(Texts()->get_text("mobile", "menu", "stale")), "s");
    EXPECT_EQ(W2U(Texts()->get_text("menu", "main", "title")), "");
    // Collecting the names in an ordered set makes the comparison independent of the order in
    // which the table lists its chapters.
    std::set<std::string> chapters;
    for (const auto& entry : Texts()->GetTable())
        chapters.insert(entry.first);
    EXPECT_EQ(chapters, (std::set<std::string>{"common", "iphone", "mobile"}));
}

// Sources merge phrase by phrase: a later one replaces the phrases it names and leaves the others
// alone. A source that fails must leave the table exactly as it was.
TEST_F(TextManagerTest, LaterSourcesReplacePhrasesAndBadSourcesLoadNothing)
{
    // The two groups without a name stand for the default chapter and section, which is why the
    // bare keys "exit_title" and "ok" find their phrases.
    dir.Write("res/base.xml",
              "<t><group><group name=\"texts\"><group name=\"common\">\n"
              "<group><group><phrase name=\"exit_title\" text=\"Exit\"/><phrase name=\"ok\" text=\"OK\"/>"
              "</group></group>\n"
              "<group name=\"menu\"><group name=\"main\"><phrase name=\"play\" text=\"Play\"/></group></group>\n"
              "</group></group></group></t>\n");
    // Here no group lies directly below the root, so there is no container to read and the call
    // fails. The next file has a mismatched closing tag and fails as XML, and the third has a
    // container but no text block.
    dir.Write("res/no_container.xml", "<t><texts><phrase name=\"exit_title\" text=\"lost\"/></texts></t>\n");
    dir.Write("res/broken.xml", "<t><group name=\"texts\"><group></wrong></group></t>\n");
    dir.Write("res/no_texts.xml", "<t><group><group name=\"other\"/></group></t>\n");

    // The override comes from a pack, where the document is kept in the
    // binary node form.
    cXmlFile patch;
    {
        // The source stream may go out of scope after parsing, as the document is used later
        // through `patch` alone.
        cMemoryStream text;
        const std::string source =
            "<t><group><group name=\"texts\"><group name=\"iphone\"><group><group>"
            "<phrase name=\"exit_title\" text=\"Quit\"/></group></group></group></group></group></t>";
        text.write(source.data(), source.size());
        text.seek(0, SEEK_OFFSET_BEGIN);
        ASSERT_TRUE(patch.Load(&text));
    }
    cMemoryStream binary;
    ASSERT_TRUE(cXmlFile::SaveNodeBinary(&binary, patch.root()));
    cPackWriter writer;
    // The size is passed explicitly because the data is binary and cannot be measured as a
    // zero-terminated string.
    ASSERT_TRUE(writer.AddEntry("xml", "patch", binary.data(), binary.size()));
    ASSERT_TRUE(writer.WriteFile(dir.Abs("patch.pak")));

    ASSERT_TRUE(Manager()->LoadFile("res"));
    ASSERT_TRUE(Manager()->LoadFile("patch.pak"));

    // The base file has no "iphone" group, so "Exit" comes from its common group. The patch has
    // nothing but an "iphone" group, so it takes effect through the listed variant.
    ASSERT_TRUE(AddFile("base", "iphone"));
    EXPECT_EQ(W2U(Texts()->get_text("exit_title")), "Exit");
    ASSERT_TRUE(AddFile("patch", "iphone"));
    EXPECT_EQ(W2U(Texts()->get_text("exit_title")), "Quit");
    EXPECT_EQ(W2U(Texts()->get_text("ok")), "OK");
    EXPECT_EQ(W2U(Texts()->get_text("menu/main/play")), "Play");

    // Adding a single text follows the same rule as loading a file: an existing phrase is
    // replaced, and a missing chapter or section is created.
    Texts()->add_text("default", "default", "ok", L"Fine");
    Texts()->add_text("new", "section", "phrase", L"added");
    EXPECT_EQ(W2U(Texts()->get_text("ok")), "Fine");
    EXPECT_EQ(W2U(Texts()->get_text("new/section/phrase")), "added");

    // This is a copy, not a reference, so the comparison at the end would notice a phrase added or
    // changed by any of the five calls in between.
    const sTextTable before = Texts()->GetTable();
    res_ptr<cXmlResource> none;
    EXPECT_FALSE(Texts()->add_texts_xml(none, "iphone"));
    EXPECT_FALSE(AddFile("missing", "iphone"));
    EXPECT_FALSE(AddFile("no_container", "iphone"));
    EXPECT_FALSE(AddFile("broken", ""));
    EXPECT_TRUE(AddFile("no_texts", "iphone"));  // a container without text blocks is no failure
    EXPECT_EQ(Texts()->GetTable(), before);
}

// The last separator cuts off the phrase, the one before it cuts off the section, and whatever is
// left is the chapter, further separators included. "a/b/c/d" gives "a/b", "c" and "d". A part
// that is absent becomes "default", but a part that is present and empty stays empty: "/p" has an
// empty section and the default chapter, while "//p" has both empty.
TEST_F(TextManagerTest, KeysSplitIntoChapterSectionAndPhrase)
{
    struct Case {
        const char* key;
        const char* chapter;
        const char* section;
        const char* phrase;
    } cases[] = {
        {"exit_title", "default", "default", "exit_title"},
        {"menu/ok", "default", "menu", "ok"},
        {"menu\\ok", "default", "menu", "ok"},
        {"a/b/c/d", "a/b", "c", "d"},
        {"a\\b/c\\d", "a\\b", "c", "d"},
        {"x/", "default", "x", ""},
        {"/p", "default", "", "p"},
        {"//p", "", "", "p"},
        {"", "default", "default", ""},
    };
    // Gives every case a text of its own, so a lookup cannot pass by finding what an earlier case
    // stored. This matters for "menu/ok" and "menu\\ok", which share one entry.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::string chapter, section, phrase;
        cTextManager::SplitKey(c.key, chapter, section, phrase);
        EXPECT_EQ(chapter, c.chapter);
        EXPECT_EQ(section, c.section);
        EXPECT_EQ(phrase, c.phrase);
        // A key finds what was stored under its parts.
        const std::wstring text = L"text " + std::to_wstring(++n);
        Texts()->add_text(c.chapter, c.section, c.phrase, text);
        EXPECT_EQ(Texts()->get_text(c.key), text);
    }
    // Equal addresses prove that both spellings reach the same stored entry and not two entries
    // with equal texts.
    EXPECT_EQ(&Texts()->get_text("menu/ok"), &Texts()->get_text("menu\\ok"));

    // Misses at every level give the one shared empty text and add nothing.
    const size_t chapters = Texts()->GetTable().size();
    // Misses on the chapter; the lookups below miss on the phrase and then on the section.
    // Comparing addresses tells the shared empty text from a stored phrase that merely happens to
    // be empty.
    const std::wstring& empty = Texts()->get_text("nothing", "at", "all");
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(&Texts()->get_text("default", "menu", "missing"), &empty);
    EXPECT_EQ(&Texts()->get_text("default", "missing", "ok"), &empty);
    EXPECT_EQ(&Texts()->get_text("Menu/OK"), &empty);  // names are case-sensitive
    EXPECT_EQ(Texts()->GetTable().size(), chapters);
}

// Line feeds arrive in several spellings and end up as a single '\n'. In "&amp;#xA;" the XML
// reader resolves just the ampersand, and the remaining "&#xA;" is converted when the phrase is
// stored. A carriage return before the line feed is dropped. An absent name or text becomes "def",
// whereas a name given as "" stays empty.
TEST_F(TextManagerTest, PhraseTextsAreStoredWithLineFeedsAndDecoded)
{
    dir.Write("res/phrases.xml",
              "<t><group><group name=\"texts\">\n"
              "<group><group>\n"
              " <phrase name=\"backslash_n\" text=\"one\\ntwo\\n\"/>\n"
              " <phrase name=\"crlf_entity\" text=\"a&amp;#xD;&amp;#xA;b\"/>\n"
              " <phrase name=\"lf_entity\" text=\"a&amp;#xA;b\"/>\n"
              " <phrase name=\"decoded_by_reader\" text=\"a&#xD;&#xA;b\"/>\n"
              " <phrase name=\"utf8\" text=\"caf\xC3\xA9 \xE2\x82\xAC\"/>\n"
              " <phrase name=\"\" text=\"empty name\"/>\n"
              " <phrase/>\n"
              " <phrase name=\"no_text\"/>\n"
              " <other name=\"ignored\" text=\"x\"/>\n"
              " <group name=\"nested\"><group><phrase name=\"deep\" text=\"d\"/></group></group>\n"
              " <phrase name=\"after_nested\" text=\"e\"/>\n"
              "</group></group>\n"
              "<other><group><phrase name=\"not_a_chapter\"/></group></other>\n"
              "</group></group></t>\n");
    ASSERT_TRUE(Manager()->LoadFile("res"));
    ASSERT_TRUE(AddFile("phrases", ""));

    struct Case {
        const char* key;
        std::wstring text;
    } cases[] = {
        {"backslash_n", L"one\ntwo\n"},
        {"crlf_entity", L"a\nb"},
        {"lf_entity", L"a\nb"},
        {"decoded_by_reader", L"a\nb"},
        {"utf8", L"caf\u00e9 \u20ac"},
        {"", L"empty name"},
        {"def", L"def"},
        {"no_text", L"def"},
        {"ignored", L""},
        {"deep", L"d"},  // a group inside a section adds to that section
        {"after_nested", L"e"},
        {"nested/deep", L""},
        {"not_a_chapter", L""},
    };
    // Compares wide strings, because the accented letter and the euro sign must be checked as
    // decoded characters.
    for (const Case& c : cases)
        EXPECT_EQ(Texts()->get_text(c.key), c.text) << "key \"" << c.key << "\"";
    EXPECT_EQ(Texts()->GetTable().size(), 1u);
    // One section in one chapter shows that the group "nested" did not become a section and that
    // the element "other" was not read as a chapter.
    EXPECT_EQ(Texts()->GetTable().at("default").size(), 1u);
}

TEST_F(TextManagerTest, TextResourceReadsItsXmlAndBinaryForms)
{
    EXPECT_TRUE(Singletone<cTextManager>::instance() != nullptr);  // registers "text_resource"
    dir.Write("res/texts.resource",
              "<resources>\n"
              " <resource type=\"text_resource\" name=\"credits\">\n"
              "  <chapter name=\"c\"><section name=\"s\">\n"
              "    <phrase name=\"p\" text=\"line\\nnext\"/><phrase/>\n"
              "    <group><phrase name=\"nested\"/></group>\n"
              "  </section><section><phrase name=\"q\" text=\"a&amp;#xA;b\"/></section>\n"
              "  <phrase name=\"stray\"/></chapter>\n"
              "  <chapter><section name=\"x\"><phrase name=\"\xC3\xA9\" text=\"\xC3\xA9\"/></section></chapter>\n"
              " </resource>\n"
              "</resources>\n");
    ASSERT_TRUE(Manager()->LoadFile("res"));
    res_ptr<cTextResource> credits("credits");
    ASSERT_FALSE(credits.empty());
    EXPECT_STREQ(credits->GetType(), "text_resource");
    // The resource form is stricter than the group form: a group inside a section and a phrase
    // directly below a chapter are ignored. Elements without a name go to "default". A written
    // "\n" becomes a line feed here too, but "&#xA;" left over after XML decoding stays as it is.
    const sTextTable expected = {
        {"c", {{"s", {{"p", L"line\nnext"}, {"def", L"def"}}}, {"default", {{"q", L"a&#xA;b"}}}}},
        {"default", {{"x", {{"\xC3\xA9", L"\u00e9"}}}}},
    };
    EXPECT_EQ(credits->GetTable(), expected);

    // Binary form: a tiny table byte for byte, then a round trip.
    {
        cTextResource tiny("tiny", cResourceLoader());
        cXmlFile xml;
        // Creates the three nested nodes in one call and returns the innermost, so the section and
        // the chapter are reached through parent().
        cXmlNode* phrase = xml.root()->create_child("chapter\\section\\phrase");
        phrase->parent()->parent()->create_attrib("name")->value = "c";
        phrase->parent()->create_attrib("name")->value = "s";
        phrase->create_attrib("name")->value = "p";
        phrase->create_attrib("text")->value = "\xC3\xA9";
        tiny.LoadFromXml(xml.root());
        cMemoryStream out;
        ASSERT_TRUE(tiny.Save(&out));
        const std::string bytes = StreamText(out);
        // The length must be given because the data contains zeros. It adds up as 4 + 5 + 4 + 5 +
        // 4 + 5 + 6 = 33: a count before each level, a length before each name and before the
        // text. The text takes two bytes for its one character, low byte first, so it is not kept
        // as UTF-8.
        const std::string want("\1\0\0\0" "\1\0\0\0c" "\1\0\0\0" "\1\0\0\0s" "\1\0\0\0" "\1\0\0\0p"
                               "\1\0\0\0\xE9\0", 33);
        EXPECT_EQ(bytes, want);
    }
    cMemoryStream saved;
    ASSERT_TRUE(credits->Save(&saved));
    // These bytes feed all the remaining checks: the round trip, the resource that is already
    // filled, and the damaged data.
    const std::string bytes = StreamText(saved);
    {
        cMemoryStream* data = new cMemoryStream();
        data->write(bytes.data(), bytes.size());
        cTextResource copy("copy", cResourceLoader(data, ""));
        EXPECT_TRUE(copy.Load());
        EXPECT_EQ(copy.GetTable(), expected);
        EXPECT_EQ(copy.get_text("c", "s", "p"), L"line\nnext");
        EXPECT_EQ(copy.get_text("c", "s", "missing"), L"");
        // Unloading empties the table, so a text must not be expected from the resource after
        // this.
        EXPECT_TRUE(copy.Unload());
        EXPECT_TRUE(copy.GetTable().empty());
    }
    // A filled resource does not read its data again.
    {
        cMemoryStream* data = new cMemoryStream();
        data->write(bytes.data(), bytes.size());
        cTextResource filled("filled", cResourceLoader(data, ""));
        // A null node is accepted and adds nothing, so the resource still counts as unfilled until
        // the next call gives it a phrase.
        filled.LoadFromXml(nullptr);
        cXmlFile xml;
        xml.root()->create_child("chapter\\section\\phrase")->create_attrib("name")->value = "own";
        filled.LoadFromXml(xml.root());
        EXPECT_TRUE(filled.Load());
        EXPECT_EQ(W2U(filled.get_text("default", "default", "own")), "def");
        // The stream holds the chapters "c" and "default". Had Load read it, the table would have
        // two chapters instead of the one filled in by hand.
        EXPECT_EQ(filled.GetTable().size(), 1u);
    }
    // Damaged data (cut anywhere, or an absurd count) never reads past its
    // end nor fails the load.
    LogCapture log;
    // Tries every shorter length, from no data up to one byte less than the whole, so the cut
    // falls inside each count, length, name and text once. Load must still succeed, and a cut
    // table can never have more chapters than the full one.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        cMemoryStream* data = new cMemoryStream();
        data->write(bytes.data(), cut);
        cTextResource damaged("damaged", cResourceLoader(data, ""));
        EXPECT_TRUE(damaged.Load());
        EXPECT_LE(damaged.GetTable().size(), expected.size());
    }
    std::string absurd = bytes;
    // Overwrites the leading count of chapters with its largest value and leaves the rest intact,
    // so the reader has to stop at the end of the data and not at the count.
    absurd[0] = absurd[1] = absurd[2] = absurd[3] = '\xFF';
    cMemoryStream* data = new cMemoryStream();
    data->write(absurd.data(), absurd.size());
    cTextResource damaged("absurd", cResourceLoader(data, ""));
    EXPECT_TRUE(damaged.Load());
    // The capture covers the cut streams as well as this one, so the check asks for at least one
    // logged error among all of them.
    EXPECT_NE(log.Text().find("Error"), std::string::npos);
}

// The font is asked first, and the base letter is tried when it lacks the character. If the base
// letter is missing too, the result is '?', even when the font does not hold that either: U+00E9
// with the font "abcd" gives '?'. Tab, blank and zero come back unchanged from an empty font.
// Characters outside U+00C0 to U+017F have no base letter, even if they look like one, as U+0410
// does.
TEST(FontCharacter, MissingCharactersFallBackToTheirBaseLetter)
{
    struct Case {
        wchar_t c;
        const wchar_t* font;  // the characters the font holds
        wchar_t drawn;
    } cases[] = {
        {L'\u00e9', L"abcde", L'e'},
        {L'\u00e9', L"abcd", L'?'},
        {L'\u00e9', L"\u00e9", L'\u00e9'},  // a held character is drawn as it is
        {L'\t', L"", L'\t'},
        {L' ', L"", L' '},
        {0, L"", 0},
        {L'\u0410', L"A", L'?'},            // outside the accented range
        {L'\u00bf', L"?", L'?'},
        {L'\u0180', L"b", L'?'},
        {L'\u00c0', L"A", L'A'},            // first of the range
        {L'\u017f', L"s", L's'},            // last of the range
        {L'\u00df', L"B", L'B'},
        {L'\u00f7', L"-", L'-'},
        {L'\u00d7', L"X", L'X'},
        {L'\u00f0', L"o", L'o'},
        {L'\u00d0', L"D", L'D'},
        {L'\u0138', L"k", L'k'},
        {L'\u0149', L"n", L'n'},
        {L'\u0131', L"i", L'i'},
        {L'\u0178', L"Y", L'Y'},
    };
    for (const Case& c : cases) {
        const std::wstring font(c.font);
        // Stands in for a real font: the selection needs just a yes or no for each character. It
        // refers to the string of this round and must not be kept beyond it.
        auto holds = [&font](wchar_t ch) { return font.find(ch) != std::wstring::npos; };
        EXPECT_EQ(TextUtils::SelectFontCharacter(c.c, holds), c.drawn) << "U+" << std::hex << int(c.c);
    }
    // Every code point of the range has a base letter of its own case.
    for (wchar_t c = 0xC0; c <= 0x17F; ++c) {
        // The division sign U+00F7 is the one exception in the range, as it falls back to '-',
        // which is not a letter. The multiplication sign U+00D7 needs no exception, since it falls
        // back to 'X'.
        const wchar_t letter = TextUtils::GetFallbackLetter(c);
        EXPECT_TRUE((letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z') || c == 0xF7)
            << "U+" << std::hex << int(c);
    }
    // The neighbours just outside both ends of the range give 0, which means that there is no base
    // letter.
    EXPECT_EQ(TextUtils::GetFallbackLetter(0xBF), 0);
    EXPECT_EQ(TextUtils::GetFallbackLetter(0x180), 0);
}

}  // namespace
