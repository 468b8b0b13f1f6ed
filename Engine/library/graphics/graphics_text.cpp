// Text layout and drawing with bitmap fonts.
#include "graphics_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <cwchar>

#include "file.h"
#include "graphics.h"
#include "graphics_material.h"
#include "index_buffer.h"
#include "log.h"
#include "shader_effect.h"
#include "shader_resource.h"
#include "texture.h"
#include "texture_resource.h"

namespace {

constexpr uint32_t kTextFvf = FVF_XYZ | FVF_TEX1;
constexpr unsigned kVertexSize = 20;
// The most glyphs one text reserves room for (about 21 MB of vertices);
// characters beyond them are not drawn.
constexpr unsigned long kMaxTextGlyphs = 1ul << 18;
// The longest text laid out; the rest of a longer one is dropped.
constexpr size_t kMaxTextLength = 1u << 20;

// Characters that may not begin a line.
const wchar_t kNoLineStart[] = {0x0021, 0x0029, 0x002C, 0x002D, 0x003A, 0x003B, 0x003F, 0x2019,
                                0x201D, 0x3001, 0x3002, 0x300D, 0xFF01, 0xFF02, 0xFF07, 0xFF09,
                                0xFF0C, 0xFF0D, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F};

const wchar_t kEllipsis[] = L"...";

bool IsBlankChar(wchar_t c) { return c == 32 || c == 9; }
bool IsBreakChar(wchar_t c) { return c == 13 || c == 10; }

// The characters that let a word be broken between characters.
bool IsWrapCJK(wchar_t c)
{
    const unsigned long u = static_cast<unsigned long>(c);
    return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3000 && u <= 0x4DFF) || (u >= 0x3400 && u <= 0x4DBF) ||
           (u >= 0x20000 && u <= 0x2A6DF) || (u >= 0x2A700 && u <= 0x2B73F);
}

// ASCII and full-width ASCII: runs of them are kept whole when breaking.
bool IsLatinRun(wchar_t c)
{
    const unsigned long u = static_cast<unsigned long>(c);
    return (u >= 0x20 && u <= 0x7E) || (u >= 0xFF01 && u <= 0xFF5D);
}

cGraphics* Device() { return Singletone<cGraphics>::m_bReady ? Singletone<cGraphics>::sm_pInstance : nullptr; }

struct sVertex {
    float x, y, z, u, v;
};
static_assert(sizeof(sVertex) == kVertexSize, "text vertex layout");

// One vertex (x, y, 0, u, v) at `out`.
inline void PutVertex(uint8_t* out, float x, float y, float u, float v)
{
    const float z = 0.0f;
    std::memcpy(out, &x, 4);
    std::memcpy(out + 4, &y, 4);
    std::memcpy(out + 8, &z, 4);
    std::memcpy(out + 12, &u, 4);
    std::memcpy(out + 16, &v, 4);
}

// The quad of one symbol at x, y (see PutGlyph); answers the advance.
inline float PlaceGlyph(sParsedText* text, float s, const sSymbolInfo& symbol,
                        std::vector<cGraphicsTextBase::sParseHelper>& helpers, uint8_t* vertices, float x, float y,
                        bool extraBottomRow)
{
    const sRect& r = symbol.rect;
    const float w = s * static_cast<float>(r.right - r.left);
    const float advance = symbol.left + w + symbol.right;
    if (symbol.tex_id < 0 || static_cast<size_t>(symbol.tex_id) >= helpers.size())
        return advance;
    const size_t p = static_cast<size_t>(symbol.tex_id);
    cGraphicsTextBase::sParseHelper& h = helpers[p];
    if (!vertices || h.pos + kQuadVerticesPerQuad > h.end)
        return advance;  // no room reserved (cannot happen for counted characters)
    const float x0 = x + symbol.left;
    const float x1 = x0 + w;
    const float y1 = y + s * static_cast<float>(r.bottom - r.top);
    const float u0 = static_cast<float>(r.left) * h.inv_width;
    const float u1 = static_cast<float>(r.right) * h.inv_width;
    const float vTop = static_cast<float>(r.top) * h.inv_height;
    const float vBottom = static_cast<float>(extraBottomRow ? r.bottom + 1 : r.bottom) * h.inv_height;
    // Stored value by value into the buffer: a quad built whole on the
    // stack and copied over costs a stall on every glyph.
    uint8_t* out = vertices + static_cast<size_t>(h.pos) * kVertexSize;
    PutVertex(out, x0, y, u0, vBottom);
    PutVertex(out + kVertexSize, x0, y1, u0, vTop);
    PutVertex(out + 2 * kVertexSize, x1, y1, u1, vTop);
    PutVertex(out + 3 * kVertexSize, x1, y, u1, vBottom);
    h.pos += kQuadVerticesPerQuad;
    text->m_render[p].triangles += 2;
    return advance;
}


