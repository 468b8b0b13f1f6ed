/*
 * Turns pointer input over scene objects into hover, press and click states, and shows these by
 * texture offsets, named animations or text fonts and colours. BaseButton::DoProcessInput tracks
 * the pointer, fires the actions and calls the virtual ProcessClick on a completed click, while
 * each concrete button draws the state in its own UpdateState. An action may destroy the button,
 * so the input code stops as soon as that happens. A button can have several variants; one is
 * picked when it is first visible, and its showing and clicks are then reported through the scene
 * services.
 */
#include "game_button.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "converter.h"
#include "graphics_text.h"
#include "input.h"
#include "platform.h"
#include "scene_host.h"
#include "text_manager.h"

const char cGameButton::sm_typeKey[] = "button";
const char APIButton::sm_typeKey[] = "api_button";
const char cGameAnimatedButton::sm_typeKey[] = "anim_button";
const char cGameButtonText::sm_typeKey[] = "button_text";

namespace {

// A number as C reads it with the automatic base (decimal, "0x" hexadecimal,
// a leading 0 octal), up to the first character that is not a digit; 0
// when there is none.
long ReadAutoBase(const std::string& text) { return std::strtol(text.c_str(), nullptr, 0); }

// The answer of the rating prompt for a button that may be gone by then.
class cRateAnswer : public cDelegate<int> {
public:
    // Only a weak reference is kept, so a prompt that stays open does not prolong the life of the
    // shared cell.
    explicit cRateAnswer(const std::shared_ptr<APIButton*>& button) : m_button(button) { }
    std::uintptr_t GetArg1() const override { return reinterpret_cast<std::uintptr_t>(this); }
    std::uintptr_t GetArg2() const override { return 0; }
    void Call(int result) override
    {
        // The lock fails once the cell is gone, and the cell holds null once the button's
        // destructor has run; either way the answer is dropped.
        const std::shared_ptr<APIButton*> button = m_button.lock();
        if (button && *button != nullptr)
            (*button)->OnRateComplete(result);
    }

private:
    std::weak_ptr<APIButton*> m_button;
};

}  // namespace

void FollowBoundingBoxMode(cGameObject& object)
{
    iSceneHost* host = cGameObject::GetSceneHost();
    // Without a host the mode counts as off.
    const bool boxes = host != nullptr && host->IsBoundingBoxMode();
    // Only NONE and BOUNDING_BOX are exchanged, so an object with another highlight keeps it.
    if (boxes && object.GetHighlightType() == HighlightTypes::NONE)
        object.SetHighlightType(HighlightTypes::BOUNDING_BOX);
    else if (!boxes && object.GetHighlightType() == HighlightTypes::BOUNDING_BOX)
        object.SetHighlightType(HighlightTypes::NONE);
}

// ---------------------------------------------------------------------------
// BaseButton
// ---------------------------------------------------------------------------

BaseButton::BaseButton(const std::string& name, cGameObject* parent)
    : cGameObject(name, parent),
      m_onClick(ActionSlot("on_click")),
      m_onMouseDown(ActionSlot("on_mouse_down")),
      m_onMouseUp(ActionSlot("on_mouse_up")),
      m_onMousePressed(ActionSlot("on_mouse_pressed")),
      m_onMouseOver(ActionSlot("on_mouse_over")),
      m_onMouseOut(ActionSlot("on_mouse_out"))
{
    // A default that the "click_snd" property can replace.
    m_clickSound = "button_click";
    properties().RegisterFunctions<BaseButton, std::string>("click_snd", this, nullptr, &BaseButton::OnClickSnd);
    properties().RegisterFunctions<BaseButton, std::string>("select_snd", this, nullptr, &BaseButton::OnSelectSnd);
    properties().RegisterValue("check_model", m_checkModel);
}

BaseButton::~BaseButton() = default;

void BaseButton::OnClickSnd(const std::string& name) { m_clickSound = name; }

void BaseButton::OnSelectSnd(const std::string& name) { m_selectSound = name; }

bool BaseButton::HitTest() const
{
    const cRay ray = get_ray();
    // The model test follows the collision shape, where the box would also accept hits in its
    // empty corners.
    if (m_checkModel)
        return geometry().collision().IsRayIntersect(ray);
    return geometry().GetLocalBBox().IsIntersect(ray);
}

