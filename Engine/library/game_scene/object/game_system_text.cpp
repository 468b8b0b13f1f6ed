/*
 * Draws a text as one textured quad whose image comes from the platform or from a TrueType font,
 * or leaves it to the cTextRender component in bitmap mode. Setters that change the words or the
 * font drop the texture, and GenerateTexture makes it again when PostLoad or Render next calls
 * SystemTextsManager::TextUpdate. The manager also tracks which texts are still being drawn and
 * frees the textures of those that are not. Its registry holds raw pointers, so a text has to take
 * itself out when it is destroyed.
 */
#include "game_system_text.h"

#include <cstring>
#include <vector>

#include "converter.h"
#include "file.h"
#include "graphics.h"
#include "graphics_material.h"
#include "index_buffer.h"
#include "log.h"
#include "platform.h"
#include "property.h"
#include "scene_graphics_bridge.h"
#include "string_utils.h"
#include "text_manager.h"
#include "texture.h"

namespace {

const char* const kSystemTextSource = "Engine/library/game_scene/source/impl/cGameSystemText";

// Position and one texture coordinate pair.
constexpr uint32_t kQuadFvf = FVF_XYZ | FVF_TEX1;

// The box of a text without a model.
const cBoundingBox kDefaultBox(cVector3d(-225.f, -125.f, 0.f), cVector3d(225.f, 125.f, 0.f));

bool IsCJKLanguage(const std::string& language)
{
    // Exact codes: a longer or upper-case form such as "JA" does not count.
    return language == "ja" || language == "ko" || language == "zh" || language == "zhcn" || language == "zhou";
}

}  // namespace

const char cGameSystemText::sm_typeKey[] = "system_text";

void cGameSystemText::Register()
{
    cResourceManager* resources = Singletone<cResourceManager>::instance();
    resources->Register("ttf_resource", ResCreate<cTTFFontResource>);
    resources->RegisterExtension("ttf", "ttf_resource");
    resources->RegisterExtension("ttc", "ttf_resource");
    // The registry exists before any loader thread can report a text.
    Singletone<SystemTextsManager>::instance();
}

// Chooses the drawing method from the font type and the language. "generate_ttf" gives
// MODE_TRUETYPE for "ja" but MODE_BITMAP for "en", while "ttf" gives MODE_TRUETYPE for both. The
// order of the tests does not matter, as each type is matched whole.
cGameSystemText::enMode cGameSystemText::ModeFor(const std::string& fontType, const std::string& language)
{
    const bool cjk = IsCJKLanguage(language);
    if (fontType == "generate_device")
        return cjk ? MODE_PLATFORM : MODE_BITMAP;
    if (fontType == "generate_ttf")
        return cjk ? MODE_TRUETYPE : MODE_BITMAP;
    if (fontType == "device")
        return MODE_PLATFORM;
    if (fontType == "ttf")
        return MODE_TRUETYPE;
    // "ttf_device" and any other value.
    return cjk ? MODE_PLATFORM : MODE_TRUETYPE;
}

cGameSystemText::cGameSystemText(const std::string& name, cGameObject* parent)
    : cGameObject(name, parent), m_font("arial", 18)
{
    SetRender(&m_render);
    m_render.set_object(this);

    cObjectProperty& p = properties();
    p.RegisterFunctions<cGameSystemText, std::string>("font_name", this, nullptr, &cGameSystemText::OnSetFontName);
    p.RegisterFunctions<cGameSystemText, std::string>("text_id", this, nullptr, &cGameSystemText::OnSetTextID);
    p.RegisterFunctions<cGameSystemText, std::wstring>("text", this, nullptr, &cGameSystemText::OnSetText);
    p.RegisterFunctions<cGameSystemText, int>("font_size", this, nullptr, &cGameSystemText::OnSetFontSize);
    p.RegisterFunctions<cGameSystemText, std::string>("alignment", this, nullptr, &cGameSystemText::OnSetAlignment);
    p.RegisterFunctions<cGameSystemText, bool>("short_text", this, nullptr, &cGameSystemText::OnSetShortText);
    p.RegisterFunctions<cGameSystemText, std::string>("font_type", this, nullptr, &cGameSystemText::OnSetFontType);
    p.RegisterFunctions<cGameSystemText, int>("line_spacing", this, nullptr, &cGameSystemText::OnSetLineSpacing);
    p.RegisterFunctions<cGameSystemText, std::string>("system_text_color", this, nullptr,
                                                      &cGameSystemText::OnSetSystemTextColor);
    p.RegisterFunctions<cGameSystemText, std::wstring>("custom_symbols", this, nullptr,
                                                       &cGameSystemText::OnSetCustomSymbols);
    // These two go straight to the component and touch neither m_font nor the texture.
    p.RegisterFunctions<cTextRender, int>("font_id", &m_render, nullptr, &cTextRender::OnSetFontID);
    p.RegisterFunctions<cTextRender, bool>("replaceMissingCharacters", &m_render, nullptr,
                                           &cTextRender::OnSetReplaceMissingCharacters);
}

