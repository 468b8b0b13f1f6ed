// The rating alert.  There is no alert window here: the answer is the
// setting "rating.answer" (0 yes, 1 no, 2 later; later by default, and
// always later while the service is off), delivered at the next frame.  On
// yes the rating page opens, as the alert does.
#include <mutex>

#include "app_settings.h"
#include "backend_internal.h"
#include "browser_api.h"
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

void Answer(RateAPI::RateResult answer)
{
    cCallback<RateAPI::RateResult> done;
    {
        sRatingState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        done = state.kept;
        state.kept.reset();
    }
    done(answer);
    if (answer == RateAPI::RESULT_YES)
        Singletone<BrowserAPI>::instance()->ShowBrowser(BrowserAPI::URL_RATE);
}

}  // namespace

void service_backend::RestartRating()
{
    sRatingState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.kept.reset();
}

void ShowToRatingRequest(const std::string& table, const cCallback<RateAPI::RateResult>& done)
{
    {
        sRatingState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        state.kept = done;
    }
    const enServiceMode mode = cServiceBackends::Mode("rating");
    const RateAPI::RateResult answer = ConfiguredAnswer(mode);
    if (mode == enServiceMode::Log)
        cServiceBackends::Log("rating", "ShowToRatingRequest",
                              {{"table", table.empty() ? "RateMe" : table}, {"answer", service_backend::Number(answer)}});
    PostServiceReply([answer] { Answer(answer); });
}
