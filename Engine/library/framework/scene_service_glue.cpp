// The framework's facades behind the scene's services: what buttons ask of
// analytics, outside links, mail and messages and the rating prompt.
#include "base_app.h"
#include "browser_api.h"
#include "rate_api.h"
#include "reporting_api.h"
#include "scene_services.h"
#include "service_bridges.h"

namespace {

// The scene hands events over as plain numbers, which are cast here without a range check, so they
// have to agree with the values of EventName.
void ReportEvent(int id, const std::string& value)
{
    ReportingAPI::instance()->ReportEvent(static_cast<ReportingAPIConsts::EventName>(id), value);
}

void ReportToken(int token) { ReportingAPI::instance()->ReportToken(token); }

void ShowBrowser(int id) { BrowserAPI::instance()->ShowBrowser(static_cast<BrowserAPI::UrlID>(id)); }

void OpenEmail() { OpenEmailApp(); }

void OpenMessage(const std::string& text) { OpenSendMessageWindow(text); }

// The prompt's answer handed on as the plain number the scene takes.
class cRateAnswer : public cDelegate<RateAPI::RateResult> {
public:
    explicit cRateAnswer(const cCallback<int>& done) : m_done(done) { }
    // The identity comes from the wrapped callback and not from this adapter, which is created
    // anew for each request.
    std::uintptr_t GetArg1() const override { return reinterpret_cast<std::uintptr_t>(m_done.get()); }
    std::uintptr_t GetArg2() const override { return 0; }
    void Call(RateAPI::RateResult result) override { m_done(static_cast<int>(result)); }

private:
    cCallback<int> m_done;
};

bool ShowRating(const std::string& table, const cCallback<int>& done, int index)
{
    // The request expects a callback that takes a RateResult, while the scene only knows int; the
    // adapter bridges the two, and the return value of the request goes back unchanged.
    return RateAPI::instance()->ShowRatingRequest(table, cCallback<RateAPI::RateResult>(new cRateAnswer(done)), index);
}

bool IsRated() { return RateAPI::instance()->IsRatedByCurrentProfile(); }

}  // namespace

// Fills the table of services with the functions above, or sets the same entries back to null when
// install is false. A service added here needs both halves of its line, or its pointer stays
// behind after removal.
void InstallFrameworkSceneServices(bool install)
{
    sSceneServices& services = GetSceneServices();
    services.report_event = install ? &ReportEvent : nullptr;
    services.report_token = install ? &ReportToken : nullptr;
    services.show_browser = install ? &ShowBrowser : nullptr;
    services.open_email_app = install ? &OpenEmail : nullptr;
    services.open_send_message_window = install ? &OpenMessage : nullptr;
    services.show_rating_request = install ? &ShowRating : nullptr;
    services.is_rated_by_current_profile = install ? &IsRated : nullptr;
}