// The width of the word's `length` characters at `start`, their symbols
// (null for a character the font lacks) stored to `out`.  A loop of its
// own: the sum stays in a register (inside the layout's loop the compiler
// kept it on the stack, a store and a load on every character).
__attribute__((noinline)) float MeasureWord(const cFontResource& font, float scale, const wchar_t* start,
                                            unsigned long length, const sSymbolInfo** out)
{
    float width = 0.0f;
    for (unsigned long k = 0; k < length; ++k) {
        const sSymbolInfo* sym = font.GetSymbol(static_cast<int>(start[k]));
        out[k] = sym;
        if (sym)
            width += static_cast<float>(sym->rect.right - sym->rect.left) * scale + sym->left + sym->right;
    }
    return width;
}

// One piece of a line: a blank run or characters placed as glyphs.
struct sPiece {
    const wchar_t* start;
    unsigned long length;
    bool blank;
    float width;
};

// One line: its pieces are a run of the layout's piece list.
struct sLine {
    size_t first = 0;
    size_t count = 0;
    float width = 0.0f;
};

// The next item of a text at p (not at its end): a line break, a run of
// blanks and tabs, or a word; answers where the item ends.
const wchar_t* NextWord(const wchar_t* p, cGraphicsTextBase::sWord& w)
{
    w = cGraphicsTextBase::sWord();
    w.start = p;
    if (IsBreakChar(*p)) {
        w.line_break = true;
        ++p;
    } else if (IsBlankChar(*p)) {
        w.blank = true;
        while (IsBlankChar(*p))
            ++p;
    } else {
        while (*p && !IsBlankChar(*p) && !IsBreakChar(*p))
            ++p;
    }
    w.length = static_cast<int>(p - w.start);
    return p;
}

// Scratch lists of the layout, kept per thread so that laying out a text
// allocates nothing once they have grown.
struct sLayoutScratch {
    std::wstring work;
    std::vector<sPiece> pieces;
    std::vector<sLine> lines;
    // The characters being laid out (as measured and drawn; set by
    // PrepareForParse) and, per character of a word, its symbol (null for
    // none), looked up while the word is measured.
    const wchar_t* text = nullptr;
    size_t length = 0;
    std::vector<const sSymbolInfo*> symbols;
};

sLayoutScratch& Scratch()
{
    static thread_local sLayoutScratch scratch;
    return scratch;
}

}  // namespace

// ---------------------------------------------------------------------------
// sParsedText

sParsedText::sParsedText()
{
    m_vb.set_fvf(kTextFvf, nullptr, 0);
    // A text is laid out seldom and drawn every frame: under OpenGL ES 2
    // its vertices live in a buffer object (drawn from memory, the driver
    // would copy them at every draw), sent at the draw after a layout (a
    // layout on a loader thread or laid out again before it is drawn costs
    // no GL work); the fixed pipeline draws them from memory.
    const cGraphics* device = Device();
    if (device != nullptr && device->IsShadersOn())
        m_vb.make_gl_backed(true);
    else
        m_vb.set_dynamic(true);
    m_bbox = cBoundingBox(cVector3d(0, 0, 0), cVector3d(0, 0, 0));
}

