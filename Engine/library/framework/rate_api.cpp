/*
 * Asks the player to rate the game, reports the answer and keeps it in the profile. A request
 * opens a prompt by setting m_promptOpen, and the answer comes back through OnRated, which reports
 * it, calls the stored callback and then frees the prompt. Both kinds of prompt share that flag
 * and answer path, so only one can be open at a time.
 */
#include "rate_api.h"

#include <atomic>
#include <cstdio>

#include "browser_api.h"
#include "platform.h"
#include "reporting_api.h"
#include "service_bridges.h"
#include "stream.h"
#include "utils.h"

namespace {

// Installed by the shared windows on the loading screen's thread.
std::atomic<RateAPI::tRatingFormMaker> g_formMaker{nullptr};

}  // namespace

void RateAPI::SetRatingFormMaker(tRatingFormMaker maker) { g_formMaker = maker; }

RateAPI::RateAPI()
{
    if (ProfileManagerBase* registry = ProfileManagerBase::GetRegistry())
        registry->RegisterDataHolder(kHolderId, this, true, false, kHolderVersion);
}

RateAPI::~RateAPI() = default;

bool RateAPI::ShowRatingRequest(const std::string& table, const cCallback<RateResult>& on_complete, int index)
{
    if (isFeaturesSupported("no_ratings") || m_rated)
        return false;
    // An index of -1 skips the order test. With m_lastIndex at 3, an index of 3 is refused, while
    // 4 is taken and stored.
    if ((index != -1 && index <= m_lastIndex) || m_promptOpen)
        return false;
    m_onComplete = on_complete;
    m_promptOpen = true;
    if (index != -1)
        m_lastIndex = index;
    Singletone<ReportingAPI>::instance()->ReportCustomEvent(ReportingAPIConsts::API_ALL, "ratePrompt_shown", "", "");
    m_openPageOnYes = false;
    ShowToRatingRequest(table, MakeCallback(this, &RateAPI::OnRated));
    return true;
}

bool RateAPI::ShowRatingRequest(int index)
{
    // An earlier no blocks this short form; the overload with a table does not look at m_declined.
    if (m_declined)
        return false;
    return ShowRatingRequest(std::string(), cCallback<RateResult>(), index);
}

bool RateAPI::ShowSimpleRating()
{
    // Read once, so the null test and the call use the same pointer even if another thread
    // installs a maker in between.
    const tRatingFormMaker maker = g_formMaker.load();
    if (m_promptOpen || maker == nullptr)
        return false;
    // Set before the form is made because OnRated drops an answer when no prompt is open; a failed
    // maker takes both flags back.
    m_promptOpen = true;
    m_openPageOnYes = true;
    if (!maker(false, MakeCallback(this, &RateAPI::OnRated))) {
        m_promptOpen = false;
        m_openPageOnYes = false;
        return false;
    }
    return true;
}

void RateAPI::OnRated(RateResult result)
{
    if (!m_promptOpen)
        return;
    // A yes counts as rated only with a connection; the other answers put the mark back to false.
    m_rated = IsInternetConnection();
    tReportingParams params;
    int position = -1;  // the answer's listed value in event 1000010
    switch (result) {
    case RESULT_NO:
        m_rated = false;
        m_declined = true;
        params.push_back({"no", "button"});
        position = 2;
        break;
    case RESULT_LATER:
        m_rated = false;
        params.push_back({"later", "button"});
        position = 1;
        break;
    case RESULT_YES_IN_GAME:
        params.push_back({"yes", "button"});
        result = RESULT_YES;
        position = 0;
        break;
    case RESULT_YES:
        position = 0;
        break;
    default:
        m_rated = false;
        break;
    }
    ReportingAPI* reporting = Singletone<ReportingAPI>::instance();
    reporting->ReportFull(ReportingAPIConsts::API_ALL, "ratePrompt_tiped", params, false);
    {
        // Leaving this block sends the event, before the callback runs. A position of -1 makes it
        // invalid, so an unknown answer sends nothing here. For a no, position 2 picks the third
        // value of the first parameter, and parameter 3 then gets its first value with @N@
        // replaced by the last index.
        ReportingEvent event(ReportingAPIConsts::EVENT_RATE_ANSWER, position);
        if (m_lastIndex != -1 && position >= 0) {
            event.SetValue(position + 1, 0);
            char text[16];
            std::snprintf(text, sizeof(text), "%i", m_lastIndex);
            event.ReplaceString("N", text);
        }
    }
    // Emptied before the call, so a callback that sets a new one keeps it.
    const cCallback<RateResult> done = m_onComplete;
    m_onComplete.reset();
    done(result);
    m_promptOpen = false;
    if (m_openPageOnYes) {
        if (result == RESULT_YES)
            Singletone<BrowserAPI>::instance()->ShowBrowser(BrowserAPI::URL_RATE);
        m_openPageOnYes = false;
    }
}

void RateAPI::Load(const std::wstring& /*name*/, cStream* block, int /*version*/)
{
    int32_t last = 0;
    bool rated = false;
    bool declined = false;
    if (block != nullptr) {
        // The read order must match Save: index, rated, declined.
        block->get(last);
        block->get(rated);
        block->get(declined);
    }
    m_lastIndex = last;
    m_rated = rated;
    m_declined = declined;
    m_onComplete.reset();
    m_promptOpen = false;
}

void RateAPI::Save(const std::wstring& /*name*/, cStream* block)
{
    if (block == nullptr)
        return;
    block->put(static_cast<int32_t>(m_lastIndex));
    block->put(m_rated);
    block->put(m_declined);
}

void RateAPI::CreateNew(const std::wstring& /*name*/)
{
    m_promptOpen = false;
    m_onComplete.reset();
    m_lastIndex = -1;
    m_rated = false;
}
