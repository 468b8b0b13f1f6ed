/*
 * Drives the options menu, moving values between the game's settings store and the on-screen
 * controls. The constructor loads the layout and binds the controls, Run copies the stored
 * settings into them, and the callbacks write changes back, reapplying the video mode where
 * needed. Two flags remember whether sound or music was touched while the menu was up, and OnClose
 * turns them into one report token. Controls are found by path and many may be absent from a
 * layout, so lookups are checked for null.
 */
#include "game_options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "browser_api.h"
#include "collision.h"
#include "converter.h"
#include "game_center_api.h"
#include "game_message_box.h"
#include "game_scene.h"
#include "game_variables.h"
#include "graphics.h"
#include "log.h"
#include "main_menu_buttons.h"
#include "reporting_api.h"
#include "service_bridges.h"
#include "text_manager.h"
#include "windows_support.h"

// A 1 hides controls in Run: index 0 the three cursor boxes, index 1 the fullscreen box, index 3
// the low quality box. With these defaults only low quality is hidden.
int cGameOptions::sm_behavior[4] = {0, 0, 0, 1};

namespace {

const char kWindow[] = "window_options/";

PropertyCollection& Settings() { return Singletone<cGameVariables>::instance()->m_properties; }

std::string Setting(const std::string& name) { return Singletone<cGameVariables>::instance()->GetVariable(name); }

void WriteSetting(const std::string& name, const std::string& value) { Settings().Set(name, value); }

// Matches exactly, so "True", "yes" and an empty string all count as false.
bool IsTrue(const std::string& text) { return text == "1" || text == "true"; }

const char* BoolText(bool value) { return value ? "true" : "false"; }

std::string FloatText(float value)
{
    // Six decimals are written, so 0.35 becomes "0.350000". The largest float needs 39 digits
    // before the point, about 47 characters with sign and decimals, so 64 is enough.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// The object is used without a null check, so IsChecked and SliderValue need a real object too.
std::string Property(const cGameObject* object, const std::string& word)
{
    std::string text;
    object->properties().GetVariable(word, text);
    return text;
}

bool IsChecked(const cGameObject* box) { return IsTrue(Property(box, "checked")); }

// Text that is not a number gives 0, because atof does.
float SliderValue(const cGameObject* slider) { return static_cast<float>(std::atof(Property(slider, "cur").c_str())); }

// Sets the mode that is already current. Callers write the changed video setting first, since this
// call is what follows up on it. Nothing happens until the graphics object is ready.
void ReapplyVideoMode()
{
    if (Singletone<cGraphics>::m_bReady) {
        cGraphics* graphics = Singletone<cGraphics>::sm_pInstance;
        graphics->SetVideoMode(graphics->m_videoMode);
    }
}

}  // namespace

cGameOptions::cGameOptions(const std::string& sceneName, cGameObject* parent)
    : cGameMenuBase("Options Menu", nullptr),
      m_pOnBackToMainMenu(&ActionSlot("back_to_mmenu")),
      m_pOnHelp(&ActionSlot("help")),
      m_pOnClose(&ActionSlot("close"))
{
    LoadSceneInto(this, sceneName);
    animation().SetLoop("working", true);

    const std::string w = kWindow;
    m_pFullscreen = children().FindChildEx(w + "fullscreen");
    if (m_pFullscreen != nullptr)
        m_pFullscreen->SetEnable(false);
    m_pWidescreen = children().FindChildEx(w + "widescreen");
    if (m_pWidescreen != nullptr) {
        m_pWidescreen->SetAction("on_click", MakeCallback(this, &cGameOptions::OnWidescreen));
        // Starts disabled, and OnWidescreen ignores clicks in that state. Update enables it when
        // it finds the fullscreen box unchecked.
        m_pWidescreen->SetEnable(false);
    }

    ApplyAction(w + "sound", "on_change", MakeCallback(this, &cGameOptions::OnSound));
    ApplyAction(w + "music", "on_change", MakeCallback(this, &cGameOptions::OnMusic));
    ApplyAction(w + "sound/plus", "on_click", MakeCallback(this, &cGameOptions::OnSoundPlus));
    ApplyAction(w + "sound/minus", "on_click", MakeCallback(this, &cGameOptions::OnSoundMinus));
    ApplyAction(w + "music/plus", "on_click", MakeCallback(this, &cGameOptions::OnMusicPlus));
    ApplyAction(w + "music/minus", "on_click", MakeCallback(this, &cGameOptions::OnMusicMinus));
    ApplyAction(w + "fullscreen", "on_click", MakeCallback(this, &cGameOptions::OnFullscreen));
    ApplyAction(w + "hardware_cursor", "on_click", MakeCallback(this, &cGameOptions::OnHardwareCursor));
    ApplyAction(w + "system_cursor", "on_click", MakeCallback(this, &cGameOptions::OnSystemCursor));
    ApplyAction(w + "color_cursor", "on_click", MakeCallback(this, &cGameOptions::OnColorCursor));
    ApplyAction(w + "low_quality", "on_click", MakeCallback(this, &cGameOptions::OnLowQuality));
    ApplyAction(w + "help", "on_click", MakeCallback(this, &cGameOptions::OnHelp));
    ApplyAction(w + "to_main_menu", "on_click", MakeCallback(this, &cGameOptions::OnBackMMenu));
    ApplyAction(w + "close", "on_click", MakeCallback(this, &cGameOptions::OnClose));
    ApplyActionRec("support", "on_click", MakeCallback(this, &cGameOptions::OnSupport));
    ApplyActionRec("tell_a_friend", "on_click", MakeCallback(this, &cGameOptions::OnTellAFriend));
    ApplyActionRec("subscribe", "on_click", MakeCallback(this, &cGameOptions::OnSubscribe));

    // The button is shown only on devices where Game Center is available.
    if (cGameObject* dashboard = children().FindChildEx(w + "gc_of")) {
        dashboard->SetVisible(GameCenterAPI::instance()->IsAPIAvailableOnDevice(GameCenterAPIConsts::API_GAME_CENTER));
        dashboard->SetAction("on_click", MakeCallback(this, &cGameOptions::OnChooseOF_GC));
    }
    // With a null parent the menu is not attached here, and placing it is left to the caller.
    if (parent != nullptr)
        if (cGameScene* scene = SceneIfReady())
            scene->SetParent(this, parent, cCallback<cGameObject*>());
    MainMenuButtonsManager::instance()->HandleOptions(this);
}

cGameOptions::~cGameOptions() = default;

void cGameOptions::PlayClick() { m_clickSound.Play(); }

void cGameOptions::Run()
{
    logOptionsShown();
    cGameMenuBase::Run();
    // Both volumes are read before the sliders are touched, because the slider callbacks write to
    // these same settings.
    const float music = static_cast<float>(std::atof(Setting("music_volume").c_str()));
    const float sound = static_cast<float>(std::atof(Setting("sound_volume").c_str()));

    const std::string w = kWindow;
    if (m_pFullscreen != nullptr) {
        if (sm_behavior[1] == 1) {
            m_pFullscreen->SetVisible(false);
        } else {
            m_pFullscreen->CachObject();
            m_pFullscreen->properties().SetVariable("checked", "true");
            m_pFullscreen->SetVisible(true);
        }
    }
    cGameObject* hardware = children().FindChildEx(w + "hardware_cursor");
    cGameObject* system = children().FindChildEx(w + "system_cursor");
    cGameObject* colour = children().FindChildEx(w + "color_cursor");
    if (sm_behavior[0] == 1) {
        for (cGameObject* box : {hardware, system, colour})
            if (box != nullptr)
                box->SetVisible(false);
    } else {
        if (hardware != nullptr) {
            // Switches the system cursor off before showing the hardware value, so the two
            // settings are not both true.
            WriteSetting("system_cursor", "false");
            hardware->properties().SetVariable("checked", BoolText(IsTrue(Setting("hardware_cursor"))));
        }
        if (system != nullptr) {
            WriteSetting("hardware_cursor", "false");
            system->properties().SetVariable("checked", BoolText(IsTrue(Setting("system_cursor"))));
        }
        if (colour != nullptr) {
            const bool s = IsTrue(Setting("system_cursor"));
            // One box stands for both settings and keeps them opposite: a stored system_cursor of
            // "true" makes hardware_cursor "false" and the box checked.
            WriteSetting("hardware_cursor", BoolText(!s));
            colour->properties().SetVariable("checked", BoolText(s));
        }
    }
    if (cGameObject* low = children().FindChildEx(w + "low_quality")) {
        if (sm_behavior[3] == 1) {
            low->SetVisible(false);
        } else {
            const std::string value = Setting("low_quality");
            // Compares raw text, not truth values, so "1" and "true" count as different and the
            // box is updated.
            if (Property(low, "checked") != value)
                low->properties().SetVariable("checked", value);
        }
    }
    if (cGameObject* slider = children().FindChildEx(w + "music"))
        slider->properties().SetVariable("cur", FloatText(music * 100.f));
    if (cGameObject* slider = children().FindChildEx(w + "sound"))
        slider->properties().SetVariable("cur", FloatText(sound * 100.f));
    // Cleared after the sliders are filled, so that a change signalled by the filling itself is
    // not reported as the player's.
    m_bSoundChanged = false;
    m_bMusicChanged = false;

    cMatrix4x4 local = geometry().GetLocalMatrix();
    cVector3d t = local.GetTranslation();
    // Only z is replaced; x and y keep their values. The edit is made on a local matrix, so it
    // takes effect with SetLocalMatrix.
    t.z = -1000.f;
    local.SetTranslation(t);
    geometry().SetLocalMatrix(local);
    ReportingAPI::instance()->ReportEvent(ReportingAPIConsts::EventName(1000014));
}

void cGameOptions::Update(float dt)
{
    cGameMenuBase::Update(dt);
    // Keeps the fullscreen box checked: once found unchecked, it is disabled and checked again in
    // the same update. The widescreen box is then enabled and filled from its stored setting.
    if (m_pFullscreen != nullptr && !IsChecked(m_pFullscreen)) {
        m_pFullscreen->SetEnable(false);
        m_pFullscreen->properties().SetVariable("checked", "true");
        if (m_pWidescreen != nullptr) {
            m_pWidescreen->SetEnable(true);
            m_pWidescreen->properties().SetVariable("checked", Setting("video.widescreen"));
        }
    }
}

bool cGameOptions::DoProcessInput()
{
    // OnClose fires the owner's callback, which may delete this menu. The guard notices that, and
    // the function then returns without touching any member.
    cLifeGuard life(this);
    if (KeyReleased(input_const::KEY_CLOSE))
        OnClose(nullptr);
    if (!life)
        return false;
    if (KeyPressed(input_const::POINTER_BUTTON_0) && m_pFullscreen != nullptr) {
        // A press on the fullscreen box is found here by testing its ray against its collision,
        // not through on_click, and brings up the shared OK box with an explanation.
        const cRay ray = m_pFullscreen->get_ray();
        if (m_pFullscreen->geometry().collision().IsRayIntersect(ray))
            cGameMessageBox("window_mode_title", "window_mode_text");
    }
    return cGameMenuBase::DoProcessInput();
}

void cGameOptions::OnSound(cGameObject* slider)
{
    m_bSoundChanged = true;
    // Turns the slider's 0 to 100 back into 0 to 1: a slider at 35 is stored as "0.350000".
    WriteSetting("sound_volume", FloatText(SliderValue(slider) / 100.f));
}

void cGameOptions::OnMusic(cGameObject* slider)
{
    m_bMusicChanged = true;
    WriteSetting("music_volume", FloatText(SliderValue(slider) / 100.f));
}

void cGameOptions::StepSlider(cGameObject* button, int step)
{
    PlayClick();
    // The plus and minus buttons are children of their slider, so the parent is the control to
    // move.
    cGameObject* slider = button != nullptr ? button->GetParent() : nullptr;
    if (slider == nullptr)
        return;
    // Keeps the result within 0 to 100: 95 plus 10 gives 100, and 5 minus 10 gives 0. Only the
    // slider changes here; the stored volume is written by OnSound or OnMusic.
    const float value = std::min(100.f, std::max(0.f, SliderValue(slider) + static_cast<float>(step)));
    slider->properties().SetVariable("cur", FloatText(value));
}

void cGameOptions::OnSoundPlus(cGameObject* button)
{
    // Set before the step and regardless of its result, so a tap on plus at 100 still counts as a
    // sound change when the menu closes.
    m_bSoundChanged = true;
    StepSlider(button, 10);
}

void cGameOptions::OnSoundMinus(cGameObject* button)
{
    m_bSoundChanged = true;
    StepSlider(button, -10);
}

void cGameOptions::OnMusicPlus(cGameObject* button)
{
    m_bMusicChanged = true;
    StepSlider(button, 10);
}

void cGameOptions::OnMusicMinus(cGameObject* button)
{
    m_bMusicChanged = true;
    StepSlider(button, -10);
}

void cGameOptions::OnWidescreen(cGameObject* box)
{
    if (box == nullptr || !box->IsEnabled())
        return;
    PlayClick();
    const bool checked = IsChecked(box);
    // Compared as truth values, so the video mode is set again only when the choice really differs
    // from the stored one.
    if (checked != IsTrue(Setting("video.widescreen"))) {
        WriteSetting("video.widescreen", BoolText(checked));
        ReapplyVideoMode();
    }
}

void cGameOptions::OnFullscreen(cGameObject* box)
{
    PlayClick();
    // Acts only when the box has been unchecked; a checked box ends here after the click sound.
    if (box == nullptr || IsChecked(box))
        return;
    WriteSetting("video.window", "true");
    ReapplyVideoMode();
    if (m_pWidescreen != nullptr) {
        m_pWidescreen->SetEnable(false);
        // Only the box is cleared. The video.widescreen setting stays as it was, which lets Update
        // restore the box from it.
        m_pWidescreen->properties().SetVariable("checked", "false");
    }
}

void cGameOptions::OnHardwareCursor(cGameObject* box)
{
    PlayClick();
    const bool checked = IsChecked(box);
    if (checked != IsTrue(Setting("hardware_cursor"))) {
        // Selecting one cursor switches the other off first. Unchecking the box leaves both
        // settings "false".
        WriteSetting("system_cursor", "false");
        WriteSetting("hardware_cursor", BoolText(checked));
    }
}

void cGameOptions::OnSystemCursor(cGameObject* box)
{
    PlayClick();
    const bool checked = IsChecked(box);
    if (checked != IsTrue(Setting("system_cursor"))) {
        WriteSetting("hardware_cursor", "false");
        WriteSetting("system_cursor", BoolText(checked));
    }
}

void cGameOptions::OnColorCursor(cGameObject* box)
{
    PlayClick();
    const bool checked = IsChecked(box);
    // Unlike the two handlers above, this one writes both settings on every click, always as
    // opposites.
    WriteSetting("hardware_cursor", BoolText(!checked));
    WriteSetting("system_cursor", BoolText(checked));
}

void cGameOptions::OnLowQuality(cGameObject*) { }

void cGameOptions::OnHelp(cGameObject*)
{
    PlayClick();
    // The menu does not stop itself here, unlike in OnClose; that is up to whoever set the action.
    FireAction(*m_pOnHelp);
}

void cGameOptions::OnBackMMenu(cGameObject*)
{
    PlayClick();
    FireAction(*m_pOnBackToMainMenu);
}

void cGameOptions::OnClose(cGameObject*)
{
    // A second close request while the menu is already going away is ignored, so the token and the
    // close action are not sent twice.
    if (!IsFormShowing(this))
        return;
    int token = 0;
    // The case with both flags must be tested first, or the music branch would catch it. With
    // neither flag set the token stays 0 and nothing is reported.
    if (m_bSoundChanged && m_bMusicChanged)
        token = 1000028;
    else if (m_bMusicChanged)
        token = 1000027;
    else if (m_bSoundChanged)
        token = 1000026;
    if (token != 0)
        ReportingAPI::instance()->ReportToken(token);
    PlayClick();
    cGameMenuBase::Stop();
    // Fired last because the callback may delete the menu; no member may be used after it.
    FireAction(*m_pOnClose);
}

void cGameOptions::OnSupport(cGameObject*)
{
    std::string link = TextUtf8("support");
    // The shorter text key has priority, and the second one is used only when the first yields no
    // text.
    if (link.empty())
        link = TextUtf8("tell_a_friend/support");
    ReportingAPI::instance()->ReportToken(1000029);
    ReportingAPI::instance()->ReportCustomEvent(ReportingAPIConsts::API(0), "Support tapped", "", "");
    BrowserAPI::instance()->ShowBrowser(link);
}

// Without the placeholder the body comes back unchanged and without the HTML wrapper. Otherwise
// only the first placeholder is filled: "Get it: %link%" with the link "L" becomes "Get it: L"
// inside html and body tags.
std::string cGameOptions::MakeTellAFriendBody(const std::string& body, const std::string& link)
{
    const std::string placeholder = "%link%";
    const std::size_t at = body.find(placeholder);
    if (at == std::string::npos)
        return body;
    std::string filled = body;
    filled.replace(at, placeholder.size(), link);
    return "<html><head/><body>" + filled + "</body></html>";
}

void cGameOptions::OnTellAFriend(cGameObject* sender)
{
    ReportingAPI::instance()->ReportToken(1000021);
    const std::string subject = TextUtf8("tell_a_friend/tell_a_friend_1");
    const std::string body = MakeTellAFriendBody(TextUtf8("tell_a_friend/tell_a_friend_2"),
                                                 Setting("app_store_tell_a_friend_link"));
    // A call with a null sender leaves the menu open. Subject and body are built beforehand, as
    // closing may delete the menu.
    if (sender != nullptr)
        OnClose(nullptr);
    OpenSendMessageWindow(body, subject);
}

void cGameOptions::OnSubscribe(cGameObject*)
{
    LOG_MESSAGE("cGameOptions::OnSubscribe");
    OpenEmailApp();
    ReportingAPI::instance()->ReportToken(1000011);
}

void cGameOptions::OnChooseOF_GC(cGameObject*)
{
    GameCenterAPI::instance()->ShowDashboard(GameCenterAPIConsts::WindowID(3), GameCenterAPIConsts::API(3));
    // Reported after the dashboard call, whose outcome is not looked at.
    ReportingAPI::instance()->ReportToken(1000031);
}
