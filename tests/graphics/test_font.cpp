// Bitmap fonts: the XML form read from resource list files, the binary form
// (Save and Load, and the bytes the font baker writes), page references,
// damaged font files, and the fallback characters of a font.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <locale.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "font_resource.h"
#include "gl_view.h"
#include "graphics.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "stderr_capture.h"
#include "stream.h"
#include "support_device.h"
#include "support_fonts.h"
#include "texture.h"
#include "texture_resource.h"
#include "xml.h"

namespace {

// A file that cannot be opened comes back as an empty string, with no error raised here. Callers
// notice it later, through the size check or the expected Load.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A font made straight from bytes of the binary form (no file, no mount).
struct sBinaryFont {
    // The rewind after the write lets the font read from its first byte. The name "binary" given
    // to the font matters to the tests: its error messages are looked up as "font binary: ".
    explicit sBinaryFont(const std::string& bytes)
    {
        cMemoryStream* s = new cMemoryStream();
        s->write(bytes.data(), static_cast<unsigned long>(bytes.size()));
        s->seek(0, SEEK_OFFSET_BEGIN);
        font.reset(new cFontResource("binary", cResourceLoader(s, std::string())));
    }
    std::unique_ptr<cFontResource> font;
};

// The loop walks the codes of a alone, so the size check before it is what rules out extra symbols
// in b. A failed ASSERT leaves this helper but not the calling test, which goes on with its next
// statement.
void ExpectSameFont(const cFontResource& a, const cFontResource& b)
{
    EXPECT_EQ(a.GetPageNames(), b.GetPageNames());
    EXPECT_EQ(a.GetLineHeightField(), b.GetLineHeightField());
    EXPECT_EQ(a.GetSpaceWidth(), b.GetSpaceWidth());
    EXPECT_EQ(a.GetScale(), b.GetScale());
    EXPECT_EQ(a.IsUpper(), b.IsUpper());
    ASSERT_EQ(a.GetSymbols().size(), b.GetSymbols().size());
    for (const auto& entry : a.GetSymbols()) {
        const sSymbolInfo* other = b.GetSymbol(entry.first);
        ASSERT_NE(other, nullptr) << entry.first;
        EXPECT_EQ(other->rect, entry.second.rect) << entry.first;
        EXPECT_EQ(other->tex_id, entry.second.tex_id) << entry.first;
        EXPECT_EQ(other->left, entry.second.left) << entry.first;
        EXPECT_EQ(other->right, entry.second.right) << entry.first;
    }
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The device is opened before the graphics types are registered and before a test can load
        // a texture. A failed ASSERT in SetUp makes gtest skip the test body, so the tests can
        // rely on m_rm being set.
        ASSERT_TRUE(m_dev.Open(32, 32, GlApi::Gles2)) << m_dev.LastError();
        RegisterGraphicsTypesAsDevice();
        m_rm = Singletone<cResourceManager>::instance();
    }
    // Mounts a list file holding one element and answers the font named
    // `name` (not yet loaded).
    cFontResource* MountFont(const std::string& element, const std::string& name = "f")
    {
        // Each mount gets a folder of its own (m0, m1, ...), so a second font in the same test
        // does not overwrite the list file of the first. gtest builds a new fixture for each test,
        // which restarts the count.
        const std::string folder = "m" + std::to_string(m_mounts++);
        m_dir.Write(folder + "/list.resource", "<resources>\n" + element + "\n</resources>\n");
        // EXPECT is used because ASSERT returns without a value and does not compile in a function
        // that returns a pointer. After a failed mount the lookup still runs, so callers check the
        // result.
        EXPECT_TRUE(m_rm->LoadFile(m_dir.Abs(folder)));
        return m_rm->GetRawPtr<cFontResource>(name);
    }

    // Members are destroyed in reverse order, so the device declared first goes last, after the
    // scratch folder. Font references held by a test body are locals and are released before
    // either of them.
    cTestDevice m_dev;
    cResourceManager* m_rm = nullptr;
    ScratchDir m_dir{"font"};
    int m_mounts = 0;
};