cGameSystemText::~cGameSystemText()
{
    DropTexture();
    // The registry is reached through its raw pointer behind the ready flag, so a text that
    // outlives it leaves it alone. Without the removal the registry would keep a dangling key and
    // call DropTexture on it later.
    if (Singletone<SystemTextsManager>::m_bReady)
        Singletone<SystemTextsManager>::sm_pInstance->TextRemoved(this);
    // The component goes before the base part: nothing may reach it later.
    SetRender(nullptr);
}

const char* cGameSystemText::GetType() const { return sm_typeKey; }

// --- Properties ---------------------------------------------------------------------------

void cGameSystemText::DropTexture()
{
    // The sampler holds the same raw pointer, so both are cleared together; otherwise the material
    // would keep pointing at a deleted texture. Repeated calls do no harm, since deleting null
    // does nothing.
    delete m_texture;
    m_texture = nullptr;
    if (m_material && !m_material->m_samplers.empty())
        m_material->m_samplers[0].m_texture = nullptr;
    // A new attempt is allowed again: GenerateTexture does not retry while this flag is set.
    m_failed = false;
}

void cGameSystemText::OnSetFontName(const std::string& name)
{
    // The face of the old name goes back first.
    m_font.Reset();
    m_font.SetName(name);
    DropTexture();
}

void cGameSystemText::OnSetTextID(const std::string& key)
{
    // The words are looked up here, once; m_text keeps them until the property is set again.
    m_text = Singletone<cTextManager>::instance()->get_text(key);
    m_render.OnSetTextID(key);
    DropTexture();
}

void cGameSystemText::OnSetText(const std::wstring& text)
{
    // Setting the same words again, even every frame, keeps the finished texture.
    if (text != m_text) {
        m_text = text;
        DropTexture();
    }
    m_render.OnSetText(text);
}

void cGameSystemText::OnSetFontSize(const int& size)
{
    m_font.Reset();
    m_font.SetSize(size);
    DropTexture();
}

void cGameSystemText::OnSetAlignment(const std::string& letters)
{
    // Parsed by the component's own function, so the letters mean the same in texture and bitmap
    // modes.
    m_flags = cTextRender::ParseAlignment(letters);
    m_render.OnSetAligment(letters);
}

void cGameSystemText::OnSetShortText(const bool& on) { m_font.SetShortText(on); }

void cGameSystemText::OnSetFontType(const std::string& type)
{
    // The language is read at this moment, so the mode follows the localization in force when the
    // property is set.
    switch (ModeFor(type, GetCurrentLocalization())) {
    case MODE_BITMAP:
        m_bitmap = true;
        SetRender(&m_render);
        m_render.set_object(this);
        return;
    case MODE_PLATFORM:
        m_trueType = false;
        break;
    case MODE_TRUETYPE:
        m_trueType = true;
        break;
    }
    // Reached by the two texture modes only; the bitmap case has returned. An image made by the
    // other method must not stay.
    DropTexture();
    properties().SetFlag(cObjectProperty::FLAG_RENDER_SELF, true);
}

void cGameSystemText::OnSetLineSpacing(const int& spacing) { m_font.SetLineSpacing(spacing); }

