/*
 * Lays out a text in a box or along a spline and draws it with the shared text renderer. Setters
 * that change the layout mark it dirty, and the next Render rebuilds it through UpdateLayout, so
 * several changes cost one layout. The layout result stays in m_parsed, which drawing and the
 * appear animation both read. The component is also the object's collision interface, picked by
 * its bounding box.
 */
#include "text_render.h"

#include "game_object.h"
#include "graphics.h"
#include "graphics_text_path.h"
#include "property.h"
#include "scene_graphics_bridge.h"
#include "string_utils.h"
#include "text_manager.h"

namespace {

cGraphicsText* Renderer() { return Singletone<cGraphicsText>::instance(); }

// The rectangle of a box's width and height, truncated.
sRect BoxRect(const cBoundingBox& box)
{
    return sRect(0, 0, static_cast<int>(box.max.x - box.min.x), static_cast<int>(box.max.y - box.min.y));
}

}  // namespace

cTextRender::cTextRender()
{
    // Without a model the text is laid out on the whole screen.
    if (cGraphics* g = scene_graphics::Device()) {
        const sViewport& vp = g->GetScreenViewport();
        m_box = cBoundingBox(cVector3d(static_cast<float>(vp.x), static_cast<float>(vp.y), vp.minZ),
                             cVector3d(static_cast<float>(vp.x + vp.width), static_cast<float>(vp.y + vp.height),
                                       vp.maxZ));
    } else {
        m_box = cBoundingBox(cVector3d(0.f, 0.f, 0.f), cVector3d(0.f, 0.f, 0.f));
    }
    // The layout rectangle starts at 0, 0, so this matrix moves the text to the box's corner.
    m_offset = cMatrix4x4(m_box.min);
}

cTextRender::~cTextRender()
{
    // The collision controller holds a plain pointer to this component, which would dangle. It is
    // cleared only if no other collision has replaced it.
    if (m_object != nullptr && m_object->geometry().collision().collision_interface() == this)
        m_object->geometry().collision().SetCollision(static_cast<const cCollisionInterface*>(nullptr));
}

void cTextRender::set_object(cGameObject* object)
{
    cObjectRender::set_object(object);
    if (object == nullptr)
        return;
    object->geometry().collision().SetCollision(static_cast<const cCollisionInterface*>(this));
    cObjectProperty& p = object->properties();
    p.RegisterValue("appear_text", m_appearText);
    p.RegisterValue("anim_text", m_animText);
    p.RegisterFunctions<cTextRender, bool>("anim_restart", this, nullptr, &cTextRender::OnRestartAnimation);
    p.RegisterFunctions<cTextRender, bool>("short_text", this, nullptr, &cTextRender::OnSetShortText);
}

bool cTextRender::is_animation_playing() const
{
    return m_animText && m_appearText && m_appearCounter < static_cast<int>(m_parsed.m_vb.size());
}

void cTextRender::MarkDirty()
{
    // Nothing can be laid out without a font. A text set earlier is not lost, since OnSetFontID
    // marks the layout itself once there is a text.
    if (m_fontId >= 0)
        m_dirty = true;
}

// The first letter is horizontal and the second vertical: "rt" gives ALIGN_RIGHT with ALIGN_TOP.
// Any other first letter means left, and any other second letter adds no flag.
int cTextRender::ParseAlignment(const std::string& letters)
{
    int code = ALIGN_LEFT;
    if (!letters.empty()) {
        if (letters[0] == 'c')
            code = ALIGN_CENTER;
        else if (letters[0] == 'r')
            code = ALIGN_RIGHT;
    }
    if (letters.size() >= 2) {
        if (letters[1] == 'c')
            code |= ALIGN_VCENTER;
        else if (letters[1] == 't')
            code |= ALIGN_TOP;
    }
    return code;
}

// --- Setters ------------------------------------------------------------------------------

void cTextRender::OnSetText(const std::wstring& text)
{
    m_text = text;
    MarkDirty();
}

void cTextRender::OnSetTextID(const std::string& key)
{
    m_text = Singletone<cTextManager>::instance()->get_text(key);
    m_textId = key;
    MarkDirty();
}