TEST_F(FontTest, XmlFormGivesMetricsAndSymbols)
{
    struct Symbol {
        int code;
        float width;  // as laid out
        int page;
        float left, right;
    };
    struct Case {
        const char* what;
        const char* element;
        int space;
        float scale;
        int lineHeight;
        bool upper;
        std::vector<Symbol> symbols;
    };
    // A rectangle is left, top, right, bottom. The laid-out width is (right - left) * scale + left
    // spacing + right spacing, so the scaled case gives (10 - 0) * 2 + 1.5 + 0.5 = 22, while its
    // line height stays at the unscaled 20. With base detection 010 is octal 8 and 0x10 is 16,
    // which makes that symbol 16 - 8 = 8 wide. Where a code comes twice, the page and spacing of
    // the first symbol are gone, yet its height of 20 still counts for the line height.
    const Case cases[] = {
        {"defaults: the tallest symbol is the line height",
         R"(<resource type="font" name="f"><symbol char="65" rect="0 0 10 20"/><symbol char="66" rect="0 0 10 40"/></resource>)",
         3, 1.0f, 40, false, {{65, 10, 0, 0, 0}, {66, 10, 0, 0, 0}}},
        {"scale multiplies the rectangle, not the spacing",
         R"(<resource type="font" name="f" scale="2"><symbol char="65" rect="0 0 10 20" left="1.5" right="0.5"/></resource>)",
         3, 2.0f, 20, false, {{65, 22, 0, 1.5f, 0.5f}}},
        {"integers with base detection",
         R"(<resource type="font" name="f" space="0x10" upper="1"><symbol char="0x41" rect="010 0 0x10 20"/></resource>)",
         16, 1.0f, 20, true, {{65, 8, 0, 0, 0}}},
        {"the second symbol of a code wins entirely",
         R"(<resource type="font" name="f" upper="true"><texture name="p0"/><texture name="p1"/>)"
         R"(<symbol char="65" rect="0 0 10 20" left="1" right="2" tex_id="1"/><symbol char="0x41" rect="0 0 4 8"/></resource>)",
         3, 1.0f, 20, true, {{65, 4, 0, 0, 0}}},
        {"height replaces the computed line height",
         R"(<resource type="font" name="f" height="32"><symbol char="65" rect="0 0 10 40"/></resource>)",
         3, 1.0f, 32, false, {{65, 10, 0, 0, 0}}},
        {"codes of every plane and both ends of a page of 256",
         R"(<resource type="font" name="f"><symbol char="0" rect="0 0 1 2"/><symbol char="255" rect="0 0 2 2"/>)"
         R"(<symbol char="0x4E00" rect="0 0 3 2"/><symbol char="0xFFFF" rect="0 0 4 2"/>)"
         R"(<symbol char="0x10000" rect="0 0 5 2"/><symbol char="0x1F600" rect="0 0 6 2"/></resource>)",
         3, 1.0f, 2, false, {{0, 1, 0, 0, 0}, {255, 2, 0, 0, 0}, {0x4E00, 3, 0, 0, 0}, {0xFFFF, 4, 0, 0, 0},
                             {0x10000, 5, 0, 0, 0}, {0x1F600, 6, 0, 0, 0}}},
        {"unknown children and grandchildren are skipped",
         R"(<resource type="font" name="f"><glyph char="66" rect="0 0 1 1"/><group><symbol char="67" rect="0 0 1 1"/></group>)"
         R"(<symbol char="65" rect="0 0 10 20"/></resource>)",
         3, 1.0f, 20, false, {{65, 10, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share the name f, so each mount replaces the font of the case before. The
        // reference to the earlier font ended with its loop pass.
        cFontResource* raw = MountFont(c.element);
        ASSERT_NE(raw, nullptr);
        // Taking the first reference is what loads the font; the raw pointer from MountFont still
        // has no symbols.
        res_ptr<cFontResource> f(raw);
        EXPECT_EQ(f->GetSpaceWidth(), c.space);
        EXPECT_EQ(f->GetScale(), c.scale);
        EXPECT_EQ(f->GetLineHeightField(), c.lineHeight);
        EXPECT_EQ(f->IsUpper(), c.upper);
        EXPECT_EQ(f->GetSymbols().size(), c.symbols.size());
        for (const Symbol& s : c.symbols) {
            const sSymbolInfo* info = f->GetSymbol(s.code);
            ASSERT_NE(info, nullptr) << s.code;
            EXPECT_EQ(f->GetCharWidth(s.code), s.width) << s.code;
            EXPECT_EQ(info->tex_id, s.page) << s.code;
            EXPECT_EQ(info->left, s.left) << s.code;
            EXPECT_EQ(info->right, s.right) << s.code;
        }
        // These codes are a negative one, direct neighbours of codes that the planes case holds
        // (0, 0x4E00, 0x10000) and the largest int. A lookup that cut a code down to fewer bits or
        // used it unchecked as an index would fail here.
        for (int absent : {-1, 1, 0x4E01, 0x10001, 0x7FFFFFFF})
            EXPECT_EQ(f->GetSymbol(absent), nullptr) << absent;
        EXPECT_EQ(f->GetCharWidth('Z'), 0.0f);  // no symbol, no room
    }
    // Loading the same font again leaves only what the new form holds.
    cFontResource again("again", cResourceLoader());
    auto load = [&again](const std::string& element) {
        cMemoryStream text;
        text.write(element.data(), static_cast<unsigned long>(element.size()));
        text.seek(0, SEEK_OFFSET_BEGIN);
        cXmlFile file;
        // The && keeps the font untouched when the text does not parse as XML. The parsed file
        // stays alive until LoadFromXml has returned.
        return file.Load(&text) && again.LoadFromXml(file.root());
    };
    // One code below 256 and one above 0xFFFF are loaded first, so the next load has to clear both
    // ends of the code range.
    ASSERT_TRUE(load(R"(<resource><symbol char="65" rect="0 0 4 4"/><symbol char="0x1F600" rect="0 0 4 4"/></resource>)"));
    ASSERT_TRUE(load(R"(<resource><symbol char="66" rect="0 0 2 4"/></resource>)"));
    EXPECT_EQ(again.GetSymbol(65), nullptr);
    EXPECT_EQ(again.GetSymbol(0x1F600), nullptr);
    ASSERT_NE(again.GetSymbol(66), nullptr);
    EXPECT_EQ(again.GetCharWidth(66), 2.0f);
    // ... and a damaged form leaves none.
    {
        StderrCapture log;
        // Symbol 67 is sound and stands before the damaged one, so it has been read when the error
        // turns up. It must vanish together with 66 from the load before.
        EXPECT_FALSE(load(R"(<resource><symbol char="67" rect="0 0 2 4"/><symbol char="x"/></resource>)"));
    }
    EXPECT_EQ(again.GetSymbol(66), nullptr);
    EXPECT_EQ(again.GetSymbol(67), nullptr);
}

TEST_F(FontTest, DecimalNumbersReadTheSameUnderACommaLocale)
{
    // A locale that writes 0,5 must not change how "0.5" reads.
    locale_t comma = static_cast<locale_t>(0);
    const char* commaName = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8", "de_DE"}) {
        // newlocale answers a null locale when the system does not have the name installed, so the
        // loop tries several spellings and countries and keeps the first that works.
        comma = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
        if (comma != static_cast<locale_t>(0)) {
            commaName = name;
            break;
        }
    }
    if (!commaName)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    // Mounting comes before the switch of locale, so the list file is read under the usual one and
    // just the reading of the font's numbers is put to the test.
    cFontResource* raw = MountFont(
        R"(<resource type="font" name="f" scale="1.5"><symbol char="65" rect="0 0 10 20" left="0.5" right="0.25"/></resource>)");
    // uselocale changes the calling thread alone. A locale-aware reader would now stop at the
    // point and take "1.5" as 1 and "0.5" as 0. No ASSERT may stand between here and the switch
    // back, since its early return would leave the comma locale in force for later tests.
    const locale_t previous = uselocale(comma);
    res_ptr<cFontResource> f(raw);  // the first reference reads the element
    // The old locale must be back before freelocale, because freeing a locale that a thread still
    // uses is undefined.
    uselocale(previous);
    freelocale(comma);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetScale(), 1.5f) << commaName;
    const sSymbolInfo* info = f->GetSymbol(65);
    ASSERT_NE(info, nullptr) << commaName;
    EXPECT_EQ(info->left, 0.5f);
    EXPECT_EQ(info->right, 0.25f);
}

TEST_F(FontTest, PagesResolveToTextureReferencesInPageOrder)
{
    // One page that exists and one that no texture has.
    sViewImage page;
    page.width = page.height = 8;
    // Four bytes per pixel, 8 * 8 * 4 = 256 bytes, all 255: an opaque white square.
    page.rgba.assign(8 * 8 * 4, 255);
    ::mkdir(m_dir.Abs("pages").c_str(), 0755);
    ASSERT_TRUE(WritePngFile(m_dir.Abs("pages/known_page.png"), page));
    // The picture is found later under its file name without the extension, so this folder has to
    // be mounted before the font takes its first reference and looks up its pages.
    ASSERT_TRUE(m_rm->LoadFile(m_dir.Abs("pages")));

    res_ptr<cFontResource> f(MountFont(R"(<resource type="font" name="f"><texture name="missing_page"/>)"
                                       R"(<texture name="known_page"/><symbol char="65" rect="0 0 4 4" tex_id="1"/></resource>)"));
    ASSERT_TRUE(f);
    ASSERT_EQ(f->GetPages().size(), 2u);
    // A page without a texture keeps its place as an empty reference. Dropping it would move
    // known_page from index 1 to 0, and the symbol's tex_id of 1 would point past the end.
    EXPECT_FALSE(f->GetPages()[0]);
    ASSERT_TRUE(f->GetPages()[1]);
    ASSERT_NE(f->GetPages()[1]->texture(), nullptr);
    EXPECT_NE(f->GetPages()[1]->texture()->GetTextureId(), 0u);
    // The raw pointer adds no reference, so the count of 1 is the font's own page reference. It
    // also allows the count to be read again after the font has let go.
    cTextureResource* known = f->GetPages()[1].get();
    EXPECT_EQ(known->ref_count(), 1);

    // The last release drops the page references; symbols and metrics stay.
    cFontResource* raw = f.get();
    // The typed null releases the one counted reference to the font. The font object itself lives
    // on, which is why raw can still be asked for its pages and symbols.
    f = static_cast<cFontResource*>(nullptr);
    EXPECT_EQ(known->ref_count(), 0);
    EXPECT_TRUE(raw->GetPages().empty());
    EXPECT_TRUE(raw->HasSymbol('A'));
    // Loading again gives the same pages once, not twice.
    f = raw;
    // Pages appended to a list that was not emptied would give 4 here, and a count of 2 on the
    // texture.
    EXPECT_EQ(f->GetPages().size(), 2u);
    EXPECT_EQ(known->ref_count(), 1);

    res_ptr<cFontResource> none(MountFont(R"(<resource type="font" name="g"><symbol char="65" rect="0 0 4 4"/></resource>)",
                                          "g"));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->GetPages().empty());
}

