#pragma once
// Ids and small records shared by the outside-service facades (analytics,
// offers, leaderboards) and the platform functions behind them.
//
//     ReportingAPI::instance()->ReportEvent(ReportingAPIConsts::EVENT_OPTIONS_SHOWN);
//     ReportingAPI::instance()->ReportToken(ReportingAPIConsts::TOKEN_START);
#include <string>
#include <vector>

namespace ReportingAPIConsts {

// Which services an event goes to: every kind goes to the analytics
// services; 0 and 2 go to the install-attribution tracker first.
enum API : int {
    API_ALL = 0,
    API_ANALYTICS = 1,
    API_TRACKER = 2,
};

// Template ids of the events the code reports (texts in the template files).
enum EventName : int {
    EVENT_GAME_TIME = 1000008,       // a game-time step ended
    EVENT_RATE_ANSWER = 1000010,     // the player answered the rating prompt
    EVENT_ACHIEVEMENT = 1000012,     // an achievement was completed
    EVENT_HIGHSCORE = 1000013,       // a high score was submitted
    EVENT_OPTIONS_SHOWN = 1000014,   // the options window was shown
    EVENT_OFFERS = 1000019,          // offers shown, a reward received
    EVENT_BUTTON_STATE_TRUE = 2000000,
    EVENT_BUTTON_STATE_FALSE = 2000001,
};

// Token ids: each names one listed value of an event's first parameter.
// A number space of its own (1000010 as a token is not the template 1000010).
enum Token : int {
    TOKEN_MORE_GAMES = 1000010,
    TOKEN_NEWSLETTER = 1000011,
    TOKEN_RATE_FROM_MENU = 1000013,
    TOKEN_TELL_A_FRIEND = 1000021,
    TOKEN_START = 1000022,
    TOKEN_OPTIONS_FROM_MENU = 1000023,
    TOKEN_PROFILES_FROM_MENU = 1000024,
    TOKEN_HIGH_SCORES = 1000025,
    TOKEN_OPTIONS_CLOSED_0 = 1000026,
    TOKEN_OPTIONS_CLOSED_1 = 1000027,
    TOKEN_OPTIONS_CLOSED_2 = 1000028,
    TOKEN_SUPPORT_MAIL = 1000029,
    TOKEN_HELP = 1000030,
    TOKEN_LEADERBOARD_CHOICE = 1000031,
    TOKEN_NEWSLETTER_CLOSED = 1000033,
    TOKEN_PROFILE_CHANGED = 1000038,
    TOKEN_DEFAULT = 1000039,  // a listed value without an "id"
};

}  // namespace ReportingAPIConsts

// One parameter of an analytics event, as it is handed to the services.
struct ReportingEventParam {
    std::string name;
    std::string value;
};
typedef std::vector<ReportingEventParam> tReportingParams;

// Offer-wall services: 0 the offer wall, 1 an interstitial advertisement.
enum RewardAPIType : int {
    REWARD_API_OFFERS = 0,
    REWARD_API_INTERSTITIAL = 1,
};

namespace RewardAPIConsts {
// The offer service's two kinds of offers, handed through unchanged; 2 lets
// availability choose between them.
enum RewardType : int {
    REWARD_KIND_0 = 0,
    REWARD_KIND_1 = 1,
    REWARD_ANY = 2,
};
// Not a reward: ends one batch of answers of the offer service.
constexpr unsigned long long kEndOfBatch = ~0ull;
}  // namespace RewardAPIConsts

namespace GameCenterAPIConsts {
// The dashboard style an operation addresses: the shell offers two; the
// availability of 2 depends on the device.
enum API : int {
    API_NONE = 0,
    API_DASHBOARD = 1,
    API_GAME_CENTER = 2,
};
// The dashboard window the shell shows.
enum WindowID : int {
    WINDOW_DEFAULT = 0,
    WINDOW_LEADERBOARDS = 1,
    WINDOW_ACHIEVEMENTS = 2,
};
}  // namespace GameCenterAPIConsts
