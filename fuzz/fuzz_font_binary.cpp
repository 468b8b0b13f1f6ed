// Bitmap fonts in their binary form: any bytes loaded as a font; a font that
// loads is written and read back with the same symbols.
#include <fstream>
#include <sstream>

#include "font_resource.h"
#include "fuzz_support.h"

namespace {

cFontResource* FontOf(cMemoryStream* bytes)
{
    return new cFontResource("fuzz_font", cResourceLoader(bytes, ""));
}

}  // namespace

FUZZ_SEEDS(seeds)
{
    // The font our font baker made for the tests.
    std::ifstream in(FuzzSourcePath("tests/data/fonts/test_sans.font"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    seeds.Add("test_sans.font", bytes.str());
}

FUZZ_TARGET(data, size)
{
    cFontResource* font = FontOf(new cMemoryStream(FuzzStream(data, size)));
    if (font->Load()) {
        for (int code : {32, 65, 0x4E00, -1})
            font->GetCharWidth(code);
        font->GetLineHeight();
        cMemoryStream* saved = new cMemoryStream();
        FuzzCheck(font->Save(saved), "a font that loaded can be written");
        saved->seek(0, SEEK_OFFSET_BEGIN);
        cFontResource* again = FontOf(saved);
        FuzzCheck(again->Load(), "a written font loads");
        FuzzCheck(again->GetSymbols().size() == font->GetSymbols().size() &&
                      again->GetPageNames() == font->GetPageNames() &&
                      again->GetLineHeightField() == font->GetLineHeightField(),
                  "a written font reads back with the same symbols and pages");
        again->Unload();
        delete again;
    }
    font->Unload();
    delete font;
}