// GetLineHeight and GetLineHeightField can differ: the field holds the height attribute or the
// tallest symbol, while GetLineHeight prefers the height of a symbol and falls back to the field
// when the font has none.
TEST_F(FontTest, LineHeightIsTheFirstSymbolsHeightOrTheField)
{
    res_ptr<cFontResource> empty(MountFont(R"(<resource type="font" name="f" height="17"/>)"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetLineHeight(), 17);
    // All three symbols are 20 high, so the answer does not depend on which one counts as the
    // first. The field of 32 shows which source was used.
    res_ptr<cFontResource> same(
        MountFont(R"(<resource type="font" name="g" height="32"><symbol char="65" rect="0 0 4 20"/>)"
                  R"(<symbol char="66" rect="5 0 9 20"/><symbol char="67" rect="10 0 14 20"/></resource>)",
                  "g"));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->GetLineHeight(), 20);
    EXPECT_EQ(same->GetLineHeightField(), 32);
}

TEST_F(FontTest, BakedFontReadsTheSameFromXmlAndBinaryAndSurvivesSave)
{
    ASSERT_TRUE(m_rm->LoadFile(BakedFontDir()));
    res_ptr<cFontResource> xml("test_sans");
    ASSERT_TRUE(xml);
    ASSERT_EQ(xml->GetPages().size(), 1u);
    ASSERT_TRUE(xml->GetPages()[0]);
    ASSERT_NE(xml->GetPages()[0]->texture(), nullptr);
    EXPECT_NE(xml->GetPages()[0]->texture()->GetTextureId(), 0u);
    EXPECT_EQ(xml->GetSymbols().size(), 95u);  // 32..126
    for (int c = 32; c <= 126; ++c)
        EXPECT_TRUE(xml->HasSymbol(c)) << c;

    // The baker's binary form holds the same font.
    sBinaryFont baked(ReadFile(BakedFontDir() + "/test_sans.font"));
    ASSERT_TRUE(baked.font->Load());
    ExpectSameFont(*xml, *baked.font);
    ASSERT_EQ(baked.font->GetPages().size(), 1u);
    // Comparing the pointers shows that both forms resolve the page name to one shared texture
    // resource instead of loading a second copy.
    EXPECT_EQ(baked.font->GetPages()[0].get(), xml->GetPages()[0].get());

    // What Save writes loads back as the same font, whatever the order of
    // the symbols.
    cMemoryStream saved;
    ASSERT_TRUE(xml->Save(&saved));
    // The string is built from pointer and length, because the binary form contains zero bytes
    // that would end a C string early.
    sBinaryFont reread(std::string(reinterpret_cast<const char*>(saved.data()), saved.size()));
    ASSERT_TRUE(reread.font->Load());
    ExpectSameFont(*xml, *reread.font);
}