bool BaseButton::DoProcessInput()
{
    // Faded out: no hover and no click, the state stays as it was.
    if (geometry().GetWorldColor().a <= 0.0001f)
        return cGameObject::DoProcessInput();

    // Actions and children can destroy this button. Once `life` is false no member may be touched,
    // only locals.
    cLifeGuard life(this);
    // Keeps the hover state from before this pass, so that a release in the same pass in which the
    // pointer leaves still counts as a click.
    const bool wasOver = m_mouseOver;
    const bool over = HitTest();
    if (over != m_mouseOver) {
        m_mouseOver = over;
        if (over) {
            if (!FireAction(m_onMouseOver))
                return false;
            // A pressed button keeps its pressed look.
            if (!m_pressed)
                UpdateState();
        } else {
            if (!FireAction(m_onMouseOut))
                return false;
            // Leaving ends the press but not m_armed: if the pointer returns with the button still
            // held, the release over the object is a click.
            m_pressed = false;
            UpdateState();
        }
    }
    cGameObject::DoProcessInput();
    if (!life)
        return false;

    const cInput* input = Singletone<cInput>::instance();
    const bool wentDown = input->IsPressed(DEVICE_POINTER, 0);
    const bool held = input->IsHeld(DEVICE_POINTER, 0);
    const bool wentUp = input->IsReleased(DEVICE_POINTER, 0);

    // Of the paths below, only a completed click returns true; press and hold return false.
    if (m_mouseOver && wentDown) {
        // The click sound marks the press.
        if (!m_pressed)
            m_clickSound.Play();
        if (!FireAction(m_onMouseDown))
            return false;
        // Set only after the action has succeeded, since a destroyed button must not be written
        // to.
        m_pressed = true;
        m_armed = true;
        UpdateState();
        return false;
    }
    // Repeats on each pass while the pointer is held, so UpdateState has to cope with being called
    // for an unchanged state.
    if (m_pressed && held) {
        if (!FireAction(m_onMousePressed))
            return false;
        UpdateState();
        return false;
    }
    if (!wentUp)
        return false;

    // The pressed look is dropped before the click is processed, so it does not linger while the
    // click action runs.
    m_pressed = false;
    UpdateState();
    bool clicked = false;
    // Needs a press that began on this button; a press begun elsewhere and released here does
    // nothing.
    if ((m_mouseOver || wasOver) && m_armed) {
        iSceneHost* host = GetSceneHost();
        // Asked before ProcessClick, whose action may change what the host answers. No host counts
        // as yes.
        const bool abort = host == nullptr || host->IsAbortAfterClick();
        ProcessClick();
        // The report reads the button's name and variant, so it is left out if the click destroyed
        // the button.
        if (life)
            ReportState(true);
        m_abort_input = abort;
        clicked = true;
        if (!life)
            return clicked;
    }
    // Any release ends the arming, also one outside the button, and the mouse-up action follows
    // the click action. It comes last because only the local result is needed after it.
    m_armed = false;
    FireAction(m_onMouseUp);
    return clicked;
}

// Disabling forgets hover and press, so a press begun before cannot become a click once the button
// is enabled again.
void BaseButton::OnEnableUpdate()
{
    if (!IsEnabled()) {
        m_mouseOver = false;
        m_pressed = false;
        m_armed = false;
    }
    UpdateState();
}

void BaseButton::Update(float dt)
{
    cLifeGuard life(this);
    cGameObject::Update(dt);
    if (!life)
        return;
    FollowBoundingBoxMode(*this);
    // Waits until the button is visible, so a hidden button neither picks its variant nor reports
    // itself as shown.
    if (!m_shownOnce && IsVisible())
        FirstShow();
}

// Picks the variant from the last two characters of the id, so the same id leads to the same
// variant each time. With "variants" 3 and an id ending in "17", 17 % 3 gives variant 2. Ids of
// two characters or fewer leave m_variant as it was.
void BaseButton::FirstShow()
{
    std::string text;
    properties().GetVariable("variants", text);
    if (!text.empty()) {
        const long read = ReadAutoBase(text);
        // Zero, negative or unreadable text means a single variant, which keeps the later division
        // and remainder away from zero. The upper limit matters where long is wider than int.
        m_variants = read < 1 ? 1 : static_cast<int>(std::min<long>(read, INT_MAX));
        if (read >= 1) {
            std::string id;
            GetUDID(id);
            if (id.size() > 2) {
                const long number = ReadAutoBase(id.substr(id.size() - 2));
                const long variant = number % m_variants;
                // The remainder of a negative number is negative: "-5" with 3 variants gives -2,
                // which becomes 1.
                m_variant = static_cast<int>(variant < 0 ? variant + m_variants : variant);
            }
        }
    }
    m_shownOnce = true;
    // Both calls use the variant chosen above, so they have to follow it.
    ReportState(false);
    UpdateState();
}

void BaseButton::ReportState(bool clicked)
{
    // Only buttons with several variants are reported. The value joins the name and the zero-based
    // variant, such as "play_2".
    if (m_variants == 1)
        return;
    const sSceneServices& services = GetSceneServices();
    if (services.report_event == nullptr)
        return;
    services.report_event(clicked ? EVENT_CLICKED : EVENT_SHOWN, GetName() + "_" + std::to_string(m_variant));
}

