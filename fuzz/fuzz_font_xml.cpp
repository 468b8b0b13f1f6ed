// Bitmap fonts in their XML form: any XML text whose font elements are read
// as fonts, then measured.
#include <fstream>
#include <sstream>

#include "font_resource.h"
#include "fuzz_support.h"
#include "xml.h"

FUZZ_SEEDS(seeds)
{
    // The font list our font baker wrote for the tests.
    std::ifstream in(FuzzSourcePath("tests/data/fonts/test_sans.resource"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    seeds.Add("test_sans.resource", bytes.str());
    seeds.Add("small.xml", std::string("<resources><resource type=\"font\" name=\"f\" space=\"4\" scale=\"1.5\" "
                                       "upper=\"true\" height=\"12\"><texture name=\"p0\"/><texture name=\"p1\"/>"
                                       "<symbol char=\"65\" rect=\"0 0 8 12\" left=\"1\" right=\"1\" tex_id=\"1\"/>"
                                       "</resource></resources>"));
}

FUZZ_TARGET(data, size)
{
    cMemoryStream input = FuzzStream(data, size);
    cXmlFile doc;
    if (!doc.Load(&input))
        return;
    for (cXmlNode* element = doc.root()->first_child(); element; element = element->next()) {
        cFontResource font("fuzz_font", cResourceLoader());
        font.LoadFromXml(element);
        for (int code : {32, 65, 0x4E00, -1})
            font.GetCharWidth(code);
        font.GetLineHeight();
        font.Unload();
    }
}