sParsedText::~sParsedText() = default;

// ---------------------------------------------------------------------------
// cGraphicsTextBase

cGraphicsTextBase::cGraphicsTextBase() : m_noLineStart(std::begin(kNoLineStart), std::end(kNoLineStart))
{
    ResetFonts();
}

cGraphicsTextBase::~cGraphicsTextBase() = default;

void cGraphicsTextBase::ResetFonts()
{
    auto material = std::make_shared<GraphicsMaterial>(static_cast<cTextureResource*>(nullptr));
    material->SetBlendState(BLEND_ALPHA);
    m_material = material;
    m_reportedNoEffect = false;
}

int cGraphicsTextBase::AddFont(int id, const std::string& name)
{
    cFontResource* f = Singletone<cResourceManager>::instance()->GetRawPtr<cFontResource>(name);
    if (!f)
        return 0;
    m_fonts[id] = f;
    return id;
}

void cGraphicsTextBase::SetFontFilter(int id, bool noFilter)
{
    auto it = m_fonts.find(id);
    if (it != m_fonts.end() && it->second)
        it->second->SetFilter(!noFilter);
}

cFontResource* cGraphicsTextBase::font(int id) const
{
    auto it = m_fonts.find(id);
    if (it != m_fonts.end())
        return it->second;
    LOG_MESSAGE("Font : %i , wasn't found\n", id);
    return m_fonts.empty() ? nullptr : m_fonts.begin()->second;
}

void cGraphicsTextBase::SelectFont(int id)
{
    m_text.m_font = m_fonts.count(id) ? font(id) : font(-1);
}

bool cGraphicsTextBase::IsCharExist(int id, int ch) const
{
    auto it = m_fonts.find(id);
    return it != m_fonts.end() && it->second && it->second->HasSymbol(ch);
}

void cGraphicsTextBase::DrawText(unsigned long flags, const sColor& color, const wchar_t* format, ...)
{
    if (!format)
        return;
    wchar_t buffer[1000];
    va_list args;
    va_start(args, format);
    const int n = std::vswprintf(buffer, 1000, format, args);
    va_end(args);
    if (n < 0)
        buffer[999] = 0;  // cut at the buffer's end
    m_text.m_flags = flags;
    ParseText(&m_rect, &m_text, buffer, flags);
    RenderText(&m_text, color);
}

// --- measures -----------------------------------------------------------------

float cGraphicsTextBase::CharWidth(const cFontResource& font, wchar_t c)
{
    return font.GetCharWidth(static_cast<int>(c));
}

float cGraphicsTextBase::RunWidth(const cFontResource& font, const wchar_t* s, unsigned long count)
{
    float w = 0.0f;
    for (unsigned long i = 0; i < count; ++i)
        w += font.GetCharWidth(static_cast<int>(s[i]));
    return w;
}

bool cGraphicsTextBase::IsCJK(const wchar_t* str, unsigned long count)
{
    if (!str)
        return false;
    for (unsigned long i = 0; i < count; ++i) {
        const unsigned long u = static_cast<unsigned long>(str[i]);
        if ((u >= 0x3000 && u <= 0x4DFF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x20000 && u <= 0x2A6DF) ||
            (u >= 0x2A700 && u <= 0x2B73F))
            return true;
    }
    return false;
}

void cGraphicsTextBase::get_words(std::list<sWord>& words, const wchar_t* str)
{
    if (!str)
        return;
    sWord w;
    for (const wchar_t* p = str; *p;) {
        p = NextWord(p, w);
        words.push_back(w);
    }
}