TEST_F(FontTest, DamagedBinaryFontsAreRefusedWithoutReadingPastTheData)
{
    const std::string good = ReadFile(BakedFontDir() + "/test_sans.font");
    // The size check covers the patches below: the furthest one near the start ends at byte 51 (27
    // + 20 + 4), and the scale offset subtracts 5 from an unsigned size, which would wrap for a
    // shorter file.
    ASSERT_GT(good.size(), 100u);
    {
        // The untouched bytes must load first; otherwise the refusals below would prove nothing
        // about the patches.
        sBinaryFont f(good);
        ASSERT_TRUE(f.font->Load());
    }
    // Writes the value lowest byte first, as the binary form stores it: 96 becomes 60 00 00 00 in
    // hex. It overwrites four bytes in place, so the length of the data does not change.
    auto put32 = [](std::string& s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // Layout of the baked file: one page name "test_sans_0" (11 bytes).
    const size_t nameLength = 4;
    // Page count (4 bytes), name length (4) and name (11) put the line height at 19, the symbol
    // count at 23 and the first symbol at 27. A baked font with another page name or more pages
    // needs new offsets here.
    const size_t lineHeight = 4 + 4 + 11;
    const size_t symbolCount = lineHeight + 4;
    const size_t firstSymbol = symbolCount + 4;
    // The scale is a four-byte float with one more byte after it, hence 5 from the end.
    const size_t scale = good.size() - 5;

    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // Each case changes a single field. The count 0x10000000 times at least 24 bytes per symbol is
    // over 6 GB, more than 32 bits can hold, so a size check that wraps would let it through.
    // Count 96 is one above the 95 symbols in the file. Offsets 12 and 16 in a symbol are its
    // right and bottom edges; a right edge of 0 gives a negative width because the left edge lies
    // above 0. 0x7FC00000 is the bit pattern of a float NaN.
    const Case cases[] = {
        {"page count beyond the data", 0, 0xFFFFFFFFu},
        {"page count one too many", 0, 2},
        {"page name longer than the data", nameLength, 0x7FFFFFFFu},
        {"symbol count beyond the data", symbolCount, 0x10000000u},
        {"symbol count one too many", symbolCount, 96},
        {"rectangle of negative width", firstSymbol + 12, 0},
        {"rectangle far outside any page", firstSymbol + 16, 0x7FFFFFF0u},
        {"scale not a number", scale, 0x7FC00000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        put32(bytes, c.at, c.value);
        StderrCapture log;
        sBinaryFont f(bytes);
        EXPECT_FALSE(f.font->Load());
        // A refused font must be empty as a whole; symbols or pages read before the bad field may
        // not stay behind.
        EXPECT_TRUE(f.font->GetSymbols().empty());
        EXPECT_TRUE(f.font->GetPages().empty());
        EXPECT_NE(log.Text().find("font binary: "), std::string::npos);
    }
    // A symbol on a page the font lacks is dropped; the rest of the font loads.
    size_t goodSymbols = 0;
    {
        sBinaryFont f(good);
        ASSERT_TRUE(f.font->Load());
        goodSymbols = f.font->GetSymbols().size();
    }
    // Offset 20 in a symbol is its page index. The font has one page, so 0 is the sole valid
    // index: 1 is just past the end, and 0xFFFFFFFF reads as -1 when taken as signed.
    const Case badPages[] = {
        {"symbol on a page the font lacks", firstSymbol + 20, 1},
        {"symbol on a negative page", firstSymbol + 20, 0xFFFFFFFFu},
    };
    for (const Case& c : badPages) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        put32(bytes, c.at, c.value);
        StderrCapture log;
        sBinaryFont f(bytes);
        EXPECT_TRUE(f.font->Load());
        // Exactly one symbol is lost, which also shows that reading went on at the right place
        // after the skipped one.
        EXPECT_EQ(f.font->GetSymbols().size() + 1, goodSymbols);
        EXPECT_NE(log.Text().find("skipped"), std::string::npos);
    }
    {
        StderrCapture log;
        // The zero byte is added through the count constructor, since appending the literal "\0"
        // would add nothing. The font must end exactly where the data ends.
        sBinaryFont f(good + std::string(1, '\0'));
        EXPECT_FALSE(f.font->Load()) << "a byte after the font";
        EXPECT_TRUE(f.font->GetSymbols().empty());
    }
    // Every cut-short copy is refused.
    for (size_t n = 0; n < good.size(); ++n) {
        StderrCapture log;
        sBinaryFont f(good.substr(0, n));
        ASSERT_FALSE(f.font->Load()) << n;
        ASSERT_TRUE(f.font->GetSymbols().empty()) << n;
        ASSERT_TRUE(f.font->GetPageNames().empty()) << n;
    }
}

// A damaged symbol refuses the whole font, while a symbol on a page the font lacks is merely
// skipped.
TEST_F(FontTest, DamagedXmlFontsAreRefused)
{
    struct Case {
        const char* what;
        const char* symbol;  // inside a font with one page
    };
    // "nan" is listed because the standard float parsers accept it as a number. 2147483647 is the
    // largest 32-bit int, where careless arithmetic on the edges would overflow.
    const Case cases[] = {
        {"no char", R"(<symbol rect="0 0 4 4"/>)"},
        {"char not a number", R"(<symbol char="A" rect="0 0 4 4"/>)"},
        {"no rect", R"(<symbol char="65"/>)"},
        {"three numbers", R"(<symbol char="65" rect="0 0 4"/>)"},
        {"five numbers", R"(<symbol char="65" rect="0 0 4 4 4"/>)"},
        {"words", R"(<symbol char="65" rect="a b c d"/>)"},
        {"negative size", R"(<symbol char="65" rect="10 0 5 4"/>)"},
        {"far outside a page", R"(<symbol char="65" rect="0 0 4 2147483647"/>)"},
        {"spacing not a number", R"(<symbol char="65" rect="0 0 4 4" left="nan"/>)"},
    };
    // The counter runs on through all three loops (bad0 to bad8, page9, page10, bad11 to bad13),
    // so no font replaces an earlier one and each logged name belongs to one case.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "bad" + std::to_string(n++);
        StderrCapture log;
        res_ptr<cFontResource> f(MountFont("<resource type=\"font\" name=\"" + name +
                                               "\"><texture name=\"p\"/><symbol char=\"66\" rect=\"0 0 4 4\"/>" +
                                               c.symbol + "</resource>",
                                           name));
        // The reference itself is valid even though loading failed: it points at the mounted font,
        // which is then found empty. Symbol 66 is sound and stands before the damaged one, so its
        // absence shows that the font was cleared.
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->GetSymbols().empty());
        EXPECT_EQ(f->GetSymbol(66), nullptr);
        EXPECT_TRUE(f->GetPages().empty());
        EXPECT_NE(log.Text().find("font " + name + ": "), std::string::npos);
    }
    // Symbols on pages the font lacks are skipped; the others stay.
    for (const char* symbol : {R"(<symbol char="65" rect="0 0 4 4" tex_id="1"/>)",
                               R"(<symbol char="65" rect="0 0 4 4" tex_id="-1"/>)"}) {
        SCOPED_TRACE(symbol);
        const std::string name = "page" + std::to_string(n++);
        StderrCapture log;
        res_ptr<cFontResource> f(MountFont("<resource type=\"font\" name=\"" + name +
                                               "\"><texture name=\"p\"/><symbol char=\"66\" rect=\"0 0 4 4\"/>" +
                                               symbol + "</resource>",
                                           name));
        ASSERT_TRUE(f);
        EXPECT_EQ(f->GetSymbols().size(), 1u);
        EXPECT_EQ(f->GetSymbols().count(66), 1u);
        EXPECT_EQ(f->GetSymbol(65), nullptr);
        EXPECT_NE(f->GetSymbol(66), nullptr);
        EXPECT_NE(log.Text().find("skipped"), std::string::npos);
    }
    // These are attributes of the font itself, and a bad one costs the font its valid symbol too.
    // 9999999999 is a well-formed number but exceeds the 32-bit limit of 2147483647.
    for (const char* attributes : {R"(scale="x")", R"(space="")", R"(height="9999999999")"}) {
        SCOPED_TRACE(attributes);
        const std::string name = "bad" + std::to_string(n++);
        StderrCapture log;
        res_ptr<cFontResource> f(MountFont("<resource type=\"font\" name=\"" + name + "\" " + attributes +
                                               "><symbol char=\"66\" rect=\"0 0 4 4\"/></resource>",
                                           name));
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->GetSymbols().empty());
        EXPECT_NE(log.Text().find("font " + name + ": "), std::string::npos);
    }
}

