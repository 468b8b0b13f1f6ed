#pragma once
// The in-game rating question: a modal menu that asks whether the player
// wants to rate the game, answers once, when it has stopped, through the
// completion it was built with (1 declined, 2 later, 3 agreed; the value 3
// stands until another answer), and then deletes itself.  RateMenuBase holds
// the question; RateMenu adds numbered decoration buttons ("but1", "but2",
// ...) whose fully shown picture zooms in on a tap ("tap") and back on the
// next press ("untap"), then carries on with the window's "working" motion
// in step.
//
//     RateMenu* menu = new RateMenu(MakeCallback(rate, &RateAPI::OnRatedByForm));
//     menu->Run();           // hangs under the camera; deleted after answering
//
// Layout: the scene "window_rating", else "rating"; buttons "rate_now" and
// "rate" agree, "no" declines, "remind" and "cancel" (and the close key)
// ask later.  A window with no layout at all declines as soon as it runs.
// Game thread only.
#include "callback.h"
#include "game_form.h"
#include "rate_api.h"

class RateMenuBase : public cGameMenuBase {
public:
    explicit RateMenuBase(const cCallback<RateAPI::RateResult>& onResult);

    bool DoProcessInput() override;
    void Run() override;
    // Sends the answer, then the form's step.
    void OnStopped() override;

    virtual void OnRate(cGameObject* sender);
    virtual void OnLatter(cGameObject* sender);
    virtual void OnCancel(cGameObject* sender);

    RateAPI::RateResult GetAnswer() const { return m_answer; }

protected:
    ~RateMenuBase() override;

    cCallback<RateAPI::RateResult> m_onResult;
    RateAPI::RateResult m_answer = RateAPI::RESULT_YES_IN_GAME;
};

class RateMenu : public RateMenuBase {
public:
    explicit RateMenu(const cCallback<RateAPI::RateResult>& onResult);

    bool DoProcessInput() override;
    void Update(float dt) override;

    // Binds "but1", "but2", ... up to the first missing number.
    void RegisterZoomButtons();
    void OnZoomButton(cGameObject* button);

    cGameObject* GetZoomed() const { return m_pZoomed; }
    cGameObject* GetTappedButton() const { return m_pTappedButton; }
    bool IsUntapping() const { return m_bUntapping; }

protected:
    ~RateMenu() override;

private:
    cGameObject* m_pTappedButton = nullptr;
    cGameObject* m_pZoomed = nullptr;
    bool m_bUntapping = false;
};

// Installs RateMenu as the rating service's in-game form.
void InstallRateMenu();
