// TrueType font files: the input is the bytes of a "ttf_resource"; a face is
// made of it at two sizes, and texts (Latin with line breaks, CJK, blanks)
// are measured and rasterised, wrapped, aligned and shortened, into images
// that must hold their measured size.  No GL: the raster stops before the
// texture.  Seeds: the system's DejaVu Sans (fonts-dejavu-core).
// fuzz-options: -max_len=1048576
#include <fstream>
#include <sstream>

#include "fuzz_support.h"
#include "ttf_font.h"

FUZZ_SEEDS(seeds)
{
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    seeds.Add("DejaVuSans.ttf", bytes.str());
    seeds.Word("glyf");
    seeds.Word("cmap");
    seeds.Word("loca");
    seeds.Word("head");
}

FUZZ_TARGET(data, size)
{
    cTTFFontResource* resource =
        new cTTFFontResource("fuzz_font", cResourceLoader(new cMemoryStream(FuzzStream(data, size)), ""));
    resource->RegisterObject();
    const std::wstring texts[] = {L"Hello, world", L"ab\n\ncd efgh ijkl", L"\x4DC0\x4DC1\x4DC2 \x4E00\x3042",
                                  L"   ", L""};
    const int flags[] = {0, TTFFont::FLAG_RIGHT, TTFFont::FLAG_CENTER | TTFFont::FLAG_SHORT};
    for (int fontSize : {18, 5}) {
        TTFFont font("fuzz_font", fontSize);
        font.SetLineSpacing(fontSize == 5 ? -7 : 2);
        for (const std::wstring& text : texts) {
            for (int f : flags) {
                cMemoryStream image;
                int width = 60, height = 0, imageWidth = 0, imageHeight = 0;
                if (!font.RenderImage(image, text, f, width, height, imageWidth, imageHeight))
                    break;
                FuzzCheck(width >= 0 && height >= 0 && imageWidth >= width && imageHeight >= height,
                          "the image holds the measured text");
                FuzzCheck(image.size() == static_cast<unsigned long>(imageWidth) * imageHeight * 4,
                          "the image is imageWidth x imageHeight RGBA pixels");
            }
        }
    }
    resource->UnregisterObject();
    delete resource;
}