void cTextRender::OnSetFontID(const int& id)
{
    cGraphicsText* renderer = Renderer();
    // An id without a font falls back to 0, which also makes m_fontId non-negative and so allows
    // layout.
    m_fontId = renderer->GetFonts().count(id) != 0 ? id : 0;
    m_parsed.m_font = renderer->font(m_fontId);
    if (!m_text.empty())
        MarkDirty();
}

void cTextRender::OnSetAligment(const std::string& letters)
{
    m_alignment = ParseAlignment(letters);
    MarkDirty();
}

void cTextRender::OnSetShortText(const bool& on)
{
    if (m_shortText == on)
        return;
    m_shortText = on;
    MarkDirty();
}

void cTextRender::OnSetReplaceMissingCharacters(const bool& on) { m_replaceMissing = on; }

void cTextRender::OnSetRotateLetters(const bool& on)
{
    // The option has the opposite sense, so switching rotation on clears it.
    if (on)
        m_options &= ~OPTION_UPRIGHT_LETTERS;
    else
        m_options |= OPTION_UPRIGHT_LETTERS;
}

void cTextRender::OnSetSpline(const std::string& numbers)
{
    std::vector<std::string> tokens;
    utils::split(numbers, " ", tokens);
    m_spline.clear();
    // Takes whole triples and drops a rest: "10 20 0 30 40" gives one point. With the box's corner
    // at (4, 5) it is stored as (6, 15, 0), because m_offset adds the corner again when drawing.
    for (std::size_t i = 0; i + 2 < tokens.size(); i += 3) {
        float x = 0.f, y = 0.f, z = 0.f;
        property_text::FromText(tokens[i], x);
        property_text::FromText(tokens[i + 1], y);
        property_text::FromText(tokens[i + 2], z);
        m_spline.emplace_back(x - m_box.min.x, y - m_box.min.y, z);
    }
}

void cTextRender::OnRestartAnimation(const bool&) { RestartAppear(); }

void cTextRender::RestartAppear()
{
    m_appearCounter = 0;
    m_appearTimer = 0.05f;
    if (m_appearText)
        Update(0.f);
}

void cTextRender::SetOverflowHide(bool hide)
{
    if (hide)
        m_options |= OPTION_HIDE_OVERFLOW;
    else
        m_options &= ~OPTION_HIDE_OVERFLOW;
}

// --- Model, language ---------------------------------------------------------------------

void cTextRender::SetModel(const std::string& name)
{
    // The model only provides the bounding box used for layout; Render does not draw it.
    m_model.Load(name, false);
    const cModel* record = m_model.model();
    if (record == nullptr)
        return;
    m_box = record->bbox;
    m_parsed.m_bbox = m_box;
    if (m_object != nullptr) {
        m_object->geometry().SetLocalBBox(m_box);
        m_object->geometry().MarkBBoxChanged();
    }
    m_offset = cMatrix4x4(m_box.min);
    // The rectangle the text is laid out in changed with the box.
    if (!m_text.empty())
        MarkDirty();
}

void cTextRender::ResetLocalization()
{
    cObjectRender::ResetLocalization();
    // A text set by key is fetched again in the new language; one set directly has no key and is
    // just laid out anew.
    if (!m_textId.empty())
        OnSetTextID(m_textId);
    else
        MarkDirty();
    if (m_fontId >= 0) {
        // Fonts may be exchanged with the language.
        m_parsed.m_font = Renderer()->font(m_fontId);
        MarkDirty();
    }
}

// --- Layout and drawing --------------------------------------------------------------------

