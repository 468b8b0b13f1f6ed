/*
 * Clickable controls with a checked state: a check box that flips, and radio buttons and menu
 * items of which one per parent is on. Check box and radio share one base, which tracks the
 * pointer, picks the image and calls OnTap when a press is released over the control. Turning a
 * radio or menu item on writes "false" to a property of its siblings, so their own setters run and
 * update them. Handlers may destroy the object that called them, so code that goes on after one
 * checks a life guard first.
 */
#include "game_checkbox.h"

#include "game_button.h"
#include "input.h"

const char cGameCheckbox::sm_typeKey[] = "checkbox";
const char cGameRadio::sm_typeKey[] = "radio";
const char cGameMenuItem::sm_typeKey[] = "menu_item";

namespace {

// Sets the property to "false" on every other child of the object's
// parent; false when a handler that ran destroyed the object.
bool SwitchOffSiblings(cGameObject* object, const char* word)
{
    cGameObject* parent = object->GetParent();
    // Without a parent there are no siblings, and the object is still alive, so the answer is
    // true.
    if (parent == nullptr)
        return true;
    cGameObject::cLifeGuard life(object);
    // A copy: a sibling's handler may change the list.
    const std::vector<cGameObject*> siblings = parent->children().GetChildren().Copy();
    for (cGameObject* sibling : siblings) {
        // The copy may hold siblings that a handler has since deleted or moved; the pointer is
        // looked up in the live list before it is used.
        if (sibling == object || !parent->children().Contains(sibling))
            continue;
        // The setters answer "false" without switching off siblings in turn, so the chain ends
        // there.
        sibling->properties().SetVariable(word, "false");
        if (!life)
            return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// cGameCheckControl
// ---------------------------------------------------------------------------

cGameCheckControl::cGameCheckControl(const std::string& name, cGameObject* parent)
    : cGameObject(name, parent), m_onClick(ActionSlot("on_click"))
{
    // The base part holds a pointer to the m_render member; the destructor takes it back before
    // the member goes.
    SetRender(&m_render);
    m_render.set_object(this);
    // The setter is overridden in the derived classes, and a call through a pointer to a virtual
    // method reaches the override.
    properties().RegisterFunctions<cGameCheckControl, bool>("checked", this, &cGameCheckControl::OnGetChecked,
                                                            &cGameCheckControl::OnSetChecked);
}

cGameCheckControl::~cGameCheckControl() { SetRender(nullptr); }

void cGameCheckControl::PreProcessInput() { }

// Being enabled or not selects the image row, so a change needs new coordinates.
void cGameCheckControl::OnEnableUpdate() { UpdateTextureCoords(); }

void cGameCheckControl::OnGetChecked(bool& checked) { checked = m_checked; }

void cGameCheckControl::UpdateTextureCoords()
{
    // Rows of the 4 x 2 grid: unchecked (u, v), checked (u, v).
    static const float kImages[4][4] = {
        {0.5f, 0.5f, 0.75f, 0.5f},  // disabled
        {0.5f, 0.f, 0.25f, 0.5f},   // pressed
        {0.25f, 0.f, 0.f, 0.5f},    // hover
        {0.f, 0.f, 0.75f, 0.f},     // otherwise
    };
    // Disabled wins over pressed, and pressed over hover. Example: a checked control under the
    // pointer, not pressed, takes row 2, column 2, which is the offset (0, 0.5).
    const int row = !IsEnabled() ? 0 : (m_pressed ? 1 : (m_hover ? 2 : 3));
    const int column = m_checked ? 2 : 0;
    m_render.set_texture_offset(kImages[row][column], kImages[row][column + 1]);
}

bool cGameCheckControl::DoProcessInput()
{
    const cInput* input = Singletone<cInput>::instance();
    const bool over = geometry().GetLocalBBox().IsIntersect(get_ray());
    if (over != m_hover) {
        m_hover = over;
        // Leaving the control drops the press, so a release elsewhere, or after coming back, is no
        // tap.
        if (!over)
            m_pressed = false;
        if (!over || !m_pressed)
            UpdateTextureCoords();
    }
    if (over && CanPress() && input->IsPressed(DEVICE_POINTER, 0)) {
        m_pressed = true;
        UpdateTextureCoords();
        return false;
    }
    if (input->IsReleased(DEVICE_POINTER, 0) && m_pressed) {
        cLifeGuard life(this);
        // m_pressed is still set here, so an image update inside OnTap shows the pressed row; the
        // lines below then change it to hover or normal.
        OnTap();
        if (!life)
            return false;
        // The image shows the press no longer.
        m_pressed = false;
        UpdateTextureCoords();
    }
    return false;
}

// ---------------------------------------------------------------------------
// cGameCheckbox
// ---------------------------------------------------------------------------

cGameCheckbox::cGameCheckbox(const std::string& name, cGameObject* parent) : cGameCheckControl(name, parent) { }

cGameCheckbox::~cGameCheckbox() = default;

const char* cGameCheckbox::GetType() const { return sm_typeKey; }

void cGameCheckbox::OnSetChecked(const bool& checked)
{
    // Setting the value it already has fires no action.
    if (checked == m_checked)
        return;
    m_checked = checked;
    UpdateTextureCoords();
    // Setting the property fires on_click just as a tap does. It comes last because the handler
    // may destroy the object.
    FireAction(m_onClick);
}

void cGameCheckbox::OnTap()
{
    m_checked = !m_checked;
    UpdateTextureCoords();
    FireAction(m_onClick);
}

// ---------------------------------------------------------------------------
// cGameRadio
// ---------------------------------------------------------------------------

cGameRadio::cGameRadio(const std::string& name, cGameObject* parent) : cGameCheckControl(name, parent)
{
    // A second name for the same state. SwitchOffSiblings writes this one, which cGameCheckbox
    // does not register, so a check box under the same parent keeps its state.
    properties().RegisterFunctions<cGameCheckControl, bool>("radio", this, &cGameCheckControl::OnGetChecked,
                                                            &cGameCheckControl::OnSetChecked);
}

cGameRadio::~cGameRadio() = default;

const char* cGameRadio::GetType() const { return sm_typeKey; }

void cGameRadio::OnSetChecked(const bool& checked)
{
    if (checked == m_checked)
        return;
    // Set before the siblings are switched off, so their handlers already find this one checked.
    // Example: with A on, tapping B sets B, then A goes off and fires its on_click, then B fires
    // its own.
    m_checked = checked;
    if (checked && !SwitchOffSiblings(this, "radio"))
        return;
    UpdateTextureCoords();
    FireAction(m_onClick);
}

void cGameRadio::OnTap()
{
    // A tap on a checked radio does nothing; it goes off through its property, as when a sibling
    // is chosen.
    if (!m_checked)
        OnSetChecked(true);
}

// ---------------------------------------------------------------------------
// cGameMenuItem
// ---------------------------------------------------------------------------

cGameMenuItem::cGameMenuItem(const std::string& name, cGameObject* parent)
    : cGameObject(name, parent), m_onClick(ActionSlot("on_click"))
{
    SetRender(&m_text);
    m_text.set_object(this);
    cObjectProperty& p = properties();
    p.RegisterFunctions<cTextRender, std::string>("alignment", &m_text, nullptr, &cTextRender::OnSetAligment);
    p.RegisterFunctions<cTextRender, std::string>("text_id", &m_text, nullptr, &cTextRender::OnSetTextID);
    p.RegisterFunctions<cTextRender, int>("font_id", &m_text, nullptr, &cTextRender::OnSetFontID);
    p.RegisterFunctions<cTextRender, std::wstring>("text", &m_text, nullptr, &cTextRender::OnSetText);
    p.RegisterFunctions<cTextRender, bool>("replaceMissingCharacters", &m_text, nullptr,
                                         &cTextRender::OnSetReplaceMissingCharacters);
    p.RegisterFunctions<cGameMenuItem, bool>("checked", this, &cGameMenuItem::OnGetChecked,
                                             &cGameMenuItem::OnSetChecked);
    // The name written to siblings when an item is selected; it shares getter and setter with
    // "checked".
    p.RegisterFunctions<cGameMenuItem, bool>("menu_select", this, &cGameMenuItem::OnGetChecked,
                                             &cGameMenuItem::OnSetChecked);
}

cGameMenuItem::~cGameMenuItem() { SetRender(nullptr); }

const char* cGameMenuItem::GetType() const { return sm_typeKey; }

void cGameMenuItem::OnGetChecked(bool& checked) { checked = m_checked; }

void cGameMenuItem::OnSetChecked(const bool& checked)
{
    if (checked == m_checked)
        return;
    // Unlike the radio's setter, this fires no on_click; that happens in DoProcessInput, on a
    // release.
    m_checked = checked;
    if (checked && !SwitchOffSiblings(this, "menu_select"))
        return;
    if (m_selection != nullptr)
        m_selection->SetVisible(m_checked);
}

void cGameMenuItem::PostLoad()
{
    m_selection = children().FindChild("selection");
    // Falls back to a sibling of the item: for one named "easy" that is "easy_selection".
    if (m_selection == nullptr && GetParent() != nullptr)
        m_selection = GetParent()->children().FindChild(GetName() + "_selection");
    // Brings the mark in line with a checked value that was set before the mark was looked up.
    if (m_selection != nullptr)
        m_selection->SetVisible(m_checked);
}

void cGameMenuItem::Update(float dt)
{
    cLifeGuard life(this);
    cGameObject::Update(dt);
    if (life)
        FollowBoundingBoxMode(*this);
}

bool cGameMenuItem::DoProcessInput()
{
    const cInput* input = Singletone<cInput>::instance();
    const bool over = geometry().GetLocalBBox().IsIntersect(get_ray());
    if (over != m_hover) {
        m_hover = over;
        if (!over)
            m_pressed = false;
    }
    if (over && input->IsPressed(DEVICE_POINTER, 0)) {
        m_pressed = true;
        return false;
    }
    if (input->IsReleased(DEVICE_POINTER, 0)) {
        m_pressed = false;
        // What counts is that the pointer is over the item at the release; m_pressed is not
        // consulted.
        if (m_hover) {
            cLifeGuard life(this);
            // Does nothing if the item is already selected, but on_click still fires below, so
            // choosing the same item again is reported.
            OnSetChecked(true);
            if (life)
                FireAction(m_onClick);
        }
    }
    return false;
}