void cGameSystemText::OnSetSystemTextColor(const std::string& color)
{
    property_text::FromText(color, m_textColor);
    m_font.SetColor(m_textColor);
    // Tells PostLoad to keep this colour instead of taking the object's world colour.
    m_colorSet = true;
}

void cGameSystemText::OnSetCustomSymbols(const std::wstring& pairs)
{
    std::vector<std::wstring> tokens;
    utils::split(pairs, L",", tokens);
    std::map<wchar_t, std::string> symbols;
    // Tokens go in pairs of symbol and texture name: "a,star,b,coin" maps a to star and b to coin.
    // With "a,star,b" the last token has no partner and is left out. Only the first character of a
    // symbol token counts, and a repeated symbol keeps its last texture.
    for (std::size_t i = 0; i + 1 < tokens.size(); i += 2) {
        std::string texture;
        converter::convert(tokens[i + 1], texture);
        symbols[tokens[i][0]] = texture;
    }
    m_font.SetCustomSymbols(symbols);
}

// --- The texture ----------------------------------------------------------------------------

void cGameSystemText::Initialize()
{
    // Each vertex is three position floats and two texture coordinates, so four of them take the
    // 20 floats that GenerateTexture writes. The buffer is dynamic because it is refilled with
    // every new image.
    m_vb.set_fvf(kQuadFvf, nullptr, 0);
    m_vb.set_dynamic(true);
    m_vb.resize(4);
    m_material = std::make_shared<GraphicsMaterial>(static_cast<cTextureResource*>(nullptr));
    m_material->SetBlendState(BLEND_ALPHA);
    m_initialised = true;
}