std::pair<unsigned long, float> cGraphicsTextBase::ComputeMaximumLength(const res_ptr<cFontResource>& font,
                                                                        const wchar_t* chars, unsigned long count,
                                                                        float maxWidth) const
{
    if (!font || !chars)
        return {0, 0.0f};
    const cFontResource& f = *font;
    unsigned long k = 0;
    float w = 0.0f;
    while (k < count) {
        const float cw = CharWidth(f, chars[k]);
        if (w + cw > maxWidth)
            break;
        w += cw;
        ++k;
    }
    if (k > 0 && k < count && !m_noLineStart.empty()) {
        while (k > 0 && m_noLineStart.count(chars[k])) {
            --k;
            w -= CharWidth(f, chars[k]);
        }
    }
    if (k < count) {
        while (k > 0 && IsLatinRun(chars[k - 1]) && IsLatinRun(chars[k]) && !m_noLineStart.count(chars[k - 1])) {
            --k;
            w -= CharWidth(f, chars[k]);
        }
    }
    if (k == 0)
        w = 0.0f;
    return {k, w};
}

// --- layout ---------------------------------------------------------------------

void cGraphicsTextBase::ParseText(const sRect* rect, sParsedText* text, const wchar_t* str, unsigned long flags)
{
    if (!text)
        return;
    std::wstring cut;
    if (str && wcsnlen(str, kMaxTextLength + 1) > kMaxTextLength) {
        LOG_ERROR("text of more than %zu characters cut to that length", kMaxTextLength);
        cut.assign(str, kMaxTextLength);
        str = cut.c_str();
    }
    std::vector<sParseHelper> helpers;
    const bool singleLine = (flags & TEXT_SINGLE_LINE) != 0;
    if (!PrepareForParse(text, str, helpers, flags, singleLine))
        return;
    if (flags & TEXT_SINGLE_LINE)
        GenerateTextVerticesInLine(text, str, flags, helpers);
    else
        GenerateTextVertices(rect, text, str, flags, helpers);
}

