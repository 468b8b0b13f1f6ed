#pragma once
// The font baker: renders the characters of a TrueType font with FreeType
// into texture pages and describes them as a bitmap font (the engine's
// resource type "font", font_resource.h).
//
//     sFontBakeOptions o;
//     o.fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
//     o.name = "menu";
//     o.pixelSize = 20;
//     sBakedFont font;
//     std::string error;
//     if (BakeFont(o, font, error) && WriteBakedFont(font, "data/fonts", error)) ...
//
// Every symbol is a cell as tall as the font's ascender plus descender, so
// all glyphs of a line stand on one baseline: the glyph's coverage sits in
// the cell at its place below the ascender, "left" is the glyph's left
// bearing and "right" the rest of its advance (left + cell width + right =
// the advance).  The line height is FreeType's line spacing, the space
// width the advance of U+0020.  Pages are white with the coverage as
// alpha, their sides powers of two; cells are kept apart by the padding (at
// least one texel: the text renderer samples one row below a cell).
//
// Written files:
//   <name>_<i>.png      page i (the texture resource "<name>_<i>")
//   <name>.resource     resource list file with the font in the XML form
//                       (unless left out: a pack cannot hold a list file)
//   <name>.font         the binary form (when asked for)
//   a pack              pages and the binary font (when asked for)
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gl_view.h"  // sViewImage, WritePngFile
#include "math_lib.h"

struct sFontBakeOptions {
    std::string fontPath;
    // Resource name of the font (lower case; the pages are named after it).
    std::string name = "font";
    int pixelSize = 24;
    // Character ranges, both ends included.  Empty: 32..126 and 160..383.
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    // Largest page side (a power of two, 32..4096); a font that does not
    // fit one page of that size spreads over several.
    int maxPageSize = 512;
    int padding = 2;
    float scale = 1.0f;
    bool upper = false;
    // Face of a collection file.
    int faceIndex = 0;
};

struct sBakedGlyph {
    uint32_t code = 0;
    sRect rect;
    int32_t page = 0;
    float left = 0.0f;
    float right = 0.0f;
};

struct sBakedFont {
    std::string name;
    int32_t lineHeight = 0;  // distance between lines
    int32_t cellHeight = 0;  // height of every symbol
    int32_t ascender = 0;    // baseline, from the top of a cell
    int32_t spaceWidth = 0;
    float scale = 1.0f;
    bool upper = false;
    std::vector<std::string> pageNames;
    std::vector<sViewImage> pages;
    std::vector<sBakedGlyph> glyphs;  // by character code
    // Characters of the ranges the font has no glyph for.
    std::vector<uint32_t> missing;
};

// Renders the font.  False with a reason when the font cannot be opened or
// the options make no sense (the glyphs must fit pages of maxPageSize).
bool BakeFont(const sFontBakeOptions& options, sBakedFont& out, std::string& error);

// The resource list file text holding the font's element.
std::string FontXmlText(const sBakedFont& font);
// The binary form of the font.
std::string FontBinaryBytes(const sBakedFont& font);

// Writes the pages and (unless `list` is false) the list file into `dir`
// (created when missing), and, when asked, the binary form next to them and
// a pack.
bool WriteBakedFont(const sBakedFont& font, const std::string& dir, std::string& error, bool binary = false,
                    const std::string& packPath = std::string(), bool list = true);

// Parses "32-126,160-383,0x3041" into ranges; false for malformed text.
bool ParseCharRanges(const std::string& text, std::vector<std::pair<uint32_t, uint32_t>>& out);

// The command line of the tool (see README.md): exit status 0 on success, 1
// when baking or writing fails, 2 for wrong arguments.
int FontBakerMain(const std::vector<std::string>& args);
