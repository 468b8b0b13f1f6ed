// The rating alert (RatingReq).  The alert asks "rating_title" and
// "rating_question" of the strings table ("RateMe" when none is named) with
// the buttons "no", "yes" and "later"; its answer is 0 yes (the rating page
// then opens), 1 no, 2 later.  It is drawn over the game while a player can
// answer it; in headless runs the setting "rating.answer" answers (later by
// default), and while the service is off nothing is asked and the answer is
// later.  Answers reach the game at the next frame.
#include "rating_req.h"

#include <mutex>

#include "app_settings.h"
#include "backend_internal.h"
#include "browser_api.h"
#include "native_ui.h"
#include "service_backends.h"
#include "service_bridges.h"
#include "service_replies.h"

namespace {

struct sRatingState {
    std::mutex lock;
    cCallback<RateAPI::RateResult> kept;
};

sRatingState& State()
{
    static sRatingState* state = new sRatingState();
    return *state;
}

RateAPI::RateResult ConfiguredAnswer(enServiceMode mode)
{
    if (mode == enServiceMode::Off)
        return RateAPI::RESULT_LATER;
    const int answer = cAppSettings::Shared().GetInt("rating.answer", RateAPI::RESULT_LATER);
    if (answer == RateAPI::RESULT_YES || answer == RateAPI::RESULT_NO)
        return static_cast<RateAPI::RateResult>(answer);
    return RateAPI::RESULT_LATER;
}

// The alert's buttons: 0 "no", 1 "yes", 2 "later".
int ButtonOf(RateAPI::RateResult answer)
{
    return answer == RateAPI::RESULT_YES ? 1 : answer == RateAPI::RESULT_NO ? 0 : 2;
}

RateAPI::RateResult AnswerOf(int button)
{
    return button == 1 ? RateAPI::RESULT_YES : button == 2 ? RateAPI::RESULT_LATER : RateAPI::RESULT_NO;
}

}  // namespace

void service_backend::RestartRating()
{
    sRatingState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.kept.reset();
}

RatingReq& RatingReq::init()
{
    static RatingReq* req = new RatingReq();
    return *req;
}

void RatingReq::OpenToRatingRequest(const std::string& table)
{
    sNativeAlert alert;
    alert.message = LocalizedString(table, "rating_title") + "\n" + LocalizedString(table, "rating_question");
    alert.cancel = LocalizedString(table, "no");
    alert.others = {LocalizedString(table, "yes"), LocalizedString(table, "later")};
    const RateAPI::RateResult configured = ConfiguredAnswer(cServiceBackends::Mode("rating"));
    alert.headless_button = ButtonOf(configured);
    alert.clicked = [this, table](int button) {
        if (cServiceBackends::Mode("rating") == enServiceMode::Log)
            cServiceBackends::Log("rating", "ShowToRatingRequest",
                                  {{"table", table}, {"answer", service_backend::Number(AnswerOf(button))}});
        alertViewClickedButtonAtIndex(button);
    };
    iNativeUi* ui = GetNativeUi();
    if (ui != nullptr && ui->CanShowAlerts()) {
        ui->ShowAlert(alert);
        return;
    }
    // No player to ask: the configured answer, recorded as asked.
    if (cServiceBackends::Mode("rating") == enServiceMode::Log)
        cServiceBackends::Log("rating", "ShowToRatingRequest",
                              {{"table", table}, {"answer", service_backend::Number(configured)}});
    const int button = alert.headless_button;
    PostServiceReply([this, button] { alertViewClickedButtonAtIndex(button); });
}

void RatingReq::alertViewClickedButtonAtIndex(int button)
{
    cCallback<RateAPI::RateResult> done;
    {
        sRatingState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        done = state.kept;
        state.kept.reset();
    }
    done(AnswerOf(button));
    if (button == 1)
        OnRate();
}

void RatingReq::OnRate() { Singletone<BrowserAPI>::instance()->ShowBrowser(BrowserAPI::URL_RATE); }

void ShowToRatingRequest(const std::string& table, const cCallback<RateAPI::RateResult>& done)
{
    {
        sRatingState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        state.kept = done;
    }
    const std::string name = table.empty() ? "RateMe" : table;
    if (cServiceBackends::Mode("rating") == enServiceMode::Off) {
        // No alert: the answer is later.
        PostServiceReply([] { RatingReq::init().alertViewClickedButtonAtIndex(2); });
        return;
    }
    RatingReq::init().OpenToRatingRequest(name);
}
