/*
 * Ties the newsletter and more-games buttons of the menu and options forms to two handlers, each
 * of which reports the tap to the analytics before it opens anything. The manager stores neither
 * form, and a null form is ignored.
 */
#include "main_menu_buttons.h"

#include "browser_api.h"
#include "game_form.h"
#include "reporting_api.h"
#include "service_bridges.h"

void MainMenuButtonsManager::SetMainMenu(cGameForm* menu)
{
    if (menu != nullptr)
        menu->ApplyActionRec("newsletter_zvq", "on_click", MakeCallback(this, &MainMenuButtonsManager::OnNewsLetter));
}

void MainMenuButtonsManager::HandleOptions(cGameForm* options)
{
    if (options == nullptr)
        return;
    // The same handler serves this button on both forms, so its report does not tell which form
    // was tapped.
    options->ApplyActionRec("newsletter_zvq", "on_click", MakeCallback(this, &MainMenuButtonsManager::OnNewsLetter));
    options->ApplyActionRec("more_games", "on_click", MakeCallback(this, &MainMenuButtonsManager::OnMoreGames));
}

void MainMenuButtonsManager::OnNewsLetter(cGameObject* /*button*/)
{
    Singletone<ReportingAPI>::instance()->ReportCustomEvent(ReportingAPIConsts::API_ALL, "iZembra_email_tapped", "",
                                                            "");
    ShowZVQNewsletter(m_onNewsletterClosed);
}

void MainMenuButtonsManager::OnMoreGames(cGameObject* /*button*/)
{
    Singletone<ReportingAPI>::instance()->ReportToken(ReportingAPIConsts::TOKEN_MORE_GAMES);
    Singletone<BrowserAPI>::instance()->ShowBrowser(BrowserAPI::URL_MORE_GAMES);
}
