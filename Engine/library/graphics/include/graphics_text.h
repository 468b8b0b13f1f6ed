#pragma once
// Text layout and drawing with bitmap fonts (font_resource.h).
//
// cGraphicsTextBase lays wide-character text out into an sParsedText (glyph
// quads grouped by font page, a bounding box, the layout results) and draws
// it with a colour.  cGraphicsText is the process-wide renderer, the
// singleton Singletone<cGraphicsText>; fonts are registered with it under
// integer ids (from "game_config").
//
//     cGraphicsText* t = Singletone<cGraphicsText>::instance();
//     t->AddFont(0, "menu");
//     sParsedText text;
//     text.m_font = t->font(0);
//     text.m_flags = TEXT_ALIGN_CENTER;
//     sRect box(0, 0, 200, 100);
//     t->ParseText(&box, &text, L"Hello world", 0);
//     t->SetRect(box);                  // RenderText anchors against it
//     t->RenderText(&text, sColor(1, 1, 1, 1));
//
// The text's frame has y pointing up: the last line sits on y = 0, line i of
// L lines on y = (L - 1 - i) x line step, x runs from 0 to the rectangle's
// width.  Text carries no markup: CR and LF break lines (a CR LF pair
// breaks twice), blanks and tabs take the font's space width each, every
// other character is looked up in the font (a missing one takes no room).
//
// A word wider than the rectangle stays whole on a line of its own and
// counts with its width (for alignment and the box).  With the fallback
// flags the characters are measured as they are drawn.  Every multi-line
// layout starts with an empty overflow text.
//
// The vertex buffer holds room for exactly the glyphs the text can place
// (per font page, plus an ellipsis).  Quads are drawn with the device's
// shared quad index buffer, one draw per font page; the device splits a
// draw into runs that 16-bit indices can address, so a text may hold any
// number of glyphs (texts are cut at 2^20 characters, glyphs at 2^18).
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "font_resource.h"
#include "gles_graphics_object.h"
#include "math_lib.h"
#include "resource_manager.h"
#include "singleton.h"
#include "vertex_buffer.h"

class GraphicsMaterial;
class cTextureResource;

// Layout and anchoring flags.  ParseText's own argument takes
// TEXT_ONE_LINE_ELLIPSIS and TEXT_SINGLE_LINE; the others are read from the
// parsed text's m_flags.
enum : unsigned long {
    TEXT_ALIGN_RIGHT = 0x1,        // right (left when the inversion switch is on)
    TEXT_ALIGN_CENTER = 0x2,       // horizontal centring (when 0x1 is clear)
    TEXT_ANCHOR_RECT_BOTTOM = 0x4, // the text's top goes to the layout rectangle's bottom value
    TEXT_ANCHOR_NONE = 0x8,        // no vertical offset
    TEXT_ANCHOR_VCENTER = 0xC,     // vertical centring on half the rectangle's height
    TEXT_ONE_LINE_ELLIPSIS = 0x10, // ParseText: one line, ended with "..." where it does not fit
    TEXT_SINGLE_LINE = 0x40,       // ParseText: one line without wrapping; m_flags: fallback characters
    TEXT_FALLBACK_CHARS = 0x80,    // m_flags: characters the font lacks drawn as their fallback
    TEXT_CLIP_HEIGHT = 0x100,      // m_flags: lines stop at the rectangle's height (rest to m_overflow)
    TEXT_PATH_NO_ROTATE = 0x200,   // m_flags: text along a path is not turned
};

// The glyphs of one font page: a run of the shared quad index list.
struct sTextRender {
    int first_index = 0;                  // into the shared quad index list
    int triangles = 0;                    // 2 per glyph
    cTextureResource* texture = nullptr;  // the page (the font holds the reference)
};

// One laid-out text.
struct sParsedText : public NoCopy {
    sParsedText();
    ~sParsedText();

    res_ptr<cFontResource> m_font;
    // Position (x, y, z) and one texture coordinate per vertex, 20 bytes,
    // dynamic (drawn from memory).
    cVertexBuffer m_vb;
    std::vector<sTextRender> m_render;
    // The glyphs' box in the text's own frame.
    cBoundingBox m_bbox;
    // The font's line height x its scale.
    float m_step = 0.0f;
    // Layout and anchoring flags, set by the owner before laying out.
    unsigned long m_flags = 0;
    // With TEXT_CLIP_HEIGHT: the text that did not fit (empty when all did).
    std::wstring m_overflow;
};

class cGraphicsTextBase {
public:
    // One font page during a layout.
    struct sParseHelper {
        float inv_width = 0.0f;   // 1 / the page's used width
        float inv_height = 0.0f;  // 1 / the page's used height
        unsigned pos = 0;         // vertex the page's next quad is written at
        unsigned end = 0;         // end of the page's reserved vertices
    };

    // One item of a split text.
    struct sWord {
        bool line_break = false;  // CR or LF (length 1)
        bool blank = false;       // a run of blanks and tabs
        const wchar_t* start = nullptr;
        int length = 0;           // characters
        float width = 0.0f;
    };

    cGraphicsTextBase();
    virtual ~cGraphicsTextBase();
    cGraphicsTextBase(const cGraphicsTextBase&) = delete;
    cGraphicsTextBase& operator=(const cGraphicsTextBase&) = delete;

    // Draws a laid-out text in `color`, anchored against the layout
    // rectangle by its flags; depth writing is off while it draws and the
    // world matrix is put back afterwards.
    virtual void RenderText(sParsedText* text, const sColor& color);