// Derived buttons do their own work first and then call this, because the action may destroy the
// button.
void BaseButton::ProcessClick() { FireAction(m_onClick); }

// ---------------------------------------------------------------------------
// cGameButton
// ---------------------------------------------------------------------------

cGameButton::cGameButton(const std::string& name, cGameObject* parent) : BaseButton(name, parent)
{
    SetRender(&m_render);
    m_render.set_object(this);
    m_selectSound = "button_select";
}

// m_render is a member and is destroyed before the base class, so the base must let go of it here.
cGameButton::~cGameButton() { SetRender(nullptr); }

const char* cGameButton::GetType() const { return sm_typeKey; }

void cGameButton::UpdateState()
{
    // A single variant uses a texture of two by two cells: normal and hover above, pressed and
    // disabled below. Disabled takes precedence over pressed, and pressed over hover.
    if (m_variants == 1) {
        if (!IsEnabled())
            m_render.set_texture_offset(0.5f, 0.5f);
        else if (m_pressed)
            m_render.set_texture_offset(0.f, 0.5f);
        else if (m_mouseOver)
            m_render.set_texture_offset(0.5f, 0.f);
        else
            m_render.set_texture_offset(0.f, 0.f);
        return;
    }
    // One row per variant, with a normal and a hover cell.
    if (!IsEnabled() || m_pressed)
        return;
    // Variant 1 of 4 starts at 0.25; the casts avoid an integer division, which would give 0.
    const float row = static_cast<float>(m_variant) / static_cast<float>(m_variants);
    m_render.set_texture_offset(m_mouseOver ? 0.5f : 0.f, row);
}

// ---------------------------------------------------------------------------
// APIButton
// ---------------------------------------------------------------------------

APIButton::APIButton(const std::string& name, cGameObject* parent)
    : cGameButton(name, parent), m_self(std::make_shared<APIButton*>(this))
{
}

// Clears the cell shared with pending rating answers, so a late answer finds null instead of this
// button.
APIButton::~APIButton() { *m_self = nullptr; }

const char* APIButton::GetType() const { return sm_typeKey; }

// The object's name selects the service. Each pointer is tested because a service may not be
// installed, and the button's own click action runs in every case, also for other names.
void APIButton::ProcessClick()
{
    const sSceneServices& services = GetSceneServices();
    const std::string& name = GetName();
    if (name == "subscribe") {
        if (services.open_email_app != nullptr)
            services.open_email_app();
        if (services.report_token != nullptr)
            services.report_token(TOKEN_SUBSCRIBE);
    } else if (name == "more_games") {
        if (services.show_browser != nullptr)
            services.show_browser(0);
        if (cGameObject* mark = children().FindChildEx("mark"))
            mark->SetVisible(false);
        if (services.report_token != nullptr)
            services.report_token(TOKEN_MORE_GAMES);
    } else if (name == "rate") {
        // The callback gets the shared cell instead of `this`, since the answer may come after the
        // button is gone.
        if (services.show_rating_request != nullptr)
            services.show_rating_request("", cCallback<int>(new cRateAnswer(m_self)), -1);
    } else if (name == "invite_friend") {
        std::string key;
        properties().GetVariable("text_id", key);
        const std::string text = converter::to_utf8(Singletone<cTextManager>::instance()->get_text(key));
        // Without a text neither the composer opens nor the token is reported.
        if (!text.empty()) {
            if (services.open_send_message_window != nullptr)
                services.open_send_message_window(text);
            if (services.report_token != nullptr)
                services.report_token(TOKEN_INVITE);
        }
    }
    BaseButton::ProcessClick();
}

// The answer itself is not used; the service is asked whether the player has rated. Without that
// service the button stays visible.
void APIButton::OnRateComplete(int)
{
    const sSceneServices& services = GetSceneServices();
    const bool rated = services.is_rated_by_current_profile != nullptr && services.is_rated_by_current_profile();
    SetVisible(!rated);
}

// ---------------------------------------------------------------------------
// cGameAnimatedButton
// ---------------------------------------------------------------------------

cGameAnimatedButton::cGameAnimatedButton(const std::string& name, cGameObject* parent) : BaseButton(name, parent)
{
    SetRender(&m_render);
    m_render.set_object(this);
    m_selectSound = "button_select";
}

cGameAnimatedButton::~cGameAnimatedButton() { SetRender(nullptr); }

const char* cGameAnimatedButton::GetType() const { return sm_typeKey; }

void cGameAnimatedButton::UpdateState()
{
    if (!IsEnabled())
        OnSetState("disabled");
    else if (m_pressed)
        OnSetState("pushed");
    else if (m_mouseOver)
        OnSetState("mouse_over");
    else
        OnSetState("normal");
}

