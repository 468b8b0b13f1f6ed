#pragma once
// cTextPart: the text settings of the widgets that show a line of text
// ("button_text", "menu_item"): font id, literal text or text key,
// alignment letters and the missing-character switch, in the setter forms
// the scene's text render takes.  It keeps the settings and draws nothing;
// the objects hold it as their render component.
#include <string>

#include "object_render.h"

class cTextPart : public cEmptyRender {
public:
    void OnSetText(const std::wstring& text) { m_text = text; }
    void OnSetTextID(const std::string& key) { m_textId = key; }
    void OnSetFontID(const int& id) { m_fontId = id; }
    void OnSetAligment(const std::string& letters) { m_alignment = letters; }
    void OnSetReplaceMissingCharacters(const bool& on) { m_replaceMissing = on; }

    const std::wstring& GetText() const { return m_text; }
    const std::string& GetTextID() const { return m_textId; }
    int GetFontID() const { return m_fontId; }
    const std::string& GetAlignmentLetters() const { return m_alignment; }
    bool IsReplaceMissing() const { return m_replaceMissing; }

private:
    std::wstring m_text;
    std::string m_textId;
    std::string m_alignment;
    int m_fontId = -1;
    bool m_replaceMissing = false;
};
