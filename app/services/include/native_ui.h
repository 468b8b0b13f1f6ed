#pragma once
// What the outside-service glue asks of the native screens: alerts, the
// in-app web page, the mail composer, the newsletter form, the leaderboard
// screens.  The app delegate installs the screens it draws over the game
// (app/delegate: native_screens.h); without them (unit tests, runs without
// a view) the glue goes on as if each screen had closed at once, and an
// alert is answered by its headless button.
//
//     sNativeAlert alert;
//     alert.message = "Sorry, no rewards are currently available.";
//     alert.cancel = "OK";
//     ShowNativeAlert(alert);            // drawn over the game, or answered
//
// Texts of the phone's localised strings tables are the engine's texts,
// chapter "default", section the table's name:
//
//     LocalizedString("RateMe", "rating_title")
#include <functional>
#include <string>
#include <vector>

struct sNativeAlert {
    std::string title;
    std::string message;
    std::string cancel;               // button 0 ("" : none)
    std::vector<std::string> others;  // buttons 1, 2, ...
    // The button tapped, on the game thread (may be empty).
    std::function<void(int button)> clicked;
    // Which button a run without a player answers (-1: none, the alert is
    // only logged).
    int headless_button = 0;
};

class iNativeUi {
public:
    virtual ~iNativeUi() = default;
    // Alerts are drawn only when a player can answer them.
    virtual bool CanShowAlerts() = 0;
    virtual void ShowAlert(const sNativeAlert& alert) = 0;
    // The delegate's OpenBrowser: (link, id).
    virtual void OpenBrowser(const std::string& link, int id) = 0;
    // The delegate's OpenSubscribe (the newsletter form).
    virtual void OpenSubscribe() = 0;
    // The delegate's mail composer: a body of the text and the game's link
    // (MailGameLink) without a subject, or the given body and subject.  An
    // earlier composer goes first.
    virtual void OpenSendMessageWin(const std::string& text) = 0;
    virtual void OpenSendMessageWinWithArgs(const std::string& body, const std::string& subject) = 0;
    // The leaderboard service's own screens (achievements or leaderboards);
    // `closed` is called when it goes.
    virtual void ShowLeaderboardScreen(bool achievements, std::function<void()> closed) = 0;
};

// Not owned; null takes the screens away.
void SetNativeUi(iNativeUi* ui);
iNativeUi* GetNativeUi();

// Shows the alert when a player can answer it; otherwise logs it and
// answers its headless button (at the next frame).
void ShowNativeAlert(const sNativeAlert& alert);

// The text of a localised strings table, or the key itself when the table
// has none (as the phone answers).
std::string LocalizedString(const std::string& table, const std::string& key);

// Opens an http or https link in the desktop's browser when the setting
// "links.allow_open" allows it; answers whether it was handed over.
bool OpenInDesktopBrowser(const std::string& link);

// The game's link a shared message ends with (the configured store link
// in place of the browser facade's game link).
std::string MailGameLink();

// The mail composer's body as HTML: "&", "<", ">", quotes escaped, each line
// break kept as "<br>" and a line break.
std::string MailBodyHtml(const std::string& body);
