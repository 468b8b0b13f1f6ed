// libFuzzer harness over TrueType font files: the input is the bytes of a
// "ttf_resource"; a face is made of it at two sizes, and texts (Latin with
// line breaks, CJK, blanks) are measured and rasterised, wrapped, aligned
// and shortened, into images checked against their measured size.  No GL:
// the raster stops before the texture.
// Seeds: the system's DejaVu Sans (fonts-dejavu-core); fonts are large, so
// run it with -max_len=1048576.
#include <cstddef>
#include <cstdint>
#include <string>

#include "stream.h"
#include "ttf_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cMemoryStream* bytes = new cMemoryStream();
    bytes->write(data, static_cast<unsigned long>(size));
    bytes->seek(0, SEEK_OFFSET_BEGIN);
    cTTFFontResource* resource = new cTTFFontResource("fuzz_font", cResourceLoader(bytes, ""));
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
                if (width < 0 || height < 0 || imageWidth < width || imageHeight < height ||
                    image.size() != static_cast<unsigned long>(imageWidth) * imageHeight * 4)
                    __builtin_trap();
            }
        }
    }
    resource->UnregisterObject();
    delete resource;
    return 0;
}
