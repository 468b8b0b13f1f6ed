#pragma once
// Text objects of the scene files.
//
// cGameText, the type "text": a label drawn by a text render (see
// text_render.h for the layout rules).  Its properties are "alignment",
// "text_id", "font_id", "text", "replaceMissingCharacters", "spline",
// "rotate_letters" and "next_text", with the component's "appear_text",
// "anim_text", "anim_restart" and "short_text".  "next_text" names a sibling
// text object: the lines that do not fit this object's box are left out of
// its drawing and become the sibling's "text", and so on along the chain, so
// a long text flows through a row of boxes.  The sibling's text should come
// only through the chain: each layout of this object replaces it (with the
// empty text when everything fits).
//
//     <text name="page1" model="help.box1" font_id="1" text_id="help_1" next_text="page2"/>
//     <text name="page2" model="help.box2" font_id="1"/>
//
// cGameTextEdit, the type "textedit": the edit field of game_edit.h that
// also asks the platform for its on-screen keyboard when the primary touch
// goes down on it; the frame of that touch gives no typed text to the field.
#include <string>

#include "game_edit.h"
#include "game_object.h"
#include "text_render.h"

class cGameText : public cGameObject {
public:
    static const char sm_typeKey[];  // "text"

    cGameText(const std::string& name, cGameObject* parent);
    const char* GetType() const override;

    // Stores the name of the sibling that takes the overflow; a name turns
    // the hand-over and the hiding of the overflow on, the empty name off.
    void OnSetNextText(const std::string& name);
    // After each layout: the sibling named by "next_text" gets the rest.
    void OnTextOverflow(const std::wstring& rest);

    cTextRender& GetTextRender() { return m_render; }

protected:
    ~cGameText() override;

private:
    cTextRender m_render;
    std::string m_nextText;
};

class cGameTextEdit : public cGameEdit {
public:
    static const char sm_typeKey[];  // "textedit"

    cGameTextEdit(const std::string& name, cGameObject* parent);
    const char* GetType() const override;
    // A touch going down this frame asks for the keyboard when it hits the
    // field and takes the frame either way (true); otherwise the edit
    // field's own step.
    bool DoProcessInput() override;

protected:
    ~cGameTextEdit() override;
};
