// Links, mail and messages.  Links are records of the "browser" log and go
// to the delegate's routing (native_ui.h): the rating links to the
// desktop's browser, the more-games id nowhere, every other id to the web
// page over the game.  They open in the desktop's browser (xdg-open) only
// when "links.allow_open" is on, and only http and https links.  Mail,
// messages and the newsletter form are records of the "mail" log and open
// the composer or the form over the game.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "app_settings.h"
#include "backend_internal.h"
#include "browser_api.h"
#include "log.h"
#include "native_ui.h"
#include "service_backends.h"
#include "service_bridges.h"

extern char** environ;

namespace {

// Where the phone opened each link id.
const char* TargetOf(int id)
{
    switch (id) {
    case BrowserAPI::URL_MORE_GAMES:
        return "more_games";
    case BrowserAPI::URL_RATE:
    case BrowserAPI::URL_RATE_2:
        return "browser";
    default:
        return "web_page";
    }
}

// Only plain web links, handed over as one argument (no shell): a link can
// never become an option or a command.
bool IsOpenableLink(const std::string& link)
{
    if (link.compare(0, 7, "http://") != 0 && link.compare(0, 8, "https://") != 0)
        return false;
    for (unsigned char c : link)
        if (c <= 0x20 || c == 0x7F)
            return false;
    return true;
}

void OpenWithDesktop(const std::string& link)
{
    if (!IsOpenableLink(link)) {
        LOG_WARNING("not opening \"%s\": only http and https links open", link.c_str());
        return;
    }
    std::string program = "xdg-open";
    std::string argument = link;
    char* argv[] = {&program[0], &argument[0], nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        LOG_ERROR("cannot start xdg-open: %s", std::strerror(error));
        return;
    }
    // Reaped in the background; the game does not wait for the browser.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

// The game's store link: the configured one in place of the given one.
std::string StoreLink(const std::string& given)
{
    const std::string configured = cAppSettings::Shared().GetText("links.store_link");
    return configured.empty() ? given : configured;
}

std::string GameLink() { return StoreLink(Singletone<BrowserAPI>::instance()->GetUrl(BrowserAPI::URL_GAME_LINK)); }

void MailRecord(const char* call, const cServiceBackends::tFields& fields)
{
    if (cServiceBackends::Mode("mail") == enServiceMode::Log)
        cServiceBackends::Log("mail", call, fields);
}

}  // namespace

bool OpenInDesktopBrowser(const std::string& link)
{
    if (!cAppSettings::Shared().GetBool("links.allow_open", false))
        return false;
    OpenWithDesktop(link);
    return IsOpenableLink(link);
}

std::string MailBodyHtml(const std::string& body)
{
    std::string html;
    for (char c : body) {
        switch (c) {
        case '&': html += "&amp;"; break;
        case '<': html += "&lt;"; break;
        case '>': html += "&gt;"; break;
        case '"': html += "&quot;"; break;
        case '\'': html += "&#39;"; break;
        case '\n': html += "<br>\n"; break;
        default: html += c; break;
        }
    }
    return html;
}

void ShowBrowserWithSpecUrl(const std::string& link, int id)
{
    if (cServiceBackends::Mode("browser") != enServiceMode::Log)
        return;
    const std::string target_link = id == BrowserAPI::URL_GAME_LINK ? StoreLink(link) : link;
    const char* target = TargetOf(id);
    const bool open = id != BrowserAPI::URL_MORE_GAMES && cAppSettings::Shared().GetBool("links.allow_open", false);
    cServiceBackends::Log("browser", "ShowBrowserWithSpecUrl",
                          {{"id", service_backend::Number(id)}, {"link", target_link}, {"target", target},
                           {"opened", service_backend::Flag(open && IsOpenableLink(target_link))}});
    // The delegate routes the link (the web page opens over the game and
    // hands the page to the desktop's browser); without it the link opens
    // here.
    if (iNativeUi* ui = GetNativeUi())
        ui->OpenBrowser(target_link, id);
    else if (open)
        OpenWithDesktop(target_link);
}

void OpenEmailApp()
{
    if (cServiceBackends::Mode("mail") != enServiceMode::Log)
        return;
    MailRecord("OpenEmailApp", {});
    if (iNativeUi* ui = GetNativeUi())
        ui->OpenSubscribe();
}

std::string MailGameLink() { return GameLink(); }

void OpenSendMessageWindow(const std::string& text)
{
    if (cServiceBackends::Mode("mail") != enServiceMode::Log)
        return;
    MailRecord("OpenSendMessageWindow", {{"text", text}, {"link", GameLink()}});
    if (iNativeUi* ui = GetNativeUi())
        ui->OpenSendMessageWin(text);
}

void OpenSendMessageWindow(const std::string& body, const std::string& subject)
{
    if (cServiceBackends::Mode("mail") != enServiceMode::Log)
        return;
    MailRecord("OpenSendMessageWindow", {{"body", body}, {"subject", subject}});
    if (iNativeUi* ui = GetNativeUi())
        ui->OpenSendMessageWinWithArgs(body, subject);
}

bool ShowZVQNewsletter(const cCallback<bool>& /*closed*/)
{
    // There is no partner newsletter: the form never closes, so the
    // callback is never called.
    MailRecord("ShowZVQNewsletter", {});
    return true;
}

int GetMoreGamesCount() { return 0; }

bool IsNewsletterWasSend() { return false; }
