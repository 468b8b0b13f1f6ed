#pragma once
// cGameSystemText, the scene object type "system_text": a text the bitmap
// fonts cannot show, rendered whole into one texture and drawn as one quad.
// The texture comes from the platform (GetFontImage: a system font found by
// name draws the text into a PNG) or from a TrueType font of the packs
// (TTFFont, "ttf_resource"); a third mode draws through the bitmap-font text
// render that every system text carries.  "font_type" chooses, together
// with whether the language is Chinese, Japanese or Korean ("ja", "ko",
// "zh", "zhcn", "zhou"):
//
//     font_type          other languages   CJK languages
//     generate_device    bitmap            platform
//     generate_ttf       bitmap            TrueType
//     device             platform          platform
//     ttf_device         TrueType          platform
//     ttf                TrueType          TrueType
//     anything else      TrueType          platform
//     (none)             platform          platform
//
//     <system_text name="title" model="menu.title_box" font_type="ttf" font_name="DejaVuSans"
//                  font_size="24" alignment="cc" text_id="menu_title" system_text_color="ffffcc00"/>
//
// Textures are made lazily (at PostLoad or the first draw), shared nowhere,
// and given back by SystemTextsManager when a text was not drawn for a whole
// cycle, or all at once after the graphics context was lost; a text makes
// its texture again when it is next drawn.  A change of text, text id, font
// name, size or type makes a new texture; alignment, short text, line
// spacing, colour and custom symbols act at the next making.  A making that
// fails ("system text texture is null") is not tried again until such a
// change.  PostLoad may run on a form-loading thread: the texture is then
// made on that thread's loading context and finished before it returns.
#include <map>
#include <string>

#include "game_object.h"
#include "singleton.h"
#include "text_render.h"
#include "thread.h"
#include "ttf_font.h"
#include "vertex_buffer.h"

class GraphicsMaterial;
class cTexture;

class cGameSystemText : public cGameObject {
public:
    static const char sm_typeKey[];  // "system_text"

    // Modes "font_type" chooses.
    enum enMode { MODE_BITMAP, MODE_PLATFORM, MODE_TRUETYPE };

    cGameSystemText(const std::string& name, cGameObject* parent);

    // The resource type "ttf_resource" with the extensions "ttf" and "ttc".
    static void Register();
    // The mode a "font_type" value gives for a language.
    static enMode ModeFor(const std::string& fontType, const std::string& language);

    // Takes the colour and makes the texture (not in the bitmap mode).
    void PostLoad() override;
    const char* GetType() const override;
    void Render() override;

    // Makes the texture when there is none (and the last making did not fail).
    void GenerateTexture();
    // The quad's buffer and material.
    void Initialize();
    // Deletes the texture; the next draw makes a new one.
    void DropTexture();

    // --- Property setters -----------------------------------------------------------------
    void OnSetFontName(const std::string& name);
    void OnSetTextID(const std::string& key);
    void OnSetText(const std::wstring& text);
    void OnSetFontSize(const int& size);
    void OnSetAlignment(const std::string& letters);
    void OnSetShortText(const bool& on);
    void OnSetFontType(const std::string& type);
    void OnSetLineSpacing(const int& spacing);
    void OnSetSystemTextColor(const std::string& color);
    void OnSetCustomSymbols(const std::wstring& pairs);

    const std::wstring& GetText() const { return m_text; }
    cTexture* GetTexture() const { return m_texture; }
    bool IsTrueTypeMode() const { return m_trueType; }
    bool IsBitmapMode() const { return m_bitmap; }
    bool IsGenerationFailed() const { return m_failed; }
    const sColor& GetTextColor() const { return m_textColor; }
    TTFFont& GetFont() { return m_font; }
    cTextRender& GetTextRender() { return m_render; }
    // The quad: four vertices of x, y, z, u, v in the order bottom-left,
    // top-left, top-right, bottom-right.
    const float* GetQuad() const { return m_quad; }

protected:
    ~cGameSystemText() override;

private:
    bool m_initialised = false;
    bool m_failed = false;
    cTextRender m_render;
    std::shared_ptr<GraphicsMaterial> m_material;
    std::wstring m_text;
    int m_flags = 0;
    TTFFont m_font;
    cTexture* m_texture = nullptr;
    sColor m_snapshot{1.f, 1.f, 1.f, 1.f};
    sColor m_textColor{1.f, 1.f, 1.f, 1.f};
    bool m_trueType = false;
    bool m_bitmap = false;
    bool m_colorSet = false;
    cVertexBuffer m_vb;
    float m_quad[20] = {};
};

// The registry of the system texts drawn lately.  Every drawn text reports
// itself once a frame (TextUpdate); the first text reported a second time
// starts a new cycle, and the texts not reported during the cycle before
// lose their textures.
class SystemTextsManager : public Singletone<SystemTextsManager> {
public:
    ~SystemTextsManager() override;

    // Makes the text's texture when needed, then marks it used (a text
    // already marked starts a new cycle first).
    void TextUpdate(cGameSystemText* text);
    // Unused texts lose their textures and leave; the others are unmarked.
    void CheckUnusedObjects();
    void TextRemoved(cGameSystemText* text);
    // Every registered text loses its texture; the registry empties.
    void SetRegenerateAll();

    bool IsRegistered(const cGameSystemText* text) const;
    std::size_t GetCount() const;

private:
    friend class Singletone<SystemTextsManager>;
    SystemTextsManager() = default;

    std::map<cGameSystemText*, bool> m_used;
    mutable cCriticalSection m_lock;
};
