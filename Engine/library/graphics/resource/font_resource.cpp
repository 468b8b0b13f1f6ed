// Bitmap fonts: XML and binary forms, page references.
#include "font_resource.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "callback.h"
#include "log.h"
#include "stream.h"
#include "text_utils.h"
#include "utils.h"
#include "xml.h"

namespace {

// Bytes of one symbol record of the binary form.
constexpr uint32_t kSymbolRecordSize = 32;

// --- number parsing (outside input: every value is checked) -----------------

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// An integer with base detection ("0x" hexadecimal, a leading 0 octal) that
// fills the whole text apart from surrounding blanks and fits 32 bits.
bool ParseInteger(const char* text, int32_t& out)
{
    if (!text)
        return false;
    while (IsBlank(*text))
        ++text;
    if (*text == '\0')
        return false;
    // strtoll reports overflow through errno and does not reset it on success, so a stale ERANGE
    // would reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 0);
    if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    // strtoll stops at the first character it cannot use, so the rest must be blank: "08" reads as
    // octal 0, stops at the 8 and is refused.
    while (IsBlank(*end))
        ++end;
    if (*end != '\0')
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool ParseFloat(const char* text, float& out)
{
    if (!text)
        return false;
    while (IsBlank(*text))
        ++text;
    if (*text == '\0')
        return false;
    // Font files always use a decimal point, whatever the process locale.
    char* end = nullptr;
    const double v = utils::StrToDoubleC(text, &end);
    if (end == text)
        return false;
    while (IsBlank(*end))
        ++end;
    // The bound also keeps the narrowing to float finite; out is written only once every test has
    // passed.
    if (*end != '\0' || !std::isfinite(v) || std::fabs(v) > 1e9)
        return false;
    out = static_cast<float>(v);
    return true;
}

// Four integers separated by blanks.
bool ParseRect(const std::string& text, sRect& out)
{
    int32_t v[4];
    const char* p = text.c_str();
    // Each run of non-blanks is cut out and must be a whole integer by itself, so "0 0 10 18"
    // passes while "0,0 10 18" fails. A fifth value is caught by the end test after the loop.
    for (int i = 0; i < 4; ++i) {
        while (IsBlank(*p))
            ++p;
        const char* start = p;
        while (*p && !IsBlank(*p))
            ++p;
        if (p == start)
            return false;
        if (!ParseInteger(std::string(start, p).c_str(), v[i]))
            return false;
    }
    while (IsBlank(*p))
        ++p;
    if (*p != '\0')
        return false;
    out = sRect(v[0], v[1], v[2], v[3]);
    return true;
}

// The largest texel coordinate a symbol may name (a texture side is far
// smaller); it keeps every size computed from a rectangle within 32 bits.
constexpr int32_t kMaxTexel = 65536;

// A rectangle on a page: coordinates within 0..kMaxTexel, size not negative.
bool IsSaneRect(const sRect& r)
{
    auto in = [](int32_t v) { return v >= 0 && v <= kMaxTexel; };
    // Equal edges pass, so a symbol may have zero width or height.
    return in(r.left) && in(r.top) && in(r.right) && in(r.bottom) && r.right >= r.left && r.bottom >= r.top;
}

// The match is exact: a missing attribute, "TRUE" or " 1" all count as false.
bool IsTrue(const cXmlNode* attrib) { return attrib && (attrib->value == "1" || attrib->value == "true"); }

// --- binary reading -----------------------------------------------------------

// Reads little-endian fields from a byte range, never past its end; the
// first short read marks the reader failed.
class cFontReader {
public:
    // Keeps only the pointer, so the buffer must outlive the reader.
    cFontReader(const unsigned char* data, uint32_t size) : m_data(data), m_size(size) {}

    bool ok() const { return m_ok; }
    uint32_t remaining() const { return m_size - m_pos; }

    // Builds the value byte by byte, whatever the host's byte order: 01 02 00 00 gives 1 + 2 x 256
    // = 513. A failed read gives 0, which is also a valid value, so callers must look at ok().
    uint32_t u32()
    {
        if (!need(4))
            return 0;
        const unsigned char* p = m_data + m_pos;
        m_pos += 4;
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32()
    {
        const uint32_t bits = u32();
        float f;
        // Copies the bit pattern; a cast would convert the number instead.
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    uint8_t u8()
    {
        if (!need(1))
            return 0;
        return m_data[m_pos++];
    }
    bool bytes(std::string& out, uint32_t count)
    {
        if (!need(count))
            return false;
        out.assign(reinterpret_cast<const char*>(m_data + m_pos), count);
        m_pos += count;
        return true;
    }
    // Whether `count` items of `size` bytes each can still be there.
    bool fits(uint32_t count, uint32_t size) const
    {
        // The product needs 64 bits: 0x08000000 items of 32 bytes make 2^32, which would wrap to 0
        // in 32 bits and seem to fit.
        return static_cast<uint64_t>(count) * size <= m_size - m_pos;
    }

private:
    bool need(uint32_t n)
    {
        // m_pos never passes m_size, so the subtraction cannot wrap, whereas m_pos + n could.
        // Failure is sticky: later reads fail even if enough bytes remain for them.
        if (!m_ok || m_size - m_pos < n) {
            m_ok = false;
            return false;
        }
        return true;
    }

    const unsigned char* m_data;
    uint32_t m_size;
    uint32_t m_pos = 0;
    bool m_ok = true;
};

// Counterpart of cFontReader::u32: lowest byte first on any host.
void PutU32(cStream* s, uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    s->write(b, 4);
}
void PutI32(cStream* s, int32_t v) { PutU32(s, static_cast<uint32_t>(v)); }
void PutF32(cStream* s, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    PutU32(s, bits);
}

}  // namespace

// ---------------------------------------------------------------------------
// cFontResource

cFontResource::cFontResource(const std::string& name, const cResourceLoader& loader) : cResource(name, loader) {}

cFontResource::~cFontResource()
{
    // Release the page references newest first, as FinalizeLoading does.
    while (!m_pages.empty())
        m_pages.pop_back();
}

void cFontResource::Register(cResourceManager* manager)
{
    if (!manager)
        return;
    manager->Register("font", &ResCreate<cFontResource>);
    // The binary form as a loose file (a pack entry of type "font" holds
    // the same bytes).
    manager->RegisterExtension("font", "font");
}

void cFontResource::RegisterObject() { Singletone<cResourceManager>::instance()->Add<cFontResource>(this); }

void cFontResource::UnregisterObject() { Singletone<cResourceManager>::instance()->Remove<cFontResource>(this); }

// Space width, scale, upper flag and filter are left alone. The index goes together with the table
// because it points into it.
void cFontResource::Clear()
{
    while (!m_pages.empty())
        m_pages.pop_back();
    m_pageNames.clear();
    m_symbols.clear();
    m_symbolPages.clear();
    m_lineHeight = 0;
}

// Splits a code into page and slot: 0x0416 goes to page 4, slot 0x16. The slots point at the
// values inside m_symbols, which stay put when the table grows but not when an entry is erased, so
// the index must be rebuilt after changes.
void cFontResource::IndexSymbols()
{
    m_symbolPages.clear();
    m_symbolPages.resize(256);
    for (const auto& entry : m_symbols) {
        // Codes outside this range are still found, since GetSymbol sends them to FindSymbol.
        if (entry.first < 0 || entry.first >= 0x10000)
            continue;
        std::unique_ptr<const sSymbolInfo*[]>& page = m_symbolPages[static_cast<size_t>(entry.first >> 8)];
        // The trailing parentheses zero the array, so a slot without a symbol reads as null.
        if (!page)
            page.reset(new const sSymbolInfo*[256]());
        page[entry.first & 0xFF] = &entry.second;
    }
}

// The two faults are treated differently: a bad rectangle fails the whole font, a bad page index
// costs only that symbol. Needs m_pageNames to be complete, since its size is the page count.
bool cFontResource::CheckSymbols(const char* source)
{
    const int32_t pages = static_cast<int32_t>(m_pageNames.size());
    for (auto it = m_symbols.begin(); it != m_symbols.end();) {
        const sSymbolInfo& s = it->second;
        if (!IsSaneRect(s.rect)) {
            LOG_ERROR("font %s: %s: symbol %d has a bad rectangle (%d %d %d %d)", GetName().c_str(),
                      source, it->first, s.rect.left, s.rect.top, s.rect.right, s.rect.bottom);
            return false;
        }
        // A font without pages draws nothing, so only fonts with pages need
        // every symbol on one of them; a symbol on a page that does not exist
        // is dropped and the rest of the font stays usable.
        if (pages > 0 && (s.tex_id < 0 || s.tex_id >= pages)) {
            LOG_ERROR("font %s: %s: symbol %d is on page %d of %d, skipped", GetName().c_str(), source, it->first,
                      s.tex_id, pages);
            // erase gives the next entry, hence no increment on this path. The reference s dies
            // here, so the logging has to come first.
            it = m_symbols.erase(it);
            continue;
        }
        ++it;
    }
    return true;
}

bool cFontResource::Load()
{
    cMemoryStream data;
    if (!m_loader.Load(data)) {
        // The names and symbols already held are still good, so their page references, which
        // Unload may have dropped, are resolved again.
        FinalizeLoading();
        return false;
    }

    cFontReader in(data.data(), static_cast<uint32_t>(data.size()));
    const char* fault = nullptr;

    // Everything is parsed into locals and swapped in only when the whole form has been read, so
    // the members never hold a half-read font.
    std::vector<std::string> names;
    tSymbols symbols;
    const uint32_t pageCount = in.u32();
    // Every name takes at least its 4-byte length.
    if (in.ok() && !in.fits(pageCount, 4))
        fault = "page count beyond the data";
    for (uint32_t i = 0; !fault && i < pageCount; ++i) {
        const uint32_t length = in.u32();
        std::string name;
        // The length is checked against the remaining bytes inside bytes(), before the string is
        // filled.
        if (!in.ok() || !in.bytes(name, length))
            fault = "page name cut short";
        else
            names.push_back(name);
    }
    // From here the reads also run after a fault; their values are then thrown away, and the first
    // fault is the one reported.
    const int32_t lineHeight = in.i32();
    const uint32_t symbolCount = in.u32();
    if (!fault && in.ok() && !in.fits(symbolCount, kSymbolRecordSize))
        fault = "symbol count beyond the data";
    for (uint32_t i = 0; !fault && i < symbolCount; ++i) {
        const int32_t code = in.i32();
        sSymbolInfo s;
        s.rect.left = in.i32();
        s.rect.top = in.i32();
        s.rect.right = in.i32();
        s.rect.bottom = in.i32();
        s.tex_id = in.i32();
        s.left = in.f32();
        s.right = in.f32();
        // A NaN or infinite spacing would spread into every width computed from this symbol.
        if (!std::isfinite(s.left) || !std::isfinite(s.right))
            fault = "symbol spacing is not a number";
        // A code that appears twice keeps its last record.
        symbols[code] = s;
    }
    const int32_t spaceWidth = in.i32();
    const float scale = in.f32();
    const uint8_t upper = in.u8();
    // One test covers all the reads above because the reader stays failed after the first short
    // one.
    if (!fault && !in.ok())
        fault = "data cut short";
    if (!fault && in.remaining() != 0)
        fault = "data after the font";
    if (!fault && !std::isfinite(scale))
        fault = "scale is not a number";

    if (!fault) {
        m_pageNames.swap(names);
        // The old index points into the table that is about to be swapped into a local and
        // destroyed; FinalizeLoading builds the new one.
        m_symbolPages.clear();
        m_symbols.swap(symbols);
        m_lineHeight = lineHeight;
        m_spaceWidth = spaceWidth;
        m_scale = scale;
        m_upper = upper != 0;
        // CheckSymbols logs its own errors, so this fault is not logged again below.
        if (!CheckSymbols("binary form"))
            fault = "bad symbol";
    } else {
        LOG_ERROR("font %s: damaged binary form: %s", GetName().c_str(), fault);
    }
    // Must come before FinalizeLoading, which then finds no names and no symbols and leaves an
    // empty font.
    if (fault)
        Clear();
    FinalizeLoading();
    return fault == nullptr;
}

bool cFontResource::Unload()
{
    // The names stay, so FinalizeLoading can resolve the same pages again later.
    while (!m_pages.empty())
        m_pages.pop_back();
    return true;
}

// The order and width of the fields must match Load step by step, as the form has no tags or
// version. Symbols follow the hash table's order, so equal fonts need not give identical bytes.
bool cFontResource::Save(cStream* stream)
{
    if (!stream)
        return false;
    PutU32(stream, static_cast<uint32_t>(m_pageNames.size()));
    for (const std::string& name : m_pageNames) {
        PutU32(stream, static_cast<uint32_t>(name.size()));
        stream->write(name.data(), static_cast<unsigned long>(name.size()));
    }
    // Writes the stored field, not the result of GetLineHeight, which may come from a symbol.
    PutI32(stream, m_lineHeight);
    PutU32(stream, static_cast<uint32_t>(m_symbols.size()));
    for (const auto& entry : m_symbols) {
        const sSymbolInfo& s = entry.second;
        PutI32(stream, entry.first);
        PutI32(stream, s.rect.left);
        PutI32(stream, s.rect.top);
        PutI32(stream, s.rect.right);
        PutI32(stream, s.rect.bottom);
        PutI32(stream, s.tex_id);
        PutF32(stream, s.left);
        PutF32(stream, s.right);
    }
    PutI32(stream, m_spaceWidth);
    PutF32(stream, m_scale);
    const unsigned char upper = m_upper ? 1 : 0;
    stream->write(&upper, 1);
    return true;
}

bool cFontResource::LoadFromXml(cXmlNode* element)
{
    if (!element)
        return false;
    // A reload reads the element afresh: what an earlier load left goes.
    Clear();
    bool ok = true;
    const char* bad = nullptr;

    // Clear does not reset the space width, scale or upper flag, so each gets its default or its
    // attribute here.
    m_spaceWidth = 3;
    if (const cXmlNode* a = element->find_attrib("space")) {
        if (!ParseInteger(a->value.c_str(), m_spaceWidth))
            bad = "space";
    }
    m_scale = 1.0f;
    if (const cXmlNode* a = element->find_attrib("scale")) {
        if (!bad && !ParseFloat(a->value.c_str(), m_scale))
            bad = "scale";
    }
    m_upper = IsTrue(element->find_attrib("upper"));
    if (bad) {
        LOG_ERROR("font %s: attribute \"%s\" is not a number", GetName().c_str(), bad);
        ok = false;
    }

    if (ok) {
        // Building the parser zeroes the line height, and each symbol then raises it to the
        // tallest one seen.
        cFontParser parser(this);
        parser.parse(element);
        ok = parser.ok();
    }
    if (ok) {
        // Read after the symbols so that an explicit height wins: with a tallest symbol of 18,
        // height="20" leaves 20.
        if (const cXmlNode* a = element->find_attrib("height")) {
            if (!ParseInteger(a->value.c_str(), m_lineHeight)) {
                LOG_ERROR("font %s: attribute \"height\" is not a number", GetName().c_str());
                ok = false;
            }
        }
    }
    // Page indices can only be judged now, since a texture element may follow the symbols that use
    // it.
    if (ok)
        ok = CheckSymbols("XML form");
    if (!ok)
        Clear();
    // Also runs after a failure, so that the index and pages match the emptied tables.
    FinalizeLoading();
    return ok;
}

// Must run after the names and symbols are final: it rebuilds both the index and the page
// references from them, and can be repeated because the old references are dropped first.
void cFontResource::FinalizeLoading()
{
    IndexSymbols();
    while (!m_pages.empty())
        m_pages.pop_back();
    m_pages.reserve(m_pageNames.size());
    for (const std::string& name : m_pageNames) {
        // Each name adds exactly one entry, even a repeated or unresolved one, so a symbol's
        // tex_id indexes m_pages and m_pageNames alike.
        m_pages.emplace_back();
        m_pages.back() = name;
    }
}

int cFontResource::GetLineHeight() const
{
    if (m_symbols.empty())
        return m_lineHeight;
    const sRect& r = m_symbols.begin()->second.rect;
    return r.bottom - r.top;
}

// Slow path of GetSymbol, for codes beyond the index or while no index is built.
const sSymbolInfo* cFontResource::FindSymbol(int code) const
{
    auto it = m_symbols.find(code);
    return it == m_symbols.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// cFontParser

cFontParser::cFontParser(cFontResource* font) : m_font(font), m_parser(new cXmlParser())
{
    // The callbacks are bound to this object, so it must stay at one address while m_parser can
    // call them.
    m_parser->register_parser("texture", MakeCallback(this, &cFontParser::parse_texture));
    m_parser->register_parser("symbol", MakeCallback(this, &cFontParser::parse_symbol));
    if (m_font)
        m_font->m_lineHeight = 0;
}

cFontParser::~cFontParser() { delete m_parser; }

void cFontParser::parse(cXmlNode* element)
{
    if (element && element->first_child())
        m_parser->parse(element->first_child());
}

void cFontParser::parse_texture(cXmlNode* node)
{
    if (!m_font || !node)
        return;
    const cXmlNode* name = node->find_attrib("name");
    // A texture without a name still takes a slot; skipping it would shift the page index of every
    // later texture.
    m_font->m_pageNames.push_back(name ? name->value : std::string());
}

void cFontParser::parse_symbol(cXmlNode* node)
{
    // After the first malformed symbol the rest are ignored, so one element logs one error and the
    // load fails as a whole.
    if (!m_font || !node || !m_ok)
        return;
    const std::string& fontName = m_font->GetName();
    const cXmlNode* charAttr = node->find_attrib("char");
    const cXmlNode* rectAttr = node->find_attrib("rect");
    int32_t code = 0;
    sSymbolInfo s;
    if (!charAttr || !ParseInteger(charAttr->value.c_str(), code)) {
        LOG_ERROR("font %s: symbol without a character code (\"char\")", fontName.c_str());
        m_ok = false;
        return;
    }
    if (!rectAttr || !ParseRect(rectAttr->value, s.rect) || !IsSaneRect(s.rect)) {
        LOG_ERROR("font %s: symbol %d without a rectangle of four texel coordinates (\"rect\")", fontName.c_str(), code);
        m_ok = false;
        return;
    }
    const cXmlNode* left = node->find_attrib("left");
    const cXmlNode* right = node->find_attrib("right");
    const cXmlNode* page = node->find_attrib("tex_id");
    // These three are optional: an absent one keeps the zero from sSymbolInfo, but one that is
    // present must parse.
    if ((left && !ParseFloat(left->value.c_str(), s.left)) || (right && !ParseFloat(right->value.c_str(), s.right)) ||
        (page && !ParseInteger(page->value.c_str(), s.tex_id))) {
        LOG_ERROR("font %s: symbol %d has an attribute that is not a number", fontName.c_str(), code);
        m_ok = false;
        return;
    }
    // A repeated character replaces the earlier symbol. Page indices are not checked here but by
    // CheckSymbols, once all textures are known.
    m_font->m_symbols[code] = s;
    const int32_t height = s.rect.bottom - s.rect.top;
    if (height > m_font->m_lineHeight)
        m_font->m_lineHeight = height;
}

// ---------------------------------------------------------------------------

wchar_t TextUtils::GetFontCharacter(wchar_t c, const cFontResource& font)
{
    // The fallback rule stays in SelectFontCharacter; this only supplies the test of whether the
    // font has a symbol.
    return TextUtils::SelectFontCharacter(c, [&font](wchar_t x) { return font.HasSymbol(static_cast<int>(x)); });
}
