#pragma once
// Bitmap fonts: the resource type "font".
//
// A font is a set of texture pages and a table of symbols; each symbol is a
// rectangle on one page (texels, rows from the top) with spacing before
// ("left") and after ("right") the glyph.  The text renderer
// (graphics_text.h) measures a symbol as
//     (right - left of the rectangle) x scale + left + right
// and a character without a symbol as 0.  Blanks are not symbols: they take
// the font's space width (not scaled).
//
// A font is declared in a resource list file as an element
//
//     <resource type="font" name="menu" space="4" scale="1" height="18">
//       <texture name="menu_0"/>
//       <symbol char="65" rect="0 0 10 18" left="1" right="1" tex_id="0"/>
//       ...
//     </resource>
//
// ("space" default 3, "scale" default 1, "upper" "1"/"true", "height" the
// line height, default the tallest symbol; integers with base detection:
// "0x41" and "65" name the same character, "010" is 8), or stored in a
// pack in the binary form Save writes and Load reads (integers
// little-endian):
//     u32 page count N, N x (u32 length + bytes) page names,
//     i32 line height, u32 symbol count M,
//     M x { i32 code, i32 left, top, right, bottom, i32 page, f32 left, f32 right },
//     i32 space width, f32 scale, u8 upper flag.
//
// Font files are outside input.  A file that does not hold together (cut
// short or followed by more bytes, counts beyond the data, a symbol on a
// page the font does not have, a rectangle of negative size or with a
// coordinate outside 0..65536, a symbol element without "char" or without a
// "rect" of four integers, a number that does not parse) is refused with a
// logged error: the font keeps no symbols and no pages, so nothing is ever
// laid out with it.
//
// Loading resolves the page names to texture references (FinalizeLoading);
// Unload at the last reference drops only those references: symbols and
// metrics stay until the font is destroyed.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "math_lib.h"
#include "resource.h"
#include "resource_manager.h"
#include "texture_resource.h"

class cXmlNode;
class cXmlParser;
class cStream;

// One symbol (28 bytes in the binary form, after the character code).
struct sSymbolInfo {
    sRect rect;          // on its page, in texels
    int32_t tex_id = 0;  // page index
    float left = 0.0f;   // space before the glyph (not scaled)
    float right = 0.0f;  // space after the glyph (not scaled)
};

class cFontResource : public cResource {
public:
    typedef std::unordered_map<int, sSymbolInfo> tSymbols;

    cFontResource(const std::string& name, const cResourceLoader& loader);
    ~cFontResource() override;

    // Reads the binary form, then FinalizeLoading.  Data that cannot be had
    // leaves the font as it was; damaged data empties it (logged).  Answers
    // whether a font was read.
    bool Load() override;
    // Drops the page texture references; answers true.
    bool Unload() override;
    // The registry of fonts (cResourceManager::Add<cFontResource>).
    void RegisterObject() override;
    void UnregisterObject() override;
    // Writes the binary form.
    bool Save(cStream* stream) override;
    // Reads the XML form (the font's element of a resource list file), then
    // FinalizeLoading.  A damaged element empties the font (logged) and
    // answers false.
    bool LoadFromXml(cXmlNode* element) override;
    // Packs hold what Save writes: a font declared in a list file has no
    // file of its own whose bytes could stand for it.
    bool IsPackRaw() override { return false; }
    const char* GetType() override { return "font"; }

    // Resolves the page names to texture references, in page order; a name
    // no texture resource has leaves an empty reference at its index.
    void FinalizeLoading();

    // With no symbols the line height; otherwise the height of the first
    // symbol in the table's order.
    int GetLineHeight() const;

    // Symbols by character code.
    const tSymbols& GetSymbols() const { return m_symbols; }
    // The symbol of a character, or null.
    const sSymbolInfo* GetSymbol(int code) const
    {
        if (code >= 0 && code < 0x10000 && !m_symbolPages.empty()) {
            const std::unique_ptr<const sSymbolInfo*[]>& page = m_symbolPages[static_cast<size_t>(code >> 8)];
            return page ? page[code & 0xFF] : nullptr;
        }
        return FindSymbol(code);
    }
    bool HasSymbol(int code) const { return GetSymbol(code) != nullptr; }
    // Width of a character as laid out (0 without a symbol).
    float GetCharWidth(int code) const
    {
        const sSymbolInfo* s = GetSymbol(code);
        return s ? static_cast<float>(s->rect.right - s->rect.left) * m_scale + s->left + s->right : 0.0f;
    }

    const std::vector<res_ptr<cTextureResource>>& GetPages() const { return m_pages; }
    const std::vector<std::string>& GetPageNames() const { return m_pageNames; }

    int32_t GetLineHeightField() const { return m_lineHeight; }
    int32_t GetSpaceWidth() const { return m_spaceWidth; }
    float GetScale() const { return m_scale; }
    bool IsUpper() const { return m_upper; }
    bool IsFilterEnabled() const { return m_filter; }

    void SetLineHeight(int32_t height) { m_lineHeight = height; }
    void SetSpaceWidth(int32_t width) { m_spaceWidth = width; }
    void SetScale(float scale) { m_scale = scale; }
    void SetUpper(bool upper) { m_upper = upper; }
    // Smooth filtering of the pages when true, nearest texels when false.
    void SetFilter(bool filter) { m_filter = filter; }

    // Creator of "font" with the given manager; loose ".font" files (the
    // binary form) are fonts too.
    static void Register(cResourceManager* manager);

private:
    friend class cFontParser;

    // Empties symbols, names and pages (after damaged data).
    void Clear();
    // Rebuilds the direct look-up of the symbols below 0x10000 (after any
    // change of the table).
    void IndexSymbols();
    // The symbol looked up in the table itself.
    const sSymbolInfo* FindSymbol(int code) const;
    // Whether every symbol lies on a page the font has and has a
    // non-negative size; logs the first fault.
    bool CheckSymbols(const char* source);

    std::vector<res_ptr<cTextureResource>> m_pages;
    std::vector<std::string> m_pageNames;
    tSymbols m_symbols;
    // Symbols of the codes below 0x10000 in pages of 256 codes (a page is
    // null when it has none): laying text out looks up every character.
    std::vector<std::unique_ptr<const sSymbolInfo*[]>> m_symbolPages;
    int32_t m_lineHeight = 0;
    int32_t m_spaceWidth = 3;
    float m_scale = 1.0f;
    bool m_upper = false;
    bool m_filter = true;
};

// Reads the children of a font element: "texture" appends a page name,
// "symbol" stores a symbol.  Building one sets the font's line height to 0.
class cFontParser {
public:
    explicit cFontParser(cFontResource* font);
    ~cFontParser();
    cFontParser(const cFontParser&) = delete;
    cFontParser& operator=(const cFontParser&) = delete;

    // Hands each direct child of the element to its handler.
    void parse(cXmlNode* element);
    void parse_texture(cXmlNode* node);
    void parse_symbol(cXmlNode* node);

    // False once a malformed element was met (logged).
    bool ok() const { return m_ok; }

private:
    cFontResource* m_font;
    cXmlParser* m_parser;  // owned
    bool m_ok = true;
};

namespace TextUtils {
// The character the text renderer draws for c with this font: c when the
// font has it, else the fallback of SelectFontCharacter (text_utils.h).
wchar_t GetFontCharacter(wchar_t c, const cFontResource& font);
}  // namespace TextUtils
