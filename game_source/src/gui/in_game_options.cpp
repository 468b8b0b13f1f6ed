/*
 * Drives the in-game menu, whose buttons all close it first; main menu and replay then raise an
 * action for the owner to handle, and options brings up the options form. That form lives in the
 * slot m_optionsForm, which loads it on demand and has the camera as parent when a scene is ready.
 */
#include "in_game_options.h"

#include "game_camera.h"
#include "game_scene.h"
#include "options_form_setup.h"
#include "windows_support.h"

InGameOptions::InGameOptions(const std::string& scene) : cGameMenuBase("In Game Options Menu", nullptr)
{
    LoadSceneInto(this, scene);
    m_toMainMenu = children().FindChildEx("window_options/to_main_menu");
    m_close = children().FindChildEx("window_options/close");
    m_options = children().FindChildEx("window_options/options");
    ApplyAction("window_options/to_main_menu", "on_click", MakeCallback(this, &InGameOptions::OnMainMenu));
    ApplyAction("window_options/close", "on_click", MakeCallback(this, &InGameOptions::OnClose));
    ApplyAction("window_options/options", "on_click", MakeCallback(this, &InGameOptions::OnOptions));
    ApplyAction("window_options/replay", "on_click", MakeCallback(this, &InGameOptions::OnReplay));
    m_appearSound = "window";
    m_disappearSound = "close_window";
    m_optionsForm.m_name = "options";
    if (cGameScene* scene = SceneIfReady())
        m_optionsForm.m_pParent = scene->GetCamera();
}

// The slot goes first, and the options form with it.
InGameOptions::~InGameOptions() = default;

void InGameOptions::OnMainMenu(cGameObject*)
{
    Stop();
    CallAction("on_mainmenu");
}

void InGameOptions::OnReplay(cGameObject*)
{
    Stop();
    CallAction("on_replay");
}

void InGameOptions::OnClose(cGameObject*) { Stop(); }

void InGameOptions::OnOptions(cGameObject*)
{
    Stop();
    if (m_optionsForm.m_pForm == nullptr) {
        m_optionsForm.Load(true);
    } else {
        // A form still in the slot is run again instead of loading a second one, and m_onRun is
        // called by hand on this path.
        cGameOptions* form = m_optionsForm.m_pForm;
        form->m_bDeleteOnStop = m_optionsForm.m_bDeleteOnStop;
        form->Run();
        m_optionsForm.m_onRun(form);
    }
    // Read again because Load may just have filled the slot; if it is still null, there is nothing
    // to set up.
    cGameOptions* form = m_optionsForm.m_pForm;
    if (form == nullptr)
        return;
    // Closed, it deletes itself and the slot forgets it.
    form->m_bDeleteOnStop = true;
    PrepareOptionsForm(form, MakeCallback(this, &InGameOptions::OniCloudCheckboxChange));
}

void InGameOptions::OniCloudCheckboxChange(cGameObject*)
{
    // The sender is ignored: the checkbox is looked up in the current form, and an empty slot
    // passes null on.
    ToggleCloudOption(m_optionsForm.m_pForm != nullptr ? m_optionsForm.m_pForm->children().FindChildRec("icloud")
                                                       : nullptr);
}

// Stays true when OnOptions swaps the menu for the options form, as either one being visible is
// enough.
bool InGameOptions::IsHold()
{
    if (IsVisible())
        return true;
    const cGameOptions* options = m_optionsForm.m_pForm;
    return options != nullptr && options->IsVisible();
}