// Plays the animation and the motion that bear the state's name, each only when it is not already
// current. Holding the pointer calls this again and again, and a restart each time would keep them
// at their beginning.
void cGameAnimatedButton::OnSetState(const std::string& state)
{
    std::string name = state;
    // Names count variants from 1 although m_variant starts at 0: variant 0 plays "normal_1". A
    // single variant uses the plain "normal".
    if (m_variants != 1)
        name += "_" + std::to_string(m_variant + 1);
    if (animation().animation() != name)
        animation().Play(name);
    const iMotionController* controller = motion().GetController();
    // An object without a controller has no current name, so Play is still called.
    const std::string current = controller != nullptr ? controller->GetCurrentName() : std::string();
    if (current != name)
        motion().Play(name);
}

// ---------------------------------------------------------------------------
// cGameButtonText
// ---------------------------------------------------------------------------

cGameButtonText::cGameButtonText(const std::string& name, cGameObject* parent) : BaseButton(name, parent)
{
    SetRender(&m_text);
    m_text.set_object(this);
    cObjectProperty& p = properties();
    p.RegisterFunctions<cGameButtonText, std::string>("color_s", this, &cGameButtonText::OnGetColorS,
                                                      &cGameButtonText::OnSetColorS);
    p.RegisterFunctions<cGameButtonText, std::string>("color_n", this, &cGameButtonText::OnGetColorN,
                                                      &cGameButtonText::OnSetColorN);
    p.RegisterFunctions<cGameButtonText, std::string>("color_d", this, &cGameButtonText::OnGetColorD,
                                                      &cGameButtonText::OnSetColorD);
    p.RegisterFunctions<cGameButtonText, int>("fontid_s", this, &cGameButtonText::GetFontS, &cGameButtonText::SetFontS);
    p.RegisterFunctions<cGameButtonText, int>("fontid_n", this, &cGameButtonText::GetFontN, &cGameButtonText::SetFontN);
    p.RegisterFunctions<cGameButtonText, int>("fontid_d", this, &cGameButtonText::GetFontD, &cGameButtonText::SetFontD);
    // These setters act directly on the text renderer. A font set this way lasts until UpdateState
    // meets a state with a font id of its own.
    p.RegisterFunctions<cTextRender, std::string>("alignment", &m_text, nullptr, &cTextRender::OnSetAligment);
    p.RegisterFunctions<cTextRender, std::string>("text_id", &m_text, nullptr, &cTextRender::OnSetTextID);
    p.RegisterFunctions<cTextRender, int>("font_id", &m_text, nullptr, &cTextRender::OnSetFontID);
    p.RegisterFunctions<cTextRender, std::wstring>("text", &m_text, nullptr, &cTextRender::OnSetText);
}

cGameButtonText::~cGameButtonText() { SetRender(nullptr); }

const char* cGameButtonText::GetType() const { return sm_typeKey; }

// `set` is one of the SET_ indices and is not range checked. An id of -1 means the state has no
// font of its own and releases the one held before.
void cGameButtonText::SetFont(int set, int id)
{
    m_fontIds[set] = id;
    // Keeps the font loaded while the button lives.
    m_fonts[set] = id == -1 ? static_cast<cFontResource*>(nullptr) : Singletone<cGraphicsText>::instance()->font(id);
}

void cGameButtonText::SetColor(int set, const std::string& text)
{
    // Base 0 accepts hexadecimal and decimal. A negative decimal wraps around, so "-65536" and
    // "0xFFFF0000" give the same colour.
    m_colors[set] = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 0));
}

void cGameButtonText::GetColor(int set, std::string& text) const
{
    // Written as a signed decimal, so 0xFFFF0000 becomes "-65536", which SetColor reads back to
    // the same value.
    text = std::to_string(static_cast<int32_t>(m_colors[set]));
}

void cGameButtonText::UpdateState()
{
    // There is no set for the pressed state; a pressed button keeps the hover set while the
    // pointer is over it.
    const int set = !IsEnabled() ? SET_DISABLED : (m_mouseOver ? SET_HOVERED : SET_NORMAL);
    // A state without its own font keeps the font in use, which may come from the previous state.
    if (m_fontIds[set] != -1)
        m_text.OnSetFontID(m_fontIds[set]);
    const uint32_t c = m_colors[set];
    // Zero means no colour for this state and leaves the current one. Otherwise the bytes are
    // alpha, red, green and blue from the top: 0x80FF0000 is full red with an alpha of 128 / 255,
    // about 0.5.
    if (c != 0) {
        const sColor colour{((c >> 16) & 0xFF) / 255.f, ((c >> 8) & 0xFF) / 255.f, (c & 0xFF) / 255.f,
                            ((c >> 24) & 0xFF) / 255.f};
        geometry().SetLocalColor(colour);
        geometry().MarkColorChanged();
    }
}
