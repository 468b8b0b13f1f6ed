#include "game_edit.h"

#include <algorithm>

#include "graphics_text.h"
#include "input.h"
#include "log.h"
#include "string_utils.h"

namespace {

// The source path of the edit field's messages.
const char* const kEditSource = "Engine/library/game_scene/source/impl/cGameEdit";

// The delete key's repeat: the first repeat after this many seconds, then
// one a frame.
constexpr float kRepeatDelay = 0.25f;
constexpr float kCaretHalfPeriod = 0.5f;

bool IsAsciiLetterOrDigit(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9');
}

}  // namespace

const char cGameEdit::sm_typeKey[] = "editbox";
const wchar_t cGameEdit::g_CursorChar = L'_';

cGameEdit::cGameEdit(const std::string& name, cGameObject* parent)
    : cGameObject(name, parent), m_onEnter(getNameId("on_enter")), m_onChange(getNameId("on_change"))
{
    SetAction(m_onEnter, cCallback<cGameObject*>());
    SetAction(m_onChange, cCallback<cGameObject*>());
    SetRender(&m_render);
    m_render.set_object(this);

    cObjectProperty& p = properties();
    p.RegisterValue("max_length", m_maxLength);
    p.RegisterValue("allow_any_char", m_allowAnyChar);
    p.RegisterValue("allow_paste", m_allowPaste);
    p.RegisterValue("filtered_symbols", m_filter);
    p.RegisterFunctions<cGameEdit, std::string>("sound", this, nullptr, &cGameEdit::OnSetSound);
    p.RegisterFunctions<cTextRender, std::string>("alignment", &m_render, nullptr, &cTextRender::OnSetAligment);
    p.RegisterFunctions<cTextRender, std::string>("text_id", &m_render, nullptr, &cTextRender::OnSetTextID);
    p.RegisterFunctions<cTextRender, int>("font_id", &m_render, nullptr, &cTextRender::OnSetFontID);
    p.RegisterFunctions<cGameEdit, std::wstring>("text", this, &cGameEdit::OnGetText, &cGameEdit::OnSetText);
}

cGameEdit::~cGameEdit()
{
    // The component goes before the base part: nothing may reach it later.
    SetRender(nullptr);
}

const char* cGameEdit::GetType() const { return sm_typeKey; }

void cGameEdit::OnGetText(std::wstring& out) { out = m_text; }

void cGameEdit::OnSetText(const std::wstring& text)
{
    m_text = text;
    cLifeGuard life(this);
    CallAction(m_onChange);
    if (!life)
        return;
    UpdateText();
}

void cGameEdit::OnSetSound(const std::string& name) { m_sound = name; }

void cGameEdit::PostLoad()
{
    m_base = geometry().GetLocalMatrix();
    m_postLoaded = true;

    // The caret's width counts where the text is aligned against the right.
    sParsedText caret;
    caret.m_font = m_render.text()->m_font;
    const cBoundingBox& box = m_render.bbox();
    const sRect rect(0, 0, static_cast<int>(box.max.x - box.min.x), static_cast<int>(box.max.y - box.min.y));
    const wchar_t glyph[2] = {g_CursorChar, 0};
    Singletone<cGraphicsText>::instance()->ParseText(&rect, &caret, glyph, 0);
    const int horizontal = m_render.GetAlignment() & cTextRender::ALIGN_HORIZONTAL_MASK;
    m_caretWidth = (horizontal == cTextRender::ALIGN_RIGHT || horizontal == cTextRender::ALIGN_CENTER)
                       ? caret.m_bbox.max.x - caret.m_bbox.min.x
                       : 0.f;
}

void cGameEdit::UpdateText()
{
    std::wstring shown = utils::convert_to_display_string(m_text);
    if (m_caretShown)
        shown += g_CursorChar;
    // The field stands at its base placement whether the caret shows or not:
    // with the caret hidden the text is aligned as if it were there (Render),
    // so the letters never move when it blinks.  Until the file's values are
    // all in (PostLoad takes the base), the placement is the file's and is
    // left alone.
    if (m_postLoaded)
        geometry().SetLocalMatrix(m_base);
    m_render.OnSetText(shown);
}