bool cGraphicsTextBase::PrepareForParse(sParsedText* text, const wchar_t* str, std::vector<sParseHelper>& helpers,
                                        unsigned long flags, bool exactRoom)
{
    helpers.clear();
    m_roomForAll = false;
    if (!text)
        return false;
    text->m_render.clear();
    const cBoundingBox zero(cVector3d(0, 0, 0), cVector3d(0, 0, 0));
    if (!text->m_font) {
        text->m_vb.resize(0);
        text->m_bbox = zero;
        return false;
    }
    if (!str || !*str) {
        text->m_vb.resize(0);
        text->m_bbox = zero;
        return false;
    }
    cFontResource& font = *text->m_font;
    const std::vector<res_ptr<cTextureResource>>& pages = font.GetPages();
    for (const res_ptr<cTextureResource>& page : pages) {
        if (!page || !page->texture()) {
            LOG_ERROR("font texture missing in font: %s", font.GetName().c_str());
            text->m_vb.resize(0);
            text->m_bbox = zero;
            return false;
        }
    }
    const size_t pageCount = pages.size();
    if (pageCount == 0) {
        text->m_vb.resize(0);
        text->m_bbox = zero;
        return false;
    }

    // Glyph slots per page: every character that can be placed, as it will
    // be placed (the multi-line layout with fallback flags draws fallbacks),
    // plus the three dots of an ellipsis.
    const bool singleLine = (flags & TEXT_SINGLE_LINE) != 0;
    const bool fallback = !singleLine && (text->m_flags & (TEXT_SINGLE_LINE | TEXT_FALLBACK_CHARS)) != 0;
    sLayoutScratch& scratch = Scratch();
    const wchar_t* chars = str;
    const size_t length = std::wcslen(str);
    if (fallback) {
        // The characters as they are measured and drawn: every character
        // the font lacks becomes its fallback (blanks and line breaks stay,
        // so the split is that of the text itself).
        scratch.work.assign(str, length);
        for (wchar_t& c : scratch.work)
            if (!IsBlankChar(c) && !IsBreakChar(c))
                c = TextUtils::GetFontCharacter(c, font);
        chars = scratch.work.c_str();
    }
    scratch.text = chars;
    scratch.length = length;
    std::vector<unsigned long> slots(pageCount, 0);
    unsigned long total = 0;
    if (!exactRoom && pageCount == 1 && length <= kMaxTextGlyphs) {
        // Room for every character; the layout counts what it places.
        slots[0] = static_cast<unsigned long>(length);
        total = slots[0];
        m_roomForAll = true;
    } else {
        for (size_t i = 0; i < length; ++i) {
            const wchar_t c = chars[i];
            if (c == 32 || (!singleLine && (c == 9 || IsBreakChar(c))))
                continue;
            const sSymbolInfo* s = font.GetSymbol(static_cast<int>(c));
            if (!s || s->tex_id < 0 || static_cast<size_t>(s->tex_id) >= pageCount)
                continue;
            if (total >= kMaxTextGlyphs) {
                LOG_ERROR("text of font %s holds more than %lu glyphs; the rest is not laid out",
                          font.GetName().c_str(), kMaxTextGlyphs);
                break;
            }
            ++slots[static_cast<size_t>(s->tex_id)];
            ++total;
        }
    }
    if (!singleLine && (flags & TEXT_ONE_LINE_ELLIPSIS)) {
        const sSymbolInfo* dot = font.GetSymbol('.');
        if (dot && dot->tex_id >= 0 && static_cast<size_t>(dot->tex_id) < pageCount) {
            slots[static_cast<size_t>(dot->tex_id)] += 3;
            total += 3;
        }
    }

    text->m_bbox.Reset();
    m_vertices = nullptr;
    text->m_vb.resize(static_cast<unsigned>(total * kQuadVerticesPerQuad));
    if (text->m_vb.size() != total * kQuadVerticesPerQuad)
        return false;
    if (total > 0) {
        m_vertices = static_cast<uint8_t*>(text->m_vb.lock(0, text->m_vb.size(), LOCK_WRITE));
        if (!m_vertices)
            return false;
    }

    unsigned long offset = 0;
    for (size_t j = 0; j < pageCount; ++j) {
        const cTexture* t = pages[j]->texture();
        sParseHelper h;
        const int32_t w = t->GetUsedWidth();
        const int32_t hgt = t->GetUsedHeight();
        h.inv_width = w > 0 ? 1.0f / static_cast<float>(w) : 0.0f;
        h.inv_height = hgt > 0 ? 1.0f / static_cast<float>(hgt) : 0.0f;
        h.pos = static_cast<unsigned>(offset * kQuadVerticesPerQuad);
        h.end = static_cast<unsigned>((offset + slots[j]) * kQuadVerticesPerQuad);
        helpers.push_back(h);
        sTextRender item;
        item.first_index = static_cast<int>(offset * kQuadIndicesPerQuad);
        item.triangles = 0;
        item.texture = pages[j].get();
        text->m_render.push_back(item);
        offset += slots[j];
    }
    return true;
}

float cGraphicsTextBase::PutGlyph(sParsedText* text, const cFontResource& font, const sSymbolInfo& symbol,
                                  std::vector<sParseHelper>& helpers, uint8_t* vertices, float x, float y,
                                  bool extraBottomRow)
{
    return PlaceGlyph(text, font.GetScale(), symbol, helpers, vertices, x, y, extraBottomRow);
}

void cGraphicsTextBase::FinishVertices(sParsedText* text)
{
    auto& items = text->m_render;
    items.erase(std::remove_if(items.begin(), items.end(), [](const sTextRender& r) { return r.triangles <= 0; }),
                items.end());
    text->m_vb.unlock();
}

