#pragma once
// TrueType text: one wide text made into one RGBA texture with a font file
// of the packs (the resource type "ttf_resource", files ".ttf" and ".ttc").
//
//     TTFFont font("DejaVuSans", 18);          // resource name, size in points at 96 dpi
//     font.SetColor(sColor(1, 1, 1, 1));
//     cMemoryStream image;
//     int width = 300, height = 0;               // in: the widest line; out: the text's size
//     cTexture* texture = font.GetFontImage(image, L"Hello world", 0, width, height);
//     ...draw texture's (0, 0)-(width, height) texels...
//     delete texture;
//
// Measuring (CountSizeParams) splits the text into words as the bitmap-font
// renderer does and fills lines up to the width: a word that does not fit
// starts a new line, a word wider than the width stays whole on a line of
// its own (and makes the text wider), a word with CJK characters is broken
// between any two characters, a blank run that does not fit is dropped at
// the break.  With short text (flag 0x10, or the font's switch) the text is
// one line: it is cut where it reaches the width less three full stops and
// the stops follow; line breaks are ignored.  A line is as tall as its
// glyphs reach above and below the baseline plus the line spacing; an empty
// line between two others is as tall as the font's line.
//
// Rasterising (GetFontImage) draws every glyph with FreeType into an image
// whose sides are the powers of two around the measured size, rows top to
// bottom, the font's colour with the glyph's coverage as alpha; every write
// is clipped to the image.  Glyph bitmaps of any pixel mode are read (1-bit
// strikes of bitmap fonts too), and a glyph whose picture would be larger
// than a few ems of the size (a damaged font) is left out, logged once per
// font (glyph_raster.h).  Characters mapped to custom symbols are drawn as
// the pixels of their textures.  Alignment flags: bit 0 right, bit 1 centre.
//
// TTFLibrary is the one owner of the FreeType library and of the faces,
// shared by (font name, size) with a count; it shuts FreeType down whenever
// its last face is given back.  FreeType work of every font takes the
// library's lock, so texts may be made on loader threads too.
#include <list>
#include <map>
#include <string>
#include <vector>

#include "math_lib.h"
#include "resource.h"
#include "resource_manager.h"
#include "thread.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;
class cMemoryStream;
class cTexture;
class cTextureResource;

// A font file's bytes, read whole into memory and kept there (FreeType reads
// them in place while a face is open).
class cTTFFontResource : public cResource {
public:
    cTTFFontResource(const std::string& name, const cResourceLoader& loader);
    ~cTTFFontResource() override;

    bool Load() override;
    // Keeps the bytes.
    bool Unload() override;
    void RegisterObject() override;
    void UnregisterObject() override;
    bool IsArchivingAllowed() override { return true; }
    const char* GetType() override { return "ttf_resource"; }

    // The bytes and their count; null when there are none.
    const unsigned char* get(unsigned long& size) const;

private:
    cMemoryStream m_stream;
};

class TTFLibrary {
public:
    struct TTFFace {
        std::string name;
        int size = 0;
        int refs = 0;
        FT_FaceRec_* face = nullptr;
        res_ptr<cTTFFontResource> resource;
    };

    TTFLibrary();
    ~TTFLibrary();
    TTFLibrary(const TTFLibrary&) = delete;
    TTFLibrary& operator=(const TTFLibrary&) = delete;

    // Starts FreeType (logged when it fails).
    void Init();
    // Shuts FreeType down and forgets every face.
    void Reset();
    TTFFace* FindExistingFace(const std::string& name, int size);
    // A face of the font resource at the size: a shared one, or a new one.
    // False (logged) when FreeType, the file, its format or the size fail.
    bool GenerateFace(const std::string& name, int size, FT_FaceRec_*& face);
    // Gives a face back; the last one shuts FreeType down.
    void DeleteFace(const std::string& name, int size, FT_FaceRec_* face);

    bool IsInitialised() const { return m_initialised; }
    std::size_t GetFaceCount() const { return m_faces.size(); }
    // Held around every use of FreeType.
    cCriticalSection& GetLock() { return m_lock; }

private:
    std::list<TTFFace> m_faces;
    bool m_initialised = false;
    int m_resolution = 0;
    FT_LibraryRec_* m_library = nullptr;
    cCriticalSection m_lock;
};

