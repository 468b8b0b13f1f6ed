#pragma once
// Check boxes and radios: scene objects with a checked state worked by a
// tap.  A check box ("checkbox") toggles; a radio ("radio") can only be
// switched on, and switching it on switches off every other child of its
// parent (through their property "radio").  Both draw a model whose texture
// is a grid of 4 x 2 state images, and call "on_click" with themselves on
// every change (also on a change made through the property "checked").
// Unlike a button, their clicks leave the rest of the frame's input pass
// alone.
//
//     <checkbox name="music" model="ui.check" checked="true"/>
//     <radio name="easy" model="ui.radio" radio="true"/>
//     <radio name="hard" model="ui.radio"/>
//
// A tap toggles a check box when the press began over it and the pointer
// is still over it when it is let go; moving off cancels the press.  A tap
// on a radio that is on does nothing.
//
// A menu item ("menu_item") is a line of text that a release over it
// checks (wherever the press began), switching off its siblings through
// their "menu_select", and that calls "on_click" on every such release.
// Its selection marker (its child "selection", else the sibling named
// after it with "_selection") is shown exactly while it is checked.
//
//     <menu_item name="easy" text_id="menu/easy" font_id="1" menu_select="true"/>
//     <object name="easy_selection" model="ui.marker"/>
#include <string>

#include "game_object.h"
#include "model_render.h"
#include "text_render.h"

// What check boxes and radios share: the model with its state images, the
// hover, press and checked flags, and the tap.
class cGameCheckControl : public cGameObject {
public:
    void PreProcessInput() override;
    // The tap (see the top); answers false.
    bool DoProcessInput() override;
    void OnEnableUpdate() override;

    void OnGetChecked(bool& checked);
    virtual void OnSetChecked(const bool& checked) = 0;
    // Selects the state image: disabled, pressed, hovered or plain, each
    // unchecked or checked.
    void UpdateTextureCoords();

    bool IsChecked() const { return m_checked; }
    cModelRender& GetModelRender() { return m_render; }

protected:
    cGameCheckControl(const std::string& name, cGameObject* parent);
    ~cGameCheckControl() override;

    // Whether a press may begin (a radio that is on takes none).
    virtual bool CanPress() const = 0;
    // A release after a press that began over the object.
    virtual void OnTap() = 0;

    cCallback<cGameObject*>& m_onClick;
    cModelRender m_render;
    bool m_hover = false;
    bool m_pressed = false;
    bool m_checked = false;
};

class cGameCheckbox : public cGameCheckControl {
public:
    static const char sm_typeKey[];  // "checkbox"
    cGameCheckbox(const std::string& name, cGameObject* parent);
    const char* GetType() const override;
    // A change stores the state, shows it and calls "on_click".
    void OnSetChecked(const bool& checked) override;

protected:
    ~cGameCheckbox() override;
    bool CanPress() const override { return true; }
    void OnTap() override;
};

class cGameRadio : public cGameCheckControl {
public:
    static const char sm_typeKey[];  // "radio"
    cGameRadio(const std::string& name, cGameObject* parent);
    const char* GetType() const override;
    // A change stores the state; switching on sets "radio" to "false" on
    // every sibling; then the state is shown and "on_click" called.
    void OnSetChecked(const bool& checked) override;

protected:
    ~cGameRadio() override;
    bool CanPress() const override { return !m_checked; }
    void OnTap() override;
};

class cGameMenuItem : public cGameObject {
public:
    static const char sm_typeKey[];  // "menu_item"
    cGameMenuItem(const std::string& name, cGameObject* parent);
    // Finds the selection marker and shows it with the state.
    void PostLoad() override;
    // The release that checks; answers false.
    bool DoProcessInput() override;
    const char* GetType() const override;
    // The base update and the bounding-box mode's outline.
    void Update(float dt) override;

    void OnGetChecked(bool& checked);
    // A change stores the state; checking sets "menu_select" to "false" on
    // every sibling; the marker follows.  No action is called.
    void OnSetChecked(const bool& checked);

    bool IsChecked() const { return m_checked; }
    cGameObject* GetSelectionMarker() const { return m_selection; }
    cTextRender& GetTextRender() { return m_text; }

protected:
    ~cGameMenuItem() override;

private:
    cCallback<cGameObject*>& m_onClick;
    cTextRender m_text;
    cGameObject* m_selection = nullptr;
    bool m_hover = false;
    bool m_pressed = false;
    bool m_checked = false;
};