void cGraphicsTextBase::GenerateTextVertices(const sRect* rect, sParsedText* text, const wchar_t* str,
                                             unsigned long flags, std::vector<sParseHelper>& helpers)
{
    const cFontResource& font = *text->m_font;
    const float scale = font.GetScale();
    const float step = static_cast<float>(font.GetLineHeightField()) * scale;
    text->m_step = step;
    const float W = rect ? static_cast<float>(rect->right - rect->left) : 0.0f;
    const float H = rect ? static_cast<float>(rect->bottom - rect->top) : 0.0f;
    const std::string& language = GetCurrentLocalization();
    const bool cjkLanguage = language == "ja" || language == "zh" || language == "zhcn";
    const bool ellipsis = (flags & TEXT_ONE_LINE_ELLIPSIS) != 0;
    const bool clip = (text->m_flags & TEXT_CLIP_HEIGHT) != 0;
    text->m_overflow.clear();

    // The characters as they are measured and drawn: with the fallback
    // flags every character the font lacks becomes its fallback (blanks and
    // line breaks stay, so the split is that of the text itself).
    // (PrepareForParse made them.)  The symbols of the words are looked up
    // once, while the words are measured, and placed from there.
    sLayoutScratch& scratch = Scratch();
    const wchar_t* base = scratch.text;
    const size_t baseLength = scratch.length;
    if (scratch.symbols.size() < baseLength)
        scratch.symbols.resize(baseLength);
    const sSymbolInfo** symbols = scratch.symbols.data();

    std::vector<sPiece>& pieces = scratch.pieces;
    std::vector<sLine>& lines = scratch.lines;
    pieces.clear();
    lines.clear();
    bool due = true;
    bool stop = false;
    const float dotWidth = CharWidth(font, L'.') * 3.0f;

    // Starts a new line, or stops at the rectangle's height (the rest of
    // the text from `from` on becomes the overflow text).
    auto newLine = [&](const wchar_t* from) {
        if (clip && !lines.empty() && static_cast<float>(lines.size() + 1) * step > H) {
            text->m_overflow.assign(str + (from - base));
            stop = true;
            return false;
        }
        lines.emplace_back();
        lines.back().first = pieces.size();
        due = false;
        return true;
    };
    auto appendPiece = [&](const wchar_t* s, unsigned long n, bool blank, float w) {
        pieces.push_back(sPiece{s, n, blank, w});
        ++lines.back().count;
        lines.back().width += w;
    };
    auto appendEllipsis = [&]() {
        appendPiece(kEllipsis, 3, false, dotWidth);
        stop = true;
    };

    // The words one after the other; a word that goes to the next line is
    // taken again without advancing.
    const wchar_t* next = base;
    sWord word;
    bool have = false;
    auto advance = [&]() {
        have = *next != 0;
        if (have)
            next = NextWord(next, word);
    };
    advance();
    while (have && !stop) {
        if (due && !newLine(word.start))
            break;
        sLine& line = lines.back();
        if (word.line_break) {
            if (ellipsis) {
                appendEllipsis();
                break;
            }
            due = true;
            advance();
            continue;
        }
        const unsigned long length = static_cast<unsigned long>(word.length);
        float width = 0.0f;
        if (word.blank) {
            width = static_cast<float>(word.length) * static_cast<float>(font.GetSpaceWidth());
        } else {
            width = MeasureWord(font, scale, word.start, length, symbols + (word.start - base));
        }
        if (m_skipWrap || line.width + width < W) {
            appendPiece(word.start, length, word.blank, width);
            advance();
            continue;
        }

        // The word does not fit.
        if (m_cjkWrap && !ellipsis && cjkLanguage &&
            (line.count == 0 || std::any_of(word.start, word.start + length, IsWrapCJK))) {
            const wchar_t* rest = word.start;
            unsigned long left = length;
            while (left > 0) {
                if (due && !newLine(rest))
                    break;
                sLine& current = lines.back();
                const std::pair<unsigned long, float> fit =
                    ComputeMaximumLength(text->m_font, rest, left, W - current.width);
                if (fit.first > 0) {
                    appendPiece(rest, fit.first, false, fit.second);
                    rest += fit.first;
                    left -= fit.first;
                    if (left > 0)
                        due = true;
                } else if (current.count != 0) {
                    due = true;
                } else {
                    // Not even one character fits an empty line: the rest
                    // overflows there.
                    appendPiece(rest, left, false, RunWidth(font, rest, left));
                    break;
                }
            }
            due = true;
            advance();
            continue;
        }

        if (line.count == 0) {
            // Wider than the rectangle: stays whole on its own line.
            appendPiece(word.start, length, word.blank, width);
            advance();
        } else if (word.blank) {
            advance();  // a blank that does not fit is dropped
        } else if (!ellipsis) {
            due = true;  // taken again as the first word of the next line
            continue;
        }
        if (ellipsis) {
            appendEllipsis();
            break;
        }
        due = true;
    }

    // Placement: the last line on y = 0, lines stacked upwards.
    const size_t count = lines.size();
    float minX = 0.0f;
    float maxX = 0.0f;
    const bool center = (text->m_flags & TEXT_ALIGN_RIGHT) == 0 && (text->m_flags & TEXT_ALIGN_CENTER) != 0;
    const bool right = ((text->m_flags & TEXT_ALIGN_RIGHT) != 0) != m_invertHorizontal;
    for (size_t i = 0; i < count; ++i) {
        const sLine& line = lines[i];
        const float y = static_cast<float>(count - 1 - i) * step;
        float x = center ? (W - line.width) * 0.5f : (right ? W - line.width : 0.0f);
        if (i == 0 || x < minX)
            minX = x;
        if (i == 0 || x + line.width > maxX)
            maxX = x + line.width;
        for (size_t j = line.first; j < line.first + line.count; ++j) {
            const sPiece& piece = pieces[j];
            if (piece.blank) {
                x += piece.width;
                continue;
            }
            // Pieces of the text take the symbols looked up before; the
            // ellipsis is not part of it.
            const bool ofText = piece.start >= base && piece.start < base + baseLength;
            for (unsigned long k = 0; k < piece.length; ++k) {
                const sSymbolInfo* s = ofText ? symbols[piece.start - base + k]
                                              : font.GetSymbol(static_cast<int>(piece.start[k]));
                if (s)
                    x += PlaceGlyph(text, scale, *s, helpers, m_vertices, x, y, true);
            }
        }
    }
    if (m_roomForAll) {
        // Back to the room the glyphs took.
        text->m_vb.resize(helpers.empty() ? 0u : helpers[0].pos);
        m_roomForAll = false;
    }
    FinishVertices(text);
    m_vertices = nullptr;

    const float top = count > 0 ? static_cast<float>(count - 1) * step + scale * static_cast<float>(font.GetLineHeight())
                                : 0.0f;
    text->m_bbox = cBoundingBox(cVector3d(minX, 0.0f, 0.0f), cVector3d(maxX, top, 0.0f));
}