class TTFFont {
public:
    // Flags of GetFontImage and CountSizeParams.
    enum : int {
        FLAG_RIGHT = 0x1,
        FLAG_CENTER = 0x2,
        FLAG_SHORT = 0x10,
    };

    // One laid-out line, in pixels.
    struct LineParams {
        int width = 0;   // sum of the advances placed on it
        int height = 0;  // ascent + descent + line spacing (0 while it holds nothing)
        int ascent = 0;  // highest reach above the baseline
        int extent = 0;  // ascent + deepest reach below the baseline
        int begin = 0;   // first character drawn on it
        int end = 0;     // first character of the next line (or the first not drawn)
        int words = 0;   // words (and blank runs) placed on it
        int descent = 0; // deepest reach below the baseline
        bool glyphs = false;  // holds a character
    };

    // A glyph's measures in pixels.
    struct sGlyphMetrics {
        int advance = 0;
        int bearing_x = 0;  // left edge from the pen
        int bearing_y = 0;  // top above the baseline
        int width = 0;
        int height = 0;
    };

    TTFFont(const std::string& name, int size);
    ~TTFFont();
    TTFFont(const TTFFont&) = delete;
    TTFFont& operator=(const TTFFont&) = delete;

    // A new texture of the text (the caller owns it), or null when no face
    // can be had.  `width` in: the widest line; out, with `height`: the
    // text's measured size.  The stream holds the image afterwards.
    cTexture* GetFontImage(cMemoryStream& stream, const std::wstring& text, int flags, int& width, int& height);
    // The image alone (no texture, no GL): `stream` holds imageWidth x
    // imageHeight RGBA pixels afterwards.  False when no face can be had.
    bool RenderImage(cMemoryStream& stream, const std::wstring& text, int flags, int& width, int& height,
                     int& imageWidth, int& imageHeight);
    // The measuring step alone (needs the face: false without one).
    bool CountSizeParams(const std::wstring& text, std::vector<LineParams>& lines, int flags, int& width,
                         int& height);
    // False (logged) when the font has no glyph for the character or it
    // cannot be loaded (or no face can be had).
    bool GetCharMetrics(wchar_t character, sGlyphMetrics& metrics);
    // Maps characters to the textures of those names; names that find no
    // texture are passed over, other characters keep their symbols.
    void SetCustomSymbols(const std::map<wchar_t, std::string>& symbols);
    // Gives the face back (after a change of name or size).
    void Reset();

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    int GetSize() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    bool IsShortText() const { return m_shortText; }
    void SetShortText(bool on) { m_shortText = on; }
    void SetLineSpacing(int spacing) { m_lineSpacing = spacing; }
    const sColor& GetColor() const { return m_color; }
    void SetColor(const sColor& color) { m_color = color; }
    bool HasFace() const { return m_faceHeld; }
    const std::map<wchar_t, res_ptr<cTextureResource>>& GetCustomSymbols() const { return m_customSymbols; }

    // The process-wide library.
    static TTFLibrary s_library;

    // The largest side of an image; larger texts are cut (logged).
    static constexpr int kMaxImageSide = 4096;

private:
    bool HoldFace();
    // A character's measures, from its custom symbol or its glyph.
    bool CharSize(wchar_t c, sGlyphMetrics& metrics);
    void DrawGlyph(unsigned char* image, int imageWidth, int imageHeight, wchar_t c, int& penX, int top,
                   int ascent, wchar_t next);
    void DrawSymbol(unsigned char* image, int imageWidth, int imageHeight, cTexture* symbol, int& penX, int top,
                    int ascent);

    std::string m_name;
    int m_size;
    bool m_shortText = false;
    int m_lineSpacing = 0;
    std::map<wchar_t, res_ptr<cTextureResource>> m_customSymbols;
    sColor m_color{1.f, 1.f, 1.f, 1.f};
    bool m_faceHeld = false;
    FT_FaceRec_* m_face = nullptr;
    bool m_largeGlyphNoticed = false;  // a glyph past the bound was reported
};