void cGameEdit::Render()
{
    if (m_caretShown) {
        cGameObject::Render();
        return;
    }
    m_render.UpdateLayout();
    sParsedText* layout = m_render.text();
    const float right = layout->m_bbox.max.x;
    layout->m_bbox.max.x += std::max(m_caretWidth, 0.f);
    cGameObject::Render();
    layout->m_bbox.max.x = right;
}

void cGameEdit::Update(float dt)
{
    cLifeGuard life(this);
    cGameObject::Update(dt);
    if (!life)
        return;
    m_caretTimer -= dt;
    m_inputPause -= dt;
    if (m_caretTimer < 0.f) {
        m_caretShown = !m_caretShown;
        m_caretTimer = kCaretHalfPeriod;
        UpdateText();
    }
}

bool cGameEdit::Accepts(wchar_t c) const
{
    const bool drawable =
        c == L' ' || Singletone<cGraphicsText>::instance()->IsCharExist(m_render.GetFontID(), static_cast<int>(c));
    return drawable && (m_filter == 0 || IsAsciiLetterOrDigit(c));
}

bool cGameEdit::DoProcessInput()
{
    using namespace input_const;
    const cInput* input = Singletone<cInput>::instance();
    cLifeGuard life(this);

    // A keyboard that reports its delete key: the press deletes, holding it
    // deletes again after the repeat delay and then once a frame.
    const bool deletePressed = input->IsPressed(KEY_DELETE);
    if (deletePressed || (input->IsHeld(KEY_DELETE) && m_inputPause < 0.f)) {
        if (m_text.empty())
            return false;
        m_sound.Play();
        m_text.pop_back();
        UpdateText();
        m_deleteRepeat = deletePressed;
        m_inputPause = deletePressed ? kRepeatDelay : 0.f;
        CallAction(m_onChange);
        return false;
    }
    if (input->IsReleased(KEY_DELETE)) {
        m_deleteRepeat = false;
        m_inputPause = 0.f;
        return false;
    }
    if (input->IsPressed(KEY_CONFIRM)) {
        CallAction(m_onEnter);
        return false;
    }
    if (input->IsHeld(KEY_CONFIRM))
        return false;

    // The frame's typed text.  The paste chord would take the clipboard's
    // text, and this platform has no clipboard.
    std::wstring typed;
    if (!(m_allowPaste && input->IsHeld(KEY_PASTE_CHORD) && input->IsPressed(KEY_PASTE)))
        typed = input->GetPressedKeys();
    if (typed.empty())
        return false;

    // Every character in the order it was typed.
    bool taken = false;    // something was appended or deleted: the click plays
    bool handled = false;  // anything but deleting from an empty text
    for (const wchar_t c : typed) {
        if (c == g_CursorChar && !m_allowAnyChar) {
            handled = true;
            continue;
        }
        if (Accepts(c)) {
            handled = true;
            taken = true;
            if (m_text.size() < m_maxLength)
                m_text += c;
        } else if (c == L'\n') {
            handled = true;
            Singletone<MessageManager>::instance()->WriteLine(MessageManager::Message, kEditSource, __LINE__,
                                                              "enter pressed");
            CallAction(m_onEnter);
            if (!life)
                return false;
        } else if (c == L'\b') {
            if (!m_text.empty()) {
                m_text.pop_back();
                handled = true;
                taken = true;
            }
        } else {
            handled = true;  // dropped
        }
    }
    if (!handled)
        return false;
    if (m_text.size() > m_maxLength)
        m_text.resize(m_maxLength);
    if (taken)
        m_sound.Play();
    UpdateText();
    CallAction(m_onChange);
    return false;
}