void cGraphicsTextBase::GenerateTextVerticesInLine(sParsedText* text, const wchar_t* str, unsigned long /*flags*/,
                                                   std::vector<sParseHelper>& helpers)
{
    const cFontResource& font = *text->m_font;
    const float scale = font.GetScale();
    text->m_step = static_cast<float>(font.GetLineHeightField()) * scale;
    float x = 0.0f;
    for (const wchar_t* p = str; *p; ++p) {
        if (*p == 32) {
            x += static_cast<float>(font.GetSpaceWidth());
            continue;
        }
        const sSymbolInfo* s = font.GetSymbol(static_cast<int>(*p));
        if (s)
            x += PlaceGlyph(text, scale, *s, helpers, m_vertices, x, 0.0f, false);
    }
    FinishVertices(text);
    m_vertices = nullptr;
    text->m_bbox = cBoundingBox(cVector3d(0.0f, 0.0f, 0.0f),
                                cVector3d(std::max(x, 0.0f), scale * static_cast<float>(font.GetLineHeight()), 0.0f));
}

// --- drawing --------------------------------------------------------------------

cVector3d cGraphicsTextBase::GetAlignmentOffset(const sParsedText* text) const
{
    if (!text)
        return cVector3d(0, 0, 0);
    const unsigned long f = text->m_flags;
    if ((f & 0xF) == 0)
        return cVector3d(0, 0, 0);
    const cBoundingBox& b = text->m_bbox;
    float h = 0.0f;
    if ((f & 0x3) == TEXT_ALIGN_CENTER) {
        h = (static_cast<float>(m_rect.right - m_rect.left) - (b.max.x - b.min.x)) * 0.5f - b.min.x;
    } else {
        const bool right = ((f & TEXT_ALIGN_RIGHT) != 0) != m_invertHorizontal;
        h = right ? static_cast<float>(m_rect.right) - b.max.x : 0.0f;
    }
    float v = 0.0f;
    if ((f & 0xC) == TEXT_ANCHOR_VCENTER)
        v = static_cast<float>((m_rect.bottom - m_rect.top) / 2) - b.max.y * 0.5f;
    else if ((f & 0xC) == TEXT_ANCHOR_RECT_BOTTOM)
        v = static_cast<float>(m_rect.bottom) - (b.max.y - b.min.y);
    return cVector3d(h, v, 0.0f);
}

