#pragma once
// Buttons: the scene objects that turn touches into named actions.  A form
// binds "on_click" and the button fires it when a touch that began on the
// button ends on it (or in the frame the pointer leaves it).
//
//     <button name="ok" model="menu.ok_button" click_snd="button_click"/>
//     <anim_button name="play" model="menu.play" variants="3"/>
//
//     form->ApplyAction("ok", "on_click", MakeCallback(this, &cMyForm::OnOk));
//
// BaseButton owns the whole input behaviour (hover, press, release, click,
// sounds, the analytics of look variants); the concrete types only show
// the state:
//   "button"       cGameButton          texture offsets of a 2 x 2 sheet
//                                       (normal, hover / pressed, disabled),
//                                       or one row per variant
//   "api_button"   APIButton            as "button"; its click first starts
//                                       the platform service its name names
//   "anim_button"  cGameAnimatedButton  plays the animation and motion of the
//                                       state ("normal", "mouse_over",
//                                       "pushed", "disabled", "_<n>" added for
//                                       variant n when there are variants)
//   "button_text"  cGameButtonText      a text whose font and colour change
//                                       with the state ("fontid_s", "_n", "_d"
//                                       and "color_s", "_n", "_d": hovered,
//                                       normal, disabled; -1 and 0 keep the
//                                       font and colour)
//
// Actions fired with the button: "on_click", "on_mouse_down", "on_mouse_up"
// (on every pointer release the button sees), "on_mouse_pressed" (every
// frame a press on it is held), "on_mouse_over", "on_mouse_out".
// Properties: "click_snd" and "select_snd" (sound names, set only),
// "check_model" (hover tested against the collision shape instead of the
// box) and "variants" (a stored text read at the first show: how many look
// variants there are; the device identifier picks one, and the first show
// and every click are reported to analytics with "<name>_<variant>").
//
// A click ends the scene's input pass for the frame (when the scene's
// setting says so, which it does by default).  While the scene's
// bounding-box mode is on, a button without another highlight outlines its
// box.
#include <memory>
#include <string>

#include "game_object.h"
#include "model_render.h"
#include "scene_services.h"
#include "text_render.h"
#include "font_resource.h"

class BaseButton : public cGameObject {
public:
    BaseButton(const std::string& name, cGameObject* parent);

    // The input step; true when it clicked the button (the children's input
    // is then restricted).
    bool DoProcessInput() override;
    // Disabling clears hover, press and arming; the state is shown again.
    void OnEnableUpdate() override;
    // The base update, the bounding-box mode's highlight and, once, the
    // first show (variants, analytics, state).
    void Update(float dt) override;

    // Performs the click: fires "on_click".
    virtual void ProcessClick();
    // Shows the current state (disabled, pressed, hovered, normal).
    virtual void UpdateState() = 0;

    bool IsMouseOver() const { return m_mouseOver; }
    bool IsPressed() const { return m_pressed; }
    int GetVariants() const { return m_variants; }
    int GetVariant() const { return m_variant; }

    // Property setters: the named sound (empty when no sound bears it).
    void OnClickSnd(const std::string& name);
    void OnSelectSnd(const std::string& name);
    // Reports the first show (false) or a click (true) of a button with
    // variants.
    void ReportState(bool clicked);

    // Analytics template events of buttons with variants.
    enum : int { EVENT_CLICKED = 2000000, EVENT_SHOWN = 2000001 };

protected:
    ~BaseButton() override;
    int m_variants = 1;
    int m_variant = 0;
    bool m_mouseOver = false;
    bool m_pressed = false;
    bool m_armed = false;
    bool m_shownOnce = false;
    bool m_checkModel = false;
    cSoundRef m_clickSound;
    cSoundRef m_selectSound;

private:
    // Hover test of the cursor ray against the shape or the box.
    bool HitTest() const;
    void FirstShow();

    cCallback<cGameObject*>& m_onClick;
    cCallback<cGameObject*>& m_onMouseDown;
    cCallback<cGameObject*>& m_onMouseUp;
    cCallback<cGameObject*>& m_onMousePressed;
    cCallback<cGameObject*>& m_onMouseOver;
    cCallback<cGameObject*>& m_onMouseOut;
};

