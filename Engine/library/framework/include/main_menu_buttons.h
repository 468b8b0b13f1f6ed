#pragma once
// The two buttons the main menu and the options window share: the partner
// newsletter ("newsletter_zvq") and the more-games button ("more_games").
// The forms hand themselves over; their buttons' "on_click" then report to
// analytics and call the platform.
//
//     MainMenuButtonsManager* buttons = MainMenuButtonsManager::instance();
//     buttons->SetMainMenu(menu);                  // newsletter only
//     buttons->HandleOptions(options);             // both buttons
//     buttons->SetOnNewsLetterCallBack(MakeCallback(menu, &cMenu::OnNewsletterClosed));
//
// A form without one of the buttons gets nothing bound for it.  Game thread
// only.  The start-up makes it the last singleton to go (move_to_last).
#include "callback.h"
#include "singleton.h"

class cGameForm;
class cGameObject;

class MainMenuButtonsManager : public Singletone<MainMenuButtonsManager> {
public:
    void SetMainMenu(cGameForm* menu);
    void HandleOptions(cGameForm* options);
    // Handed to the platform whenever the newsletter is shown.
    void SetOnNewsLetterCallBack(const cCallback<bool>& closed) { m_onNewsletterClosed = closed; }

    // Report the tap, then open the sign-up or the more-games link.
    void OnNewsLetter(cGameObject* button);
    void OnMoreGames(cGameObject* button);

private:
    cCallback<bool> m_onNewsletterClosed;
};