void cGameSystemText::GenerateTexture()
{
    // Runs for every drawn frame through TextUpdate, so it must cost nothing once there is a
    // texture or a recorded failure.
    if (m_texture != nullptr || m_failed || m_bitmap)
        return;
    const bool withModel = m_render.model() != nullptr && m_render.model()->model() != nullptr;
    // The default box is 450 by 250 units. The sizes below are cut to whole numbers, so a width of
    // 100.7 counts as 100.
    const cBoundingBox box = withModel ? geometry().GetLocalBBox() : kDefaultBox;
    const int boxWidth = static_cast<int>(box.max.x - box.min.x);
    const int boxHeight = static_cast<int>(box.max.y - box.min.y);

    cMemoryStream image;
    int textWidth = 0;
    int textHeight = 0;
    float uMax = 1.f;
    float vMax = 1.f;
    cTexture* texture = nullptr;
    if (!m_trueType) {
        const int horizontal = m_flags & cTextRender::ALIGN_HORIZONTAL_MASK;
        // The platform call gets 0 for left, 1 for centre and 2 for right; any other horizontal
        // flag counts as left.
        const int alignment = horizontal == cTextRender::ALIGN_CENTER ? 1
                              : horizontal == cTextRender::ALIGN_RIGHT ? 2
                                                                       : 0;
        // "short_text" (the font's switch) cuts the platform's line too.
        const bool isShort = (m_flags & 0x10) != 0 || m_font.IsShortText();
        GetFontImage(image, m_text, m_font.GetName(), m_font.GetSize(), alignment, isShort, boxWidth, boxHeight);
        if (image.size() > 0) {
            // Rewound so that the texture reads the image from its first byte.
            image.seek(0, SEEK_OFFSET_BEGIN);
            texture = new cTexture(image);
            // An id of 0 means there is no usable texture behind the object. It is deleted so that
            // a null pointer is the one sign of failure tested below.
            if (texture->GetTextureId() == 0) {
                delete texture;
                texture = nullptr;
            } else {
                textWidth = texture->GetUsedWidth();
                textHeight = texture->GetUsedHeight();
            }
        }
    } else {
        // The width goes in as the box width. The height starts at 0 and has to be filled in by
        // the call, or vMax would come out as 0.
        textWidth = boxWidth;
        texture = m_font.GetFontImage(image, m_text, m_flags, textWidth, textHeight);
        if (texture != nullptr && texture->GetTextureId() == 0) {
            delete texture;
            texture = nullptr;
        }
        if (texture != nullptr) {
            // The text may fill only part of its texture: 300 pixels in a texture 512 wide give a
            // uMax of about 0.586, so the quad leaves out the unused rest.
            uMax = static_cast<float>(textWidth) / static_cast<float>(texture->GetWidth());
            vMax = static_cast<float>(textHeight) / static_cast<float>(texture->GetHeight());
        }
    }
    if (texture == nullptr) {
        // Remembered so that the attempt and its log line are not repeated every frame;
        // DropTexture clears it.
        m_failed = true;
        Singletone<MessageManager>::instance()->WriteLine(MessageManager::Message, kSystemTextSource, __LINE__,
                                                          "system text texture is null");
        return;
    }
    m_texture = texture;
    // Put off until the first image, so a text that gets none makes no vertex buffer or material.
    if (!m_initialised)
        Initialize();
    // The texture belongs to this object and is no loaded resource, so the sampler's resource
    // handle is emptied and the raw pointer used.
    m_material->m_samplers[0].m_textureRes = res_ptr<cTextureResource>();
    m_material->m_samplers[0].m_texture = m_texture;

    // Placed in the box: the left edge moves for centre and right alignment
    // when the text is narrower than the box; the top moves down for either
    // vertical alignment when it is lower.
    float left = box.min.x;
    const int horizontal = m_flags & cTextRender::ALIGN_HORIZONTAL_MASK;
    // In the default box, a text 200 wide starts at -225 + 125 = -100 when centred and at -225 +
    // 250 = 25 when aligned right. A wider text keeps the left edge and runs out on the right.
    if (textWidth <= boxWidth) {
        if (horizontal == cTextRender::ALIGN_CENTER)
            left += static_cast<float>(boxWidth - textWidth) / 2.f;
        else if (horizontal == cTextRender::ALIGN_RIGHT)
            left += static_cast<float>(boxWidth - textWidth);
    }
    float top = box.max.y;
    // In the default box, a text 100 high has its top at 125 - 75 = 50. A higher one starts at the
    // box's top edge.
    if (textHeight <= boxHeight && (m_flags & cTextRender::ALIGN_VERTICAL_MASK) != 0)
        top -= static_cast<float>(boxHeight - textHeight) / 2.f;
    const float w = static_cast<float>(textWidth);
    const float h = static_cast<float>(textHeight);
    // The corner order must suit the shared quad index buffer that Render selects. Texture row 0
    // is the top of the text, so v grows downwards while y grows upwards.
    const float quad[20] = {left,     top - h, 0.f, 0.f,  vMax,  // bottom left
                            left,     top,     0.f, 0.f,  0.f,   // top left
                            left + w, top,     0.f, uMax, 0.f,   // top right
                            left + w, top - h, 0.f, uMax, vMax}; // bottom right
    std::memcpy(m_quad, quad, sizeof(quad));
    m_vb.replace(m_quad, 4);
}

void cGameSystemText::PostLoad()
{
    if (m_bitmap) {
        // Render puts this colour back every frame in bitmap mode.
        m_snapshot = geometry().GetWorldColor();
        m_font.SetColor(m_snapshot);
        return;
    }
    // Without "system_text_color" the text takes the world colour it has at load. From then on
    // only the alpha of the world colour is followed, as Render tints with m_textColor.
    if (!m_colorSet) {
        m_snapshot = geometry().GetWorldColor();
        m_textColor = m_snapshot;
        m_colorSet = true;
    }
    m_font.SetColor(m_textColor);
    Singletone<SystemTextsManager>::instance()->TextUpdate(this);
    // Made on a loader thread: the texture is complete before the form is
    // handed over to the game thread.
    cGraphics* g = scene_graphics::Device();
    if (g != nullptr && !g->IsRenderThread())
        FinishLoadingWork();
}

