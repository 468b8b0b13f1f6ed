#pragma once
// cGameEdit, the scene object type "editbox": a one-line text input.  It
// keeps its own text, shows it through a text render with a blinking caret
// ("_"), and takes what the player typed during the frame (cInput's typed
// text) whenever the scene's input pass reaches it: it has no focus of its
// own, so every enabled, visible edit field in reach takes the same
// characters.  Characters are applied in the order they were typed: a
// character the font can draw (or a blank) is appended, 8 deletes the last
// character, a line feed fires "on_enter".  A frame with typed text plays
// the click sound once when something was taken and fires "on_change".  A
// keyboard that reports its delete key deletes on the press and, held,
// again after 0.25 s and then once a frame.
//
//     <editbox name="name" font_id="1" alignment="cc" model="menu.name_box"
//              max_length="12" filtered_symbols="1" sound="click"/>
//     edit->SetAction("on_enter", MakeCallback(this, &cNameForm::OnNameEntered));
//     std::string text;  edit->properties().GetVariable("text", text);
//
// Properties: "max_length" (unsigned, 22), "allow_any_char" (bool: the caret
// character may be typed), "allow_paste" (bool; this platform has no
// clipboard, so pasting yields nothing), "filtered_symbols" (unsigned: not 0
// keeps only ASCII letters and digits), "sound" (the click's resource name),
// "alignment", "text_id", "font_id" (the text render's), and "text" (read
// and written; writing fires "on_change").  The field keeps the placement
// the scene file gave it; a centred or right-aligned text is placed as if
// the caret always stood after it, so it does not move when the caret blinks.
#include <string>

#include "game_object.h"
#include "scene_services.h"
#include "text_render.h"

class cGameEdit : public cGameObject {
public:
    static const char sm_typeKey[];  // "editbox"
    // The caret character.
    static const wchar_t g_CursorChar;

    cGameEdit(const std::string& name, cGameObject* parent);

    // Takes the base placement and measures the caret.
    void PostLoad() override;
    // The frame's typed text and delete / confirm keys; answers false.
    bool DoProcessInput() override;
    const char* GetType() const override;
    // Draws the text as if the caret were there when it is not.
    void Render() override;
    // The caret blink (half a second each way) and the delete key's repeat pause.
    void Update(float dt) override;

    void OnGetText(std::wstring& out);
    void OnSetText(const std::wstring& text);
    void OnSetSound(const std::string& name);
    // Rebuilds what is shown: the text, the caret, the caret's offset.
    void UpdateText();

    const std::wstring& GetText() const { return m_text; }
    bool IsCaretShown() const { return m_caretShown; }
    float GetCaretWidth() const { return m_caretWidth; }
    const cMatrix4x4& GetBaseMatrix() const { return m_base; }
    cTextRender& GetTextRender() { return m_render; }

protected:
    ~cGameEdit() override;

private:
    // Whether a typed character may be appended.
    bool Accepts(wchar_t c) const;

    cSoundRef m_sound;
    // Word ids of the two actions.
    int m_onEnter;
    int m_onChange;
    float m_caretTimer = 0.f;
    float m_inputPause = 0.f;
    bool m_deleteRepeat = false;
    unsigned m_maxLength = 22;
    bool m_allowAnyChar = false;
    bool m_allowPaste = false;
    cTextRender m_render;
    std::wstring m_text;
    bool m_caretShown = false;
    cMatrix4x4 m_base;
    float m_caretWidth = -1.f;
    unsigned m_filter = 0;
    bool m_postLoaded = false;
};
