#pragma once
// The platform functions the outside-service facades call.  The framework
// declares them; the platform layer defines them over back ends that work on
// this machine (app/services).
//
// A request returns at once.  Whatever comes back (the rating answer, offer
// stamps, whether a score was accepted) is posted to the game thread and
// delivered at the start of the next frame, never from inside the call and
// never on another thread.
//
//     ShowToRatingRequest("", MakeCallback(this, &RateAPI::OnRated));
//     SubmitHighscoreToOF(1200, "board", [](bool accepted) { ... });
#include <functional>
#include <string>

#include "callback.h"
#include "rate_api.h"
#include "service_consts.h"

// --- Rating ---------------------------------------------------------------------
// Keeps `done` (replacing one kept before) and asks the player to rate the
// app; `table` names the texts' table ("RateMe" when empty).  The answer is
// 0 yes (the platform then opens the rating page itself), 1 no, 2 later;
// afterwards the kept callback is emptied.
void ShowToRatingRequest(const std::string& table, const cCallback<RateAPI::RateResult>& done);

// --- Links, mail, messages ------------------------------------------------------
// Opens a link with its BrowserAPI::UrlID: 0 the more-games screen (the link
// is not used), 2 and 4 the browser, any other id the in-app web page.
void ShowBrowserWithSpecUrl(const std::string& link, int id);
// Presents the newsletter subscription form.
void OpenEmailApp();
// Opens the message composer with the text followed by the game's link.
void OpenSendMessageWindow(const std::string& text);
// Opens the mail composer with that body and subject.
void OpenSendMessageWindow(const std::string& body, const std::string& subject);
// The number of new games to announce on the more-games button (none here).
int GetMoreGamesCount();
// Whether the partner newsletter was sent (never here).
bool IsNewsletterWasSend();
// The partner newsletter sign-up: answers true; there is none here, so the
// callback is never called.
bool ShowZVQNewsletter(const cCallback<bool>& closed);

// --- Analytics ------------------------------------------------------------------
// Screens shown and answers given, for the platform's own analytics; they
// record nothing on this platform.
void logOptionsShown();
void logMainMenuShown();
void logRateMainMenuCanceled();
void SetLocation(int location);
// One event (the start of a timed one when `timed`) for the analytics
// services, and the end of a timed event.
void ReportToDuzirAPI(ReportingAPIConsts::API api, const std::string& name, bool timed);
void ReportToDuzirAPI(ReportingAPIConsts::API api, const std::string& name, const tReportingParams& params, bool timed);
void ReportTimedEndToDuzirAPI(ReportingAPIConsts::API api, const std::string& name);
void ReportTimedEndToDuzirAPI(ReportingAPIConsts::API api, const std::string& name, const tReportingParams& params);
// One event for the install-attribution tracker.
void ReportMATEvent(const std::string& name);
void ReportMATEvent(const std::string& name, const tReportingParams& params);

// --- Advertising and offers -----------------------------------------------------
// An interstitial advertisement at the named placement.
void ShowCBInterstitial(const std::string& placement);
// Whether offers of that kind are available at the placement.
bool IsFlurryAdsAvailable(const std::string& placement, RewardAPIConsts::RewardType type);
// Keeps `on_reward` (replacing one kept before) and shows the offers.  The
// kept callback later gets stamps: the offer service's time in milliseconds
// at the first answer of the run (a base line), the stamp of each completed
// offer, and RewardAPIConsts::kEndOfBatch when an answer ends or fails.
// While a callback is kept, the rewards are asked again each time the app
// becomes active.
void ShowFlurryOffers(const std::string& placement, RewardAPIConsts::RewardType type,
                      const cCallback<unsigned long long>& on_reward, const std::string& text1,
                      const std::string& text2);

// --- Leaderboards and achievements ----------------------------------------------
// Whether the leaderboard service can be used on this device.
bool IsGameCenterAvailbleOnDevice();
// Lets the platform set the leaderboard service up (once).
void EnableOpenFeint();
// Stores the dashboard's style in the app's settings (calling thread).
void SetOnlineDashboardType(bool game_center_style);
// Shows the dashboard window.
void ShowOpenFeintDashboard(GameCenterAPIConsts::WindowID window);
// Answer of a submission: whether the service took it (delivered at the next
// frame; may be empty).
typedef std::function<void(bool accepted)> tSubmitDone;
// An achievement completed, or its progress in percent.
void SubmitAhievementToOF(const std::string& id, const tSubmitDone& done = tSubmitDone());
void SubmitAhievementToOFWithProgress(const std::string& id, int percent, const tSubmitDone& done = tSubmitDone());
// A score for a leaderboard.
void SubmitHighscoreToOF(unsigned long score, const std::string& leaderboard, const tSubmitDone& done = tSubmitDone());