void cGraphicsTextBase::set_aligment(sParsedText* text)
{
    cGraphics* g = Device();
    if (!g || !text || (text->m_flags & 0xF) == 0)
        return;
    const cVector3d offset = GetAlignmentOffset(text);
    g->SetWorldMatrix(cMatrix4x4(offset) * g->GetWorldMatrix());
}

void cGraphicsTextBase::RenderText(sParsedText* text, const sColor& color)
{
    cGraphics* g = Device();
    if (!g || !text || !text->m_font || text->m_render.empty())
        return;
    if (!m_material)
        ResetFonts();
    GraphicsMaterial& material = *m_material;
    if (material.m_samplers.empty())
        material.m_samplers.emplace_back();
    if (!material.m_blendState)
        material.SetBlendState(BLEND_ALPHA);

    const bool shaders = g->IsShadersOn();
    cShaderEffect* effect = material.m_shader ? material.m_shader->GetEffect() : nullptr;
    if (shaders && !effect) {
        if (!m_reportedNoEffect)
            LOG_ERROR("text material has no shader effect: texts are not drawn");
        m_reportedNoEffect = true;
        return;
    }

    const bool depthWrite = g->IsZWriteEnabled();
    g->EnableZWrite(false);
    material.EnableFilter(text->m_font->IsFilterEnabled() ? SAMPLE_FILTER_ANISOTROPIC : SAMPLE_FILTER_NEAREST);

    text->m_vb.select();
    if (cIndexBuffer* quads = g->GetQuadIndexBuffer())
        quads->select();
    const cMatrix4x4 world = g->GetWorldMatrix();
    set_aligment(text);
    const sColor oldColor = g->m_constColor;
    g->m_constColor = color;

    if (!shaders) {
        for (int unit = 1; unit < kTextureUnitCount; ++unit)
            g->SetTexture(unit, nullptr);
    }
    for (const sTextRender& item : text->m_render) {
        if (item.triangles <= 0)
            continue;
        material.m_samplers[0].SetTexture(item.texture);
        material.Begin();
        g->DrawIndexed(0, text->m_vb.size(), static_cast<unsigned>(item.first_index),
                       static_cast<unsigned>(item.triangles));
        material.End();
    }
    // The material keeps no page: a font's pages go with the font.
    material.m_samplers[0].SetTexture(nullptr);

    g->m_constColor = oldColor;
    g->SetWorldMatrix(world);
    g->EnableZWrite(depthWrite);
}

// ---------------------------------------------------------------------------
// cGraphicsText

cGraphicsText::cGraphicsText() = default;

cGraphicsText::~cGraphicsText() = default;
