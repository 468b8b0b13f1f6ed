// The font baker: TrueType glyphs into texture pages and a bitmap font.
#include "font_baker.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "pack_writer.h"

namespace {

// Releases the FreeType library and face on every path out.
struct sFreeType {
    // Both handles stay null until FreeType fills them, so the destructor also works when BakeFont
    // returns after a failed FT_Init_FreeType or FT_New_Face.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~sFreeType()
    {
        // The face goes first, because FT_Done_FreeType destroys the faces that still belong to
        // the library and the face handle would be dead afterwards.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// One rendered glyph before it is placed on a page.
struct sRendered {
    uint32_t code = 0;
    // The width of the rendered bitmap, not the advance. A blank has width 0 and no coverage but
    // still gets a cell, because its advance matters.
    int width = 0;
    int left = 0;     // left bearing
    int top = 0;      // rows above the baseline
    float advance = 0.0f;
    std::vector<uint8_t> coverage;  // width x rows
    int rows = 0;
};

// A power of two has a single bit set, so clearing the lowest one leaves 0: 64 & 63 is 0, while 96
// & 95 is 64. The test for v > 0 keeps out zero, which would pass the bit test.
bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Shelf placement of cells of one height, in order.  Answers the number of
// pages of width x height the cells take, or 0 when a cell does not fit a
// page.
int PlaceCells(const std::vector<sRendered>& glyphs, int width, int height, int cellHeight, int pad,
               std::vector<sBakedGlyph>* placed)
{
    // Example with width 32, height 32, cell height 12 and pad 2: glyphs 10, 12 and 9 wide. The
    // first lands at x 2, the second at 14, and the third would need 28 + 9 + 2 = 39, so it starts
    // a new shelf at y 16. A further shelf at y 30 would end at 44 and opens page 1 instead.
    int page = 0;
    int x = pad;
    int y = pad;
    // Checked once, since all cells are equally tall. It also guarantees that a cell at the top of
    // a fresh page fits, so one page step below is enough.
    if (cellHeight + 2 * pad > height)
        return 0;
    for (const sRendered& g : glyphs) {
        // A glyph passing this test fits an empty shelf, so the wrap below needs no second look at
        // the width.
        if (g.width + 2 * pad > width)
            return 0;
        if (x + g.width + pad > width) {
            x = pad;
            y += cellHeight + pad;
        }
        // This follows the shelf wrap because only a wrap moves y down. A page is opened only when
        // a glyph is about to go on it, so no page stays empty.
        if (y + cellHeight + pad > height) {
            ++page;
            x = pad;
            y = pad;
        }
        // Without a list the walk only counts pages. BakeFont uses that to try page sizes and
        // passes the list once the size is settled.
        if (placed) {
            sBakedGlyph b;
            b.code = g.code;
            // Right and bottom are exclusive. The rectangle spans the full cell height, not just
            // the rows of the glyph, which keeps the baseline at the same offset in every cell.
            b.rect = sRect(x, y, x + g.width, y + cellHeight);
            b.page = page;
            b.left = static_cast<float>(g.left);
            // What remains of the advance after bearing and bitmap: advance 11, left 1 and width 9
            // leave 1. It is negative when the glyph reaches beyond its advance.
            b.right = g.advance - static_cast<float>(g.left) - static_cast<float>(g.width);
            placed->push_back(b);
        }
        x += g.width + pad;
    }
    return page + 1;
}

bool MakeDirectory(const std::string& dir)
{
    // An empty path means the current folder, and this also stops WriteBakedFont from failing when
    // it is given no folder.
    if (dir.empty())
        return true;
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // Parents are made first, by recursion on the part before the last slash. A slash at position
    // 0 is the root and is not recursed into.
    const size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectory(dir.substr(0, slash)))
        return false;
    // EEXIST counts as success. For "a/b/" the recursion has already made "a/b", so the mkdir with
    // the trailing slash finds it there; the same holds when another process makes the folder in
    // between.
    return ::mkdir(dir.c_str(), 0775) == 0 || errno == EEXIST;
}

bool WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One test covers opening and writing: a stream that failed to open stays failed and ignores
    // the write.
    return static_cast<bool>(out);
}

bool ReadBytes(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

void PutU32(std::string& out, uint32_t v)
{
    // Lowest byte first whatever the host's byte order: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutF32(std::string& out, float f)
{
    uint32_t bits;
    // Copying the bits keeps the exact value and avoids reading a float through an integer
    // pointer, which the language does not allow. 1.0f becomes 0x3F800000.
    std::memcpy(&bits, &f, sizeof bits);
    PutU32(out, bits);
}

std::string FormatFloat(float f)
{
    char text[32];
    // %g keeps six significant digits and drops trailing zeros, so 1.0 gives "1" and 0.25 gives
    // "0.25". The binary form keeps the full float instead.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(f));
    return text;
}

std::string XmlEscape(const std::string& s)
{
    // The single quote is left alone, which is enough because FontXmlText puts its attribute
    // values in double quotes.
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

bool ParseNumber(const std::string& text, long long& out)
{
    if (text.empty())
        return false;
    // strtoll reports overflow only through errno, so a value left over from an earlier call has
    // to be cleared first.
    errno = 0;
    char* end = nullptr;
    // Base 0 takes the base from the prefix: "0x41" is 65, "65" is decimal, and a leading zero
    // means octal, so "010" is 8.
    out = std::strtoll(text.c_str(), &end, 0);
    // The end pointer must reach the terminator, which turns away trailing text such as "12px".
    return errno == 0 && end && *end == '\0';
}

}  // namespace

bool ParseCharRanges(const std::string& text, std::vector<std::pair<uint32_t, uint32_t>>& out)
{
    // The list is emptied first and filled item by item, so after a false result it may hold the
    // ranges read before the bad one.
    out.clear();
    std::stringstream s(text);
    std::string item;
    while (std::getline(s, item, ',')) {
        // Blanks are dropped anywhere in the item, so "32 - 126" reads like "32-126". The lambda
        // takes unsigned char because isspace is undefined for negative values.
        item.erase(std::remove_if(item.begin(), item.end(), [](unsigned char c) { return std::isspace(c); }),
                   item.end());
        if (item.empty())
            return false;
        // A dash after the first character separates the ends.
        const size_t dash = item.find('-', 1);
        // The search from position 1 leaves a leading minus in the number. "-5" is thus read as
        // the number -5 and refused by the range test, and "32-" fails because its second half is
        // empty.
        long long a = 0;
        long long b = 0;
        if (dash == std::string::npos) {
            if (!ParseNumber(item, a))
                return false;
            // A single character becomes a range with equal ends: "0x3041" gives 12353..12353.
            b = a;
        } else if (!ParseNumber(item.substr(0, dash), a) || !ParseNumber(item.substr(dash + 1), b)) {
            return false;
        }
        // 0x10FFFF is the last Unicode code point. The check runs on the 64-bit values, before the
        // casts could cut anything off.
        if (a < 0 || b < a || b > 0x10FFFF)
            return false;
        out.emplace_back(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
    }
    return !out.empty();
}

bool BakeFont(const sFontBakeOptions& options, sBakedFont& out, std::string& error)
{
    // Results of an earlier bake are dropped at once. A failure further down can still leave the
    // list of missing characters filled.
    out = sBakedFont();
    if (options.name.empty()) {
        error = "the font needs a name";
        return false;
    }
    // The name becomes part of the file names that WriteBakedFont puts behind the folder, so a
    // slash would change the path.
    for (char c : options.name) {
        if (std::isupper(static_cast<unsigned char>(c)) || c == '/' || std::isspace(static_cast<unsigned char>(c))) {
            error = "the font name must be lower case without blanks or slashes: " + options.name;
            return false;
        }
    }
    if (options.pixelSize < 4 || options.pixelSize > 512) {
        error = "pixel size out of 4..512";
        return false;
    }
    // The size search doubles its sides from 32, so it reaches the limit exactly only when the
    // limit is a power of two not below 32.
    if (!IsPowerOfTwo(options.maxPageSize) || options.maxPageSize < 32 || options.maxPageSize > 4096) {
        error = "the page size must be a power of two in 32..4096";
        return false;
    }
    if (options.padding < 1 || options.padding > 16) {
        error = "padding out of 1..16";
        return false;
    }
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // as well.
    if (!(options.scale > 0.0f) || !std::isfinite(options.scale)) {
        error = "the scale must be a positive number";
        return false;
    }
    std::vector<std::pair<uint32_t, uint32_t>> ranges = options.ranges;
    if (ranges.empty())
        ranges = {{32, 126}, {160, 383}};
    size_t characters = 0;
    // Ranges may come straight from a caller and not from ParseCharRanges, so they are checked
    // again here. The upper bound also keeps the counter of the loop that collects the codes from
    // wrapping.
    for (const auto& r : ranges) {
        if (r.second < r.first || r.second > 0x10FFFF) {
            error = "bad character range";
            return false;
        }
        // Both ends count: the default ranges give 95 + 224 = 319. Overlapping ranges count twice
        // here, although the duplicates are removed later.
        characters += r.second - r.first + 1;
    }
    if (characters > 65536) {
        error = "more than 65536 characters asked for";
        return false;
    }

    // Declared before the first FreeType call so that each return below releases what has been
    // opened so far.
    sFreeType ft;
    if (FT_Init_FreeType(&ft.library) != 0) {
        error = "FreeType cannot be initialised";
        return false;
    }
    if (FT_New_Face(ft.library, options.fontPath.c_str(), options.faceIndex, &ft.face) != 0) {
        error = "cannot open the font " + options.fontPath;
        return false;
    }
    if (FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(options.pixelSize)) != 0) {
        error = "the font has no size " + std::to_string(options.pixelSize);
        return false;
    }
    // A reference into the face, filled in by FT_Set_Pixel_Sizes. It is read again for the line
    // height after the glyphs are done, so the size must not be changed in between.
    const FT_Size_Metrics& m = ft.face->size->metrics;
    // FreeType gives these in 1/64 pixel. Adding 63 before the shift rounds up, so no started row
    // is lost: 1217 becomes 20. The descender is negative below the baseline, so it is negated
    // first: -300 becomes 5.
    const int ascender = static_cast<int>((m.ascender + 63) >> 6);
    const int descender = static_cast<int>((-m.descender + 63) >> 6);
    const int cellHeight = ascender + descender;
    if (cellHeight <= 0) {
        error = "the font reports no line height";
        return false;
    }

    // Render every character of the ranges the font has, in code order.
    std::vector<sRendered> glyphs;
    std::vector<uint32_t> codes;
    for (const auto& r : ranges)
        for (uint32_t c = r.first; c <= r.second; ++c)
            codes.push_back(c);
    // Sorting gives the glyphs in code order, and removing duplicates keeps a character named by
    // two ranges from being baked twice.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    for (uint32_t code : codes) {
        const FT_UInt index = FT_Get_Char_Index(ft.face, code);
        // Index 0 is the font's placeholder for unknown characters. It is recorded as missing and
        // not drawn.
        if (index == 0) {
            out.missing.push_back(code);
            continue;
        }
        // A glyph that cannot be loaded or rendered is treated like an absent one, so one bad
        // outline does not stop the bake.
        if (FT_Load_Glyph(ft.face, index, FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(ft.face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            out.missing.push_back(code);
            continue;
        }
        const FT_GlyphSlot slot = ft.face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        sRendered g;
        g.code = code;
        g.width = static_cast<int>(bm.width);
        g.rows = static_cast<int>(bm.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.advance = static_cast<float>(slot->advance.x) / 64.0f;
        // The slot's bitmap is overwritten by the next FT_Load_Glyph, so the coverage is copied
        // out now, without any padding at the row ends.
        g.coverage.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows), 0);
        for (int y = 0; y < g.rows; ++y) {
            // Rows are stepped by the pitch, since FreeType's rows may take more bytes than the
            // width needs.
            const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
            for (int x = 0; x < g.width; ++x) {
                uint8_t v = 0;
                // Grey levels are stretched to 0..255. With 256 levels the value stays as it is;
                // with 17 levels, 16 becomes 255.
                if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                    v = bm.num_grays > 1 ? static_cast<uint8_t>(row[x] * 255 / (bm.num_grays - 1)) : row[x];
                else if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                    v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                g.coverage[static_cast<size_t>(y) * g.width + x] = v;
            }
        }
        if (code == 32)
            out.spaceWidth = static_cast<int32_t>(std::lround(g.advance));
        glyphs.push_back(std::move(g));
    }
    if (glyphs.empty()) {
        error = "the font has none of the characters asked for";
        return false;
    }
    // Also reached when U+0020 was asked for but is missing, or when its advance rounds to 0.
    if (out.spaceWidth == 0) {
        // No blank in the ranges: a quarter of the size, as blanks commonly are.
        out.spaceWidth = std::max(1, options.pixelSize / 4);
    }

    // The smallest page (sides powers of two, the width the height or twice
    // it) that holds everything, else several pages of the largest side.
    int pageWidth = 32;
    int pageHeight = 32;
    int pageCount = 0;
    // Sizes grow by doubling in turn: 32 x 32, 64 x 32, 64 x 64, 128 x 64 and so on. A count of 0
    // (a cell does not fit) and a count above 1 both go on to the next size.
    while (pageWidth <= options.maxPageSize) {
        pageCount = PlaceCells(glyphs, pageWidth, pageHeight, cellHeight, options.padding, nullptr);
        if (pageCount == 1)
            break;
        if (pageWidth == pageHeight)
            pageWidth *= 2;
        else
            pageHeight = pageWidth;
    }
    // The loop ran out without a single page sufficing, so the count is taken again for the
    // largest square page. 0 then means that some cell does not fit even there.
    if (pageWidth > options.maxPageSize) {
        pageWidth = pageHeight = options.maxPageSize;
        pageCount = PlaceCells(glyphs, pageWidth, pageHeight, cellHeight, options.padding, nullptr);
    }
    if (pageCount == 0) {
        error = "a glyph does not fit a page of " + std::to_string(options.maxPageSize) + " texels";
        return false;
    }
    // Must use the same sizes and padding as the successful count, or the page numbers would not
    // match the pages made below.
    PlaceCells(glyphs, pageWidth, pageHeight, cellHeight, options.padding, &out.glyphs);

    out.name = options.name;
    // Rounded to the nearest pixel, unlike the ascender and descender: 1500/64 = 23.4 gives 23.
    out.lineHeight = static_cast<int32_t>((m.height + 32) >> 6);
    out.cellHeight = cellHeight;
    out.ascender = ascender;
    out.scale = options.scale;
    out.upper = options.upper;
    out.pages.resize(static_cast<size_t>(pageCount));
    for (int p = 0; p < pageCount; ++p) {
        sViewImage& page = out.pages[static_cast<size_t>(p)];
        page.width = pageWidth;
        page.height = pageHeight;
        // All bytes start at 0, so the alpha is transparent wherever no glyph is copied, including
        // the padding.
        page.rgba.assign(static_cast<size_t>(pageWidth) * pageHeight * 4, 0);
        // White everywhere, so filtering at glyph edges never darkens them.
        for (size_t i = 0; i < page.rgba.size(); i += 4)
            page.rgba[i] = page.rgba[i + 1] = page.rgba[i + 2] = 255;
        out.pageNames.push_back(options.name + "_" + std::to_string(p));
    }
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const sRendered& g = glyphs[i];
        // Index i means the same glyph in both lists, because PlaceCells appends one entry per
        // glyph in order. Sorting or filtering either list before this loop would break that.
        const sBakedGlyph& b = out.glyphs[i];
        sViewImage& page = out.pages[static_cast<size_t>(b.page)];
        for (int y = 0; y < g.rows; ++y) {
            // The ascender is the baseline's row in the cell. With ascender 19 and top 14 the
            // first bitmap row lands on row 5. Rows beyond the cell are skipped, since they would
            // spill into the padding or a neighbouring shelf.
            const int row = ascender - g.top + y;  // within the cell
            if (row < 0 || row >= cellHeight)
                continue;
            for (int x = 0; x < g.width; ++x) {
                const size_t at = (static_cast<size_t>(b.rect.top + row) * pageWidth + b.rect.left + x) * 4;
                page.rgba[at + 3] = g.coverage[static_cast<size_t>(y) * g.width + x];
            }
        }
    }
    return true;
}

std::string FontXmlText(const sBakedFont& font)
{
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    x << "<resources>\n";
    x << "  <resource type=\"font\" name=\"" << XmlEscape(font.name) << "\" space=\"" << font.spaceWidth
      << "\" scale=\"" << FormatFloat(font.scale) << "\" upper=\"" << (font.upper ? "true" : "false")
      << "\" height=\"" << font.lineHeight << "\">\n";
    // The order matters: the tex_id of a symbol is the index of its page in this list.
    for (const std::string& page : font.pageNames)
        x << "    <texture name=\"" << XmlEscape(page) << "\"/>\n";
    for (const sBakedGlyph& g : font.glyphs) {
        x << "    <symbol char=\"" << g.code << "\" rect=\"" << g.rect.left << " " << g.rect.top << " "
          << g.rect.right << " " << g.rect.bottom << "\" left=\"" << FormatFloat(g.left) << "\" right=\""
          << FormatFloat(g.right) << "\" tex_id=\"" << g.page << "\"/>\n";
    }
    x << "  </resource>\n";
    x << "</resources>\n";
    return x.str();
}

std::string FontBinaryBytes(const sBakedFont& font)
{
    std::string out;
    PutU32(out, static_cast<uint32_t>(font.pageNames.size()));
    for (const std::string& name : font.pageNames) {
        // Names are stored as a length followed by the bytes, without a terminator.
        PutU32(out, static_cast<uint32_t>(name.size()));
        out += name;
    }
    PutU32(out, static_cast<uint32_t>(font.lineHeight));
    PutU32(out, static_cast<uint32_t>(font.glyphs.size()));
    for (const sBakedGlyph& g : font.glyphs) {
        // Each glyph takes 32 bytes: six integers and two floats. A reader depends on this order,
        // so a field added or moved here changes the format.
        PutU32(out, g.code);
        PutU32(out, static_cast<uint32_t>(g.rect.left));
        PutU32(out, static_cast<uint32_t>(g.rect.top));
        PutU32(out, static_cast<uint32_t>(g.rect.right));
        PutU32(out, static_cast<uint32_t>(g.rect.bottom));
        PutU32(out, static_cast<uint32_t>(g.page));
        PutF32(out, g.left);
        PutF32(out, g.right);
    }
    PutU32(out, static_cast<uint32_t>(font.spaceWidth));
    PutF32(out, font.scale);
    out.push_back(font.upper ? 1 : 0);
    return out;
}

bool WriteBakedFont(const sBakedFont& font, const std::string& dir, std::string& error, bool binary,
                    const std::string& packPath, bool list)
{
    if (!MakeDirectory(dir)) {
        error = "cannot create the folder " + dir;
        return false;
    }
    const std::string prefix = dir.empty() ? std::string() : dir + "/";
    for (size_t i = 0; i < font.pages.size(); ++i) {
        // Uses pages and pageNames in parallel; BakeFont adds one name per page.
        const std::string path = prefix + font.pageNames[i] + ".png";
        if (!WritePngFile(path, font.pages[i])) {
            error = "cannot write " + path;
            return false;
        }
    }
    const std::string listPath = prefix + font.name + ".resource";
    if (list && !WriteBytes(listPath, FontXmlText(font))) {
        error = "cannot write " + listPath;
        return false;
    }
    // Built even when no .font file is wanted, because the pack holds the same bytes.
    const std::string bytes = FontBinaryBytes(font);
    if (binary && !WriteBytes(prefix + font.name + ".font", bytes)) {
        error = "cannot write " + prefix + font.name + ".font";
        return false;
    }
    if (!packPath.empty()) {
        cPackWriter pack("Zlib");
        for (size_t i = 0; i < font.pages.size(); ++i) {
            std::string png;
            // The pack takes the PNG files back from the folder, so the pages must have been
            // written before this point.
            if (!ReadBytes(prefix + font.pageNames[i] + ".png", png) ||
                !pack.AddEntry("texture", font.pageNames[i], png)) {
                error = "cannot add page " + font.pageNames[i] + " to the pack";
                return false;
            }
        }
        if (!pack.AddEntry("font", font.name, bytes, "Zlib") || !pack.WriteFile(packPath)) {
            error = "cannot write the pack " + packPath;
            return false;
        }
    }
    return true;
}

namespace {

const char kUsage[] =
    "usage: fontbaker --font FILE.ttf --name NAME --out DIR [--size PIXELS] [--chars RANGES]\n"
    "                 [--page SIDE] [--padding TEXELS] [--scale F] [--upper] [--face N]\n"
    "                 [--binary] [--no-list] [--pack PACKFILE]\n";

bool ToInt(const std::string& s, int& out)
{
    long long v = 0;
    // The bound keeps the cast to int from losing anything. The result is untouched on failure;
    // the limits of each option are checked by BakeFont.
    if (!ParseNumber(s, v) || v < -1000000 || v > 1000000)
        return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

int FontBakerMain(const std::vector<std::string>& args)
{
    sFontBakeOptions o;
    std::string dir;
    std::string pack;
    bool binary = false;
    bool list = true;
    bool haveFont = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        // Steps to the next argument and returns it, so it may be called once per option and only
        // when hasValue is true. The loop's own increment then skips the value.
        auto value = [&]() -> const std::string& { return args[++i]; };
        bool ok = true;
        if (a == "--upper") {
            o.upper = true;
        } else if (a == "--binary") {
            binary = true;
        } else if (a == "--no-list") {
            // Options without a value are tested before hasValue, so they may stand last on the
            // command line.
            list = false;
        } else if (!hasValue) {
            ok = false;
        } else if (a == "--font") {
            o.fontPath = value();
            haveFont = true;
        } else if (a == "--name") {
            o.name = value();
        } else if (a == "--out") {
            dir = value();
        } else if (a == "--pack") {
            pack = value();
        } else if (a == "--size") {
            ok = ToInt(value(), o.pixelSize);
        } else if (a == "--page") {
            ok = ToInt(value(), o.maxPageSize);
        } else if (a == "--padding") {
            ok = ToInt(value(), o.padding);
        } else if (a == "--face") {
            ok = ToInt(value(), o.faceIndex);
        } else if (a == "--scale") {
            char* end = nullptr;
            const std::string& v = value();
            o.scale = std::strtof(v.c_str(), &end);
            // Only the syntax is checked here. A scale of 0, "inf" or "nan" parses and is then
            // refused by BakeFont.
            ok = end && *end == '\0' && !v.empty();
        } else if (a == "--chars") {
            ok = ParseCharRanges(value(), o.ranges);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "fontbaker: bad argument %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (!haveFont || dir.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    sBakedFont font;
    std::string error;
    if (!BakeFont(o, font, error) || !WriteBakedFont(font, dir, error, binary, pack, list)) {
        std::fprintf(stderr, "fontbaker: %s\n", error.c_str());
        return 1;
    }
    // The size of page 0 stands for all, since BakeFont makes the pages equally large.
    std::printf("fontbaker: %s: %zu symbols on %zu page(s) of %d x %d texels, line height %d, %zu characters "
                "missing\n",
                font.name.c_str(), font.glyphs.size(), font.pages.size(), font.pages.empty() ? 0 : font.pages[0].width,
                font.pages.empty() ? 0 : font.pages[0].height, font.lineHeight, font.missing.size());
    return 0;
}
