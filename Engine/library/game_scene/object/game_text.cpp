/*
 * Provides a text object drawn by a cTextRender component, and an edit field that opens the soft
 * keyboard when touched. Most text properties go straight to the component. "next_text" goes
 * through the object instead and links texts into a chain: what does not fit in one becomes the
 * "text" of a sibling, which may pass its own rest on.
 */
#include "game_text.h"

#include "input.h"
#include "platform.h"

const char cGameText::sm_typeKey[] = "text";
const char cGameTextEdit::sm_typeKey[] = "textedit";

cGameText::cGameText(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    SetRender(&m_render);
    m_render.set_object(this);
    cObjectProperty& p = properties();
    p.RegisterFunctions<cTextRender, std::string>("alignment", &m_render, nullptr, &cTextRender::OnSetAligment);
    p.RegisterFunctions<cTextRender, std::string>("text_id", &m_render, nullptr, &cTextRender::OnSetTextID);
    p.RegisterFunctions<cTextRender, int>("font_id", &m_render, nullptr, &cTextRender::OnSetFontID);
    p.RegisterFunctions<cTextRender, std::wstring>("text", &m_render, nullptr, &cTextRender::OnSetText);
    p.RegisterFunctions<cTextRender, bool>("replaceMissingCharacters", &m_render, nullptr,
                                           &cTextRender::OnSetReplaceMissingCharacters);
    p.RegisterFunctions<cTextRender, std::string>("spline", &m_render, nullptr, &cTextRender::OnSetSpline);
    p.RegisterFunctions<cTextRender, bool>("rotate_letters", &m_render, nullptr, &cTextRender::OnSetRotateLetters);
    p.RegisterFunctions<cGameText, std::string>("next_text", this, nullptr, &cGameText::OnSetNextText);
}

cGameText::~cGameText()
{
    // The component goes before the base part: nothing may reach it later.
    SetRender(nullptr);
}

const char* cGameText::GetType() const { return sm_typeKey; }

void cGameText::OnSetNextText(const std::string& name)
{
    m_nextText = name;
    const bool chained = !name.empty();
    // The callback and the hiding switch together. An empty name puts in an empty callback and
    // stops hiding, which ends the chain.
    m_render.SetOnOverflow(chained ? MakeCallback(this, &cGameText::OnTextOverflow)
                                   : cCallback<const std::wstring&>());
    m_render.SetOverflowHide(chained);
}

void cGameText::OnTextOverflow(const std::wstring& rest)
{
    cGameObject* parent = GetParent();
    if (parent == nullptr)
        return;
    // Looked up by name at each overflow, so the next text may be created after this one. If there
    // is none, the rest is not shown anywhere.
    if (cGameObject* next = parent->children().FindChild(m_nextText))
        next->properties().SetVariable("text", rest);
}

cGameTextEdit::cGameTextEdit(const std::string& name, cGameObject* parent) : cGameEdit(name, parent) { }

cGameTextEdit::~cGameTextEdit() = default;

const char* cGameTextEdit::GetType() const { return sm_typeKey; }

bool cGameTextEdit::DoProcessInput()
{
    const cInput* input = Singletone<cInput>::instance();
    if (!input->IsPressed(input_const::POINTER_BUTTON_0))
        return cGameEdit::DoProcessInput();
    // The frame of a press ends here with true, whether or not the ray meets the box, and the base
    // class does not see it.
    if (geometry().GetLocalBBox().IsIntersect(get_ray()))
        ShowSoftKeyboard(true);
    return true;
}