    // A new text material: one sampler, texture modulated by the device's
    // constant colour, alpha blending, the shader "default".
    void ResetFonts();

    // Registers the font resource of that name under `id` (replacing an
    // earlier one); no reference is taken.  Answers id, or 0 (changing
    // nothing) when no font has the name.
    int AddFont(int id, const std::string& name);
    // For a registered id: the font's filter switch = !noFilter.
    void SetFontFilter(int id, bool noFilter);
    // The font of an id.  An unregistered id logs "Font : %i , wasn't
    // found\n" and answers the font of the smallest id (null with none).
    cFontResource* font(int id) const;
    // The own text's font becomes font(id) (font(-1) for an unknown id).
    void SelectFont(int id);
    // Whether the font of `id` has a symbol for `ch` (false for an unknown id).
    bool IsCharExist(int id, int ch) const;
    const std::map<int, cFontResource*>& GetFonts() const { return m_fonts; }

    // Formats (wide printf rules, at most 999 characters), lays the result
    // out in the layout rectangle with the own text and draws it.
    void DrawText(unsigned long flags, const sColor& color, const wchar_t* format, ...);

    // Lays `str` out into `text`: in `rect` (wrapping, alignment, the flags
    // of text->m_flags) or, with TEXT_SINGLE_LINE in `flags`, on one line.
    void ParseText(const sRect* rect, sParsedText* text, const wchar_t* str, unsigned long flags);

    // Layout steps.  PrepareForParse sizes the vertex buffer for the glyphs
    // `str` can place and makes one helper and one render item per page;
    // false (text left empty) without a font, for an empty string, a font
    // with a missing page, or a failed lock.  Without exactRoom a font of
    // one page gets room for every character instead of counting them; the
    // layout gives back the room it did not use.
    bool PrepareForParse(sParsedText* text, const wchar_t* str, std::vector<sParseHelper>& helpers,
                         unsigned long flags = 0, bool exactRoom = true);
    void GenerateTextVertices(const sRect* rect, sParsedText* text, const wchar_t* str, unsigned long flags,
                              std::vector<sParseHelper>& helpers);
    void GenerateTextVerticesInLine(sParsedText* text, const wchar_t* str, unsigned long flags,
                                    std::vector<sParseHelper>& helpers);
    // How many of the first `count` characters fit in maxWidth, and their
    // width; a break never leaves a no-line-start character at the start of
    // the next line and keeps runs of ASCII / full-width ASCII whole.
    std::pair<unsigned long, float> ComputeMaximumLength(const res_ptr<cFontResource>& font, const wchar_t* chars,
                                                         unsigned long count, float maxWidth) const;
    // Moves the device's world matrix by the text's anchoring offset.
    void set_aligment(sParsedText* text);
    // The anchoring offset set_aligment applies.
    cVector3d GetAlignmentOffset(const sParsedText* text) const;

    // Whether any of the first `count` characters is CJK.
    static bool IsCJK(const wchar_t* str, unsigned long count);
    // Splits a text into line breaks, blank runs and words (widths 0).
    static void get_words(std::list<sWord>& words, const wchar_t* str);

    // The rectangle DrawText lays out in and RenderText anchors against.
    void SetRect(const sRect& rect) { m_rect = rect; }
    const sRect& GetRect() const { return m_rect; }

    void SetInvertHorizontal(bool on) { m_invertHorizontal = on; }
    bool IsInvertHorizontal() const { return m_invertHorizontal; }
    void SetSkipWrap(bool on) { m_skipWrap = on; }
    bool IsSkipWrap() const { return m_skipWrap; }
    void SetCJKWrap(bool on) { m_cjkWrap = on; }
    bool IsCJKWrap() const { return m_cjkWrap; }

    const std::set<wchar_t>& GetNoLineStartChars() const { return m_noLineStart; }
    std::set<wchar_t>& GetNoLineStartChars() { return m_noLineStart; }

    const std::shared_ptr<GraphicsMaterial>& GetMaterial() const { return m_material; }
    sParsedText& GetOwnText() { return m_text; }

protected:
    // Width of one character / of a run (0 for characters without a symbol).
    static float CharWidth(const cFontResource& font, wchar_t c);
    static float RunWidth(const cFontResource& font, const wchar_t* s, unsigned long count);
    // Writes the quad of one symbol at x, y; answers the advance.
    static float PutGlyph(sParsedText* text, const cFontResource& font, const sSymbolInfo& symbol,
                          std::vector<sParseHelper>& helpers, uint8_t* vertices, float x, float y,
                          bool extraBottomRow);
    // Drops render items without triangles, unlocks the buffer.
    static void FinishVertices(sParsedText* text);

    std::map<int, cFontResource*> m_fonts;
    std::set<wchar_t> m_noLineStart;
    sRect m_rect;
    bool m_invertHorizontal = false;
    bool m_skipWrap = false;
    bool m_cjkWrap = false;
    sParsedText m_text;
    std::shared_ptr<GraphicsMaterial> m_material;
    // Whether PrepareForParse gave room for every character (exactRoom off).
    bool m_roomForAll = false;
    // The vertices of the text being laid out (locked by PrepareForParse).
    uint8_t* m_vertices = nullptr;
    // A missing shader effect was logged (once per material).
    bool m_reportedNoEffect = false;
};

// The process-wide text renderer.
class cGraphicsText : public Singletone<cGraphicsText>, public GlesGraphicsObject, public cGraphicsTextBase {
public:
    cGraphicsText();
    ~cGraphicsText() override;

    // Nothing to restore: the renderer is not in the restore list.
    void Validate() override {}
    void Invalidate() override {}
};