void cGameSystemText::Render()
{
    if (m_bitmap) {
        // Red, green and blue are forced back to the colour taken at load while the local alpha
        // stays, so the text can still fade. The colour has to be updated before the base class
        // draws with it.
        sColor local = geometry().GetLocalColor();
        local.r = m_snapshot.r;
        local.g = m_snapshot.g;
        local.b = m_snapshot.b;
        geometry().SetLocalColor(local);
        bool force = true;
        geometry().update_color(force);
        cGameObject::Render();
        return;
    }
    // Must come before the null test: it makes a dropped texture again and marks this text as
    // drawn.
    Singletone<SystemTextsManager>::instance()->TextUpdate(this);
    cGraphics* g = scene_graphics::Device();
    if (m_texture == nullptr || g == nullptr || !m_material)
        return;
    g->SetWorldMatrix(geometry().GetWorldMatrix());
    const bool depthWrite = g->IsZWriteEnabled();
    // The quad's transparent pixels would otherwise write depth too and hide what is drawn behind
    // them later. The earlier setting is restored at the end.
    g->EnableZWrite(false);
    m_vb.select();
    if (cIndexBuffer* quads = g->GetQuadIndexBuffer())
        quads->select();
    const sColor saved = g->m_constColor;
    // TrueType pixels carry the text's colour; the platform draws white,
    // which the text's colour tints.
    const sColor tint = m_trueType ? sColor(1.f, 1.f, 1.f) : m_textColor;
    // The alpha is read every frame, so fading the object or its parents needs no new image.
    g->m_constColor = sColor(tint.r, tint.g, tint.b, geometry().GetWorldColor().a);
    m_material->Begin();
    // Four vertices, joined into two triangles.
    g->DrawIndexed(0, 4, 0, 2);
    m_material->End();
    g->m_constColor = saved;
    g->EnableZWrite(depthWrite);
}

// ---------------------------------------------------------------------------
// SystemTextsManager
// ---------------------------------------------------------------------------

SystemTextsManager::~SystemTextsManager() { SetRegenerateAll(); }

// Finds idle texts without a frame counter: a text that arrives with its flag already set starts a
// new round. Say A and B are drawn, then only A. A's second call clears both flags and sets A's
// again; its third finds B's still clear, so B loses its texture and its entry.
void SystemTextsManager::TextUpdate(cGameSystemText* text)
{
    if (text == nullptr)
        return;
    // Done before the lock is taken, so a slow image on one thread does not hold up texts on
    // another.
    text->GenerateTexture();
    cCriticalSectionLock lock(m_lock);
    auto it = m_used.find(text);
    if (it != m_used.end() && it->second) {
        CheckUnusedObjects();
        // Looked up again because the check erases entries. This text's own entry survives, as its
        // flag was set.
        it = m_used.find(text);
    }
    if (it == m_used.end())
        m_used[text] = true;
    else
        it->second = true;
}

void SystemTextsManager::CheckUnusedObjects()
{
    // TextUpdate already holds m_lock here and TextRemoved takes it once more, so the lock must
    // let the same thread enter repeatedly.
    cCriticalSectionLock lock(m_lock);
    // Collected first, because TextRemoved erases from the map and would break the loop over it.
    // The texts themselves live on, and one that is drawn again gets a new image and a new entry.
    std::vector<cGameSystemText*> unused;
    for (auto& entry : m_used) {
        if (!entry.second)
            unused.push_back(entry.first);
        else
            entry.second = false;
    }
    for (cGameSystemText* text : unused) {
        text->DropTexture();
        TextRemoved(text);
    }
}

void SystemTextsManager::TextRemoved(cGameSystemText* text)
{
    cCriticalSectionLock lock(m_lock);
    m_used.erase(text);
}

void SystemTextsManager::SetRegenerateAll()
{
    // The texts are not told to redraw: each finds its texture missing at its next TextUpdate,
    // makes it again and registers anew.
    cCriticalSectionLock lock(m_lock);
    for (auto& entry : m_used)
        entry.first->DropTexture();
    m_used.clear();
}

bool SystemTextsManager::IsRegistered(const cGameSystemText* text) const
{
    cCriticalSectionLock lock(m_lock);
    // The map's keys are non-const pointers; the cast serves the lookup only and the text is not
    // changed.
    return m_used.count(const_cast<cGameSystemText*>(text)) != 0;
}

std::size_t SystemTextsManager::GetCount() const
{
    cCriticalSectionLock lock(m_lock);
    return m_used.size();
}