void cTextRender::UpdateLayout()
{
    if (m_fontId < 0 || !m_dirty)
        return;
    // Cleared before the work, so that a setter called from the overflow callback can mark the
    // layout dirty again.
    m_dirty = false;
    cGraphicsText* renderer = Renderer();
    const sRect rect = BoxRect(m_box);
    m_parsed.m_flags = static_cast<unsigned long>(m_alignment) | (m_replaceMissing ? 0xC0ul : 0ul) |
                       static_cast<unsigned long>(m_options);
    const unsigned long flags = m_shortText ? TEXT_ONE_LINE_ELLIPSIS : 0ul;
    // An empty text lays nothing out; the rest of an earlier text must not
    // be handed on again.
    m_parsed.m_overflow.clear();
    if (m_spline.empty())
        renderer->ParseText(&rect, &m_parsed, m_text.c_str(), flags);
    else
        cGraphicsTextPath::ParseText(*renderer, m_spline, &m_parsed, m_text.c_str(), flags);

    if (m_object != nullptr) {
        // The box is extended by half the text's corner to both sides: a corner of (200, 40) adds
        // the points (-100, -20) and (100, 20). Picking uses this box.
        cBoundingBox box = m_box;
        const cVector3d& corner = m_parsed.m_bbox.max;
        box.Update(corner * -0.5f);
        box.Update(corner * 0.5f);
        m_object->geometry().SetLocalBBox(box);
        m_object->geometry().MarkBBoxChanged();
    }
    if (m_onOverflow) {
        // The callback gets a copy, since a new layout started from it would change m_overflow
        // while it is being read.
        const std::wstring rest = m_parsed.m_overflow;
        m_onOverflow(rest);
    }
    if (!m_animText) {
        m_appearCounter = 0;
        m_appearTimer = 0.05f;
    }
    if (m_appearText)
        Update(0.f);
}

void cTextRender::Render()
{
    cGraphics* g = scene_graphics::Device();
    if (g == nullptr || m_object == nullptr || m_fontId < 0)
        return;
    // Has to come before the size test, which would otherwise look at the previous text.
    UpdateLayout();
    if (m_parsed.m_vb.size() == 0)
        return;
    cGraphicsText* renderer = Renderer();
    // The renderer is shared, so its rectangle is put back after the draw.
    const sRect saved = renderer->GetRect();
    const unsigned long flags = m_parsed.m_flags;
    // The offset is applied first, in the object's own space, and the world matrix after it.
    g->SetWorldMatrix(m_offset * m_object->geometry().GetWorldMatrix());
    renderer->SetRect(BoxRect(m_box));
    // Along a spline the layout placed every letter already.
    if (!m_spline.empty())
        m_parsed.m_flags &= ~0xFul;
    renderer->RenderText(&m_parsed, m_object->geometry().GetWorldColor());
    // The flags were changed for this draw only; m_parsed is kept for later frames.
    m_parsed.m_flags = flags;
    renderer->SetRect(saved);
}

void cTextRender::Update(float dt)
{
    // With the animation off only calls with a dt of 0 go on, as made by UpdateLayout.
    if (!m_animText && dt != 0.f)
        return;
    if (!m_appearText)
        return;
    const int count = static_cast<int>(m_parsed.m_vb.size());
    if (m_appearCounter >= count)
        return;
    m_appearTimer -= dt;
    // One call advances by at most one step of 2, however large dt is. With a dt of 0.02 the timer
    // runs 0.03, 0.01, -0.01, so the third call steps. A count of 5 is finished after three steps,
    // at 6.
    if (m_appearTimer < 0.f) {
        m_appearCounter += 2;
        m_appearTimer = 0.05f;
    }
    if (m_appearCounter >= count)
        m_appearText = false;
}

// --- Picking ------------------------------------------------------------------------------

bool cTextRender::IsRayIntersect(const cRay& ray) const
{
    // The ray is compared with the local box without any transform, so it has to be in the
    // object's local space.
    return m_object != nullptr && m_object->geometry().GetLocalBBox().IsIntersect(ray);
}

bool cTextRender::GetIntersection(const cRay& ray, cVector3d& point) const
{
    float t = 0.f;
    // On a miss the point is left as it was.
    if (m_object == nullptr || !m_object->geometry().GetLocalBBox().IsIntersect(ray, t))
        return false;
    // t is a parameter of the ray's own direction, so the offset of the hit
    // from the origin is that direction times t.
    point = ray.direction * t;
    return true;
}