class cGameButton : public BaseButton {
public:
    static const char sm_typeKey[];  // "button"
    cGameButton(const std::string& name, cGameObject* parent);
    const char* GetType() const override;
    void UpdateState() override;

    cModelRender& GetModelRender() { return m_render; }

protected:
    ~cGameButton() override;

private:
    cModelRender m_render;
};

// The platform services by name: "subscribe" (newsletter form), "more_games"
// (the more-games link; hides its child "mark"), "rate" (the rating prompt;
// afterwards the button shows only while the player has not rated),
// "invite_friend" (the message window with the text of the key in its
// stored property "text_id").  Any click then fires "on_click".
class APIButton : public cGameButton {
public:
    static const char sm_typeKey[];  // "api_button"
    APIButton(const std::string& name, cGameObject* parent);
    const char* GetType() const override;
    void ProcessClick() override;
    // The rating prompt's answer (not used): shows the button unless the
    // player has rated.
    void OnRateComplete(int result);

    // Analytics tokens of the services.
    enum : int { TOKEN_MORE_GAMES = 1000010, TOKEN_SUBSCRIBE = 1000011, TOKEN_INVITE = 1000033 };

protected:
    ~APIButton() override;

private:
    // Cleared when the button goes, so an answer that comes later finds no
    // button to call.
    std::shared_ptr<APIButton*> m_self;
};

class cGameAnimatedButton : public BaseButton {
public:
    static const char sm_typeKey[];  // "anim_button"
    cGameAnimatedButton(const std::string& name, cGameObject* parent);
    const char* GetType() const override;
    void UpdateState() override;
    // Plays the state's animation and motion (with the variant's suffix)
    // on the button and its subtree unless they are the current ones.
    void OnSetState(const std::string& state);

    cModelRender& GetModelRender() { return m_render; }

protected:
    ~cGameAnimatedButton() override;

private:
    cModelRender m_render;
};

class cGameButtonText : public BaseButton {
    enum { SET_HOVERED = 0, SET_NORMAL = 1, SET_DISABLED = 2 };

public:
    static const char sm_typeKey[];  // "button_text"
    cGameButtonText(const std::string& name, cGameObject* parent);
    const char* GetType() const override;
    // The font and colour of the state's set (disabled, hovered, normal).
    void UpdateState() override;

    void GetFontS(int& id) { id = m_fontIds[SET_HOVERED]; }
    void SetFontS(const int& id) { SetFont(SET_HOVERED, id); }
    void GetFontN(int& id) { id = m_fontIds[SET_NORMAL]; }
    void SetFontN(const int& id) { SetFont(SET_NORMAL, id); }
    void GetFontD(int& id) { id = m_fontIds[SET_DISABLED]; }
    void SetFontD(const int& id) { SetFont(SET_DISABLED, id); }

    cTextRender& GetTextRender() { return m_text; }

protected:
    ~cGameButtonText() override;

private:
    void SetFont(int set, int id);
    void SetColor(int set, const std::string& text);
    void GetColor(int set, std::string& text) const;
    void OnSetColorS(const std::string& text) { SetColor(SET_HOVERED, text); }
    void OnGetColorS(std::string& text) { GetColor(SET_HOVERED, text); }
    void OnSetColorN(const std::string& text) { SetColor(SET_NORMAL, text); }
    void OnGetColorN(std::string& text) { GetColor(SET_NORMAL, text); }
    void OnSetColorD(const std::string& text) { SetColor(SET_DISABLED, text); }
    void OnGetColorD(std::string& text) { GetColor(SET_DISABLED, text); }

    cTextRender m_text;
    int m_fontIds[3] = {-1, -1, -1};
    uint32_t m_colors[3] = {0x2000ff00u, 0xffffffffu, 0u};
    res_ptr<cFontResource> m_fonts[3];
};

// The scene's bounding-box mode on an object that shows its touch area:
// while the mode is on an object without another highlight outlines its
// box; when it goes off the outline goes.
void FollowBoundingBoxMode(cGameObject& object);