TEST_F(FontTest, FontsOfOneNameReplaceEachOtherWithAWarning)
{
    MountFont(R"(<resource type="font" name="dup"><symbol char="65" rect="0 0 4 4"/></resource>)", "dup");
    // Capturing starts after the first mount, so the warning found below comes from the second.
    StderrCapture log;
    cFontResource* second =
        MountFont(R"(<resource type="font" name="dup"><symbol char="66" rect="0 0 4 4"/></resource>)", "dup");
    EXPECT_NE(log.Text().find("Duplicated: "), std::string::npos);
    res_ptr<cFontResource> f("dup");
    EXPECT_EQ(f.get(), second);
    // 'B' is 66, which the second font alone holds, so the lookup by name reached the newer font.
    EXPECT_TRUE(f->HasSymbol('B'));
}

TEST_F(FontTest, FallbackCharactersFollowWhatTheFontHolds)
{
    res_ptr<cFontResource> f(MountFont(R"(<resource type="font" name="f"><symbol char="65" rect="0 0 4 4"/>)"
                                       R"(<symbol char="0xC9" rect="0 0 4 4"/><symbol char="63" rect="0 0 4 4"/></resource>)"));
    ASSERT_TRUE(f);
    struct Case {
        wchar_t in, out;
    };
    // The font holds A, 0xC9 and the question mark (63). The order of choice is the character
    // itself, then the base letter of an accented one, then '?'. So 0xC9 stays although plain E is
    // missing, while 0xC8 finds neither itself nor E and becomes '?'. Space and tab come back
    // unchanged although the font has no symbol for them.
    const Case cases[] = {
        {L'A', L'A'},        // held
        {0xC9, 0xC9},        // held accented letter
        {0xC0, L'A'},        // A with grave: its base letter is held
        {0xC8, L'?'},        // E with grave: base letter E missing
        {L'Z', L'?'},        // plain missing letter
        {0x3A9, L'?'},       // outside the Latin range
        {L' ', L' '},        // blanks stay
        {L'\t', L'\t'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextUtils::GetFontCharacter(c.in, *f), c.out) << static_cast<int>(c.in);
}

}  // namespace
