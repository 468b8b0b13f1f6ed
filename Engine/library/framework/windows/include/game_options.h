#pragma once
// cGameOptions: the options window, a modal menu built from the scene named
// by its owner.  It sets the sound and music volumes (sliders and their
// plus and minus buttons, in steps of 10 of 100), shows the display-mode
// and cursor choices of the settings store, and offers the support page,
// mail to a friend, the newsletter sign-up and the online dashboard.  Its
// owner hears of three buttons through the actions "back_to_mmenu", "help"
// and "close" (each with the form); only close stops the form.
//
//     safe_game_form<cGameOptions, false> m_options;   // name: the scene
//     m_options.m_name = "options";
//     m_options.Load(false);
//     m_options.m_pForm->SetAction("close", MakeCallback(this, &cMenu::OnOptionsClosed));
//     m_options.m_pForm->Run();
//
// Settings: "sound_volume" and "music_volume" (0..1, written "%f"),
// "video.widescreen", "video.window", "hardware_cursor", "system_cursor",
// "low_quality", "app_store_tell_a_friend_link".  Closing reports which
// volumes the player changed (tokens 1000026 sound, 1000027 music, 1000028
// both).  The display-mode boxes stay disabled on this platform; a tap on
// the fullscreen box explains why in an OK box.  Every control is optional.
// Game thread, except the constructor (a form-loading thread may build it).
#include <string>

#include "callback.h"
#include "game_form.h"
#include "scene_services.h"

class cGameOptions : public cGameMenuBase {
public:
    // Four switches read when the form shows: 1 in the first hides the
    // cursor boxes, in the second the fullscreen box, in the fourth the
    // low-quality box (the third is not read).  0, 0, 0, 1 here.
    static int sm_behavior[4];

    // Builds the form from the scene resource `sceneName`; with a parent,
    // queues its attachment there.
    cGameOptions(const std::string& sceneName, cGameObject* parent);

    void Run() override;
    void Update(float dt) override;
    bool DoProcessInput() override;

    void OnSound(cGameObject* slider);
    void OnMusic(cGameObject* slider);
    void OnSoundPlus(cGameObject* button);
    void OnSoundMinus(cGameObject* button);
    void OnMusicPlus(cGameObject* button);
    void OnMusicMinus(cGameObject* button);
    void OnFullscreen(cGameObject* box);
    void OnWidescreen(cGameObject* box);
    void OnHardwareCursor(cGameObject* box);
    void OnSystemCursor(cGameObject* box);
    void OnColorCursor(cGameObject* box);
    void OnLowQuality(cGameObject* box);
    void OnHelp(cGameObject* sender);
    void OnBackMMenu(cGameObject* sender);
    void OnClose(cGameObject* sender);
    void OnSupport(cGameObject* sender);
    void OnTellAFriend(cGameObject* sender);
    void OnSubscribe(cGameObject* sender);
    void OnChooseOF_GC(cGameObject* sender);

    bool IsSoundChanged() const { return m_bSoundChanged; }
    bool IsMusicChanged() const { return m_bMusicChanged; }

    // The mail body with the link put in place of the first "%link%" and
    // wrapped as an HTML page; a body without the placeholder comes back as
    // it is.
    static std::string MakeTellAFriendBody(const std::string& body, const std::string& link);

protected:
    ~cGameOptions() override;

private:
    // Moves a slider's "cur" by `step`, kept within 0..100.
    void StepSlider(cGameObject* button, int step);
    void PlayClick();

    cCallback<cGameObject*>* m_pOnBackToMainMenu;
    cCallback<cGameObject*>* m_pOnHelp;
    cCallback<cGameObject*>* m_pOnClose;
    cSoundRef m_clickSound;
    bool m_bSoundChanged = false;
    bool m_bMusicChanged = false;
    cGameObject* m_pWidescreen = nullptr;
    cGameObject* m_pFullscreen = nullptr;
};
