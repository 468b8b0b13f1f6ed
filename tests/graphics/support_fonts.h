#pragma once
// Test helper: fonts for the font and text tests.
//
//     cTestDevice dev;  dev.Open(...);        // textures need the GL view
//     RegisterGraphicsTypesAsDevice();         // texture, font, shader types
//     ScratchDir dir("fonts");
//     WriteGridFont(dir.path(), "grid");       // grid.resource + grid_0.png
//     Singletone<cResourceManager>::instance()->LoadFile(dir.path());
//     res_ptr<cFontResource> font("grid");
//     ... lay out ...
//     std::vector<sPlacedGlyph> glyphs = DecodeGlyphs(text);
//     std::vector<std::wstring> lines = GlyphLines(glyphs);
//
// The grid font has exact metrics: every cell 20 texels high, line height
// 24, space width 5; every symbol 10 texels wide without spacing, except
// 'W' (14 wide, left 1, right 2: advance 17).  Its cells are opaque white,
// so a drawn glyph is a solid block.  It holds a-z, A-Z, 0-9, ". , ! ? - : ;"
// and the characters U+4E00..U+4E07, U+3001, U+3002, U+3042; it lacks
// accented letters.
#include <string>
#include <vector>

#include "math_lib.h"

struct sParsedText;
class cFontResource;

// Registers, as the graphics device does, whatever texture, font and shader
// types are not registered yet (the shader type only when the device runs
// shaders).
void RegisterGraphicsTypesAsDevice();

// $ENGINE_TEST_DATA/fonts: the fonts the baker made for the tests.
std::string BakedFontDir();
// The game's shader folder ($ENGINE_TEST_DATA/../../data/shaders).
std::string ShaderDir();

// Characters of the grid font.
std::wstring GridFontCharacters();
// The list-file text of the grid font (its page is "<name>_0").
std::string GridFontXml(const std::string& name, float scale = 1.0f);
// Writes "<name>.resource" and "<name>_0.png" into dir.
bool WriteGridFont(const std::string& dir, const std::string& name, float scale = 1.0f);

// One glyph of a laid-out text, read back from its vertices.
struct sPlacedGlyph {
    wchar_t c = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad corners in the text's frame
};
// The glyphs of a parsed text in vertex order, each identified by the
// symbol rectangle its texture coordinates name (0 when none matches).
std::vector<sPlacedGlyph> DecodeGlyphs(const sParsedText& text);
// The characters of each line (glyphs grouped by their bottom y, the top
// line first, each line in x order).
std::vector<std::wstring> GlyphLines(const std::vector<sPlacedGlyph>& glyphs);
