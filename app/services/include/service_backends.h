#pragma once
// The outside services on this machine.  The facades of the framework call
// the platform functions of service_bridges.h and social_glue.h; here they
// land on back ends that work locally and send nothing off the machine.
// Each service has a switch in the app's settings (cAppSettings), the key
// "service." + its name:
//
//   off    not available: calls do nothing, questions answer "no", and
//          every answer a caller waits for still comes (a rating prompt
//          answers "later", a submission "not taken", an offer request ends
//          its batch), so nothing stays open;
//   log    each call becomes one line of "<service>.log" in the services
//          folder of the user's data folder (what tests read), and answers
//          as a service that took the request;
//   local  where the service keeps data: leaderboard scores and
//          achievements in "leaderboards.xml", offer rewards read from
//          "offer_rewards.xml" (both in the services folder).
//
//   service        default  other settings
//   analytics      log
//   attribution    off
//   rating         off      "rating.answer": 0 yes, 1 no, 2 later (default)
//   browser        off      "links.allow_open": open links with xdg-open
//                           (http and https only; never in tests);
//                           "links.store_link": replaces link id 1
//   mail           off      newsletter form, mail and message composers
//   ads            off      interstitials
//   offers         off      log, local
//   leaderboards   off      log, local
//   social         off      "social.dialog_result": what a dialog answers
//   short_messages off      "short_messages.max_length" (default 280)
//
// Answers travel to the game thread through PostServiceReply and arrive at
// the next frame.
//
// Log lines: the call's name, then "key=value" fields, separated by tabs;
// "%", tab, line breaks, "=" and other control bytes are written as "%XX".
//
//     for (const sServiceRecord& r : cServiceBackends::ReadLog("analytics"))
//         if (r.call == "ReportToDuzirAPI" && r.Get("name") == "level_won") ...
#include <string>
#include <utility>
#include <vector>

enum class enServiceMode {
    Off,
    Log,
    Local,
};

// One line of a back end's log.
struct sServiceRecord {
    std::string call;
    std::vector<std::pair<std::string, std::string>> fields;

    // The first field of that key ("" when none).
    std::string Get(const std::string& key) const;
    bool Has(const std::string& key) const;
};

class cServiceBackends {
public:
    typedef std::vector<std::pair<std::string, std::string>> tFields;

    // The switch of a service (its default when unset; an unknown text, or
    // "local" for a service without data, is logged and gives the default).
    static enServiceMode Mode(const std::string& service);
    static const char* ModeName(enServiceMode mode);

    // "services" in the user's data folder, and the files in it.
    static std::string Folder();
    static std::string LogPath(const std::string& service);
    static std::string DataPath(const std::string& file);

    // Appends one record to the service's log; false when it cannot be
    // written (logged once per failure).
    static bool Log(const std::string& service, const std::string& call, const tFields& fields);
    // Every record of the service's log, oldest first (none when missing).
    static std::vector<sServiceRecord> ReadLog(const std::string& service);

    static std::string FormatLogLine(const std::string& call, const tFields& fields);
    static sServiceRecord ParseLogLine(const std::string& line);

    // Forgets the back ends' state of this run: kept callbacks, the offer
    // service's first answer, the leaderboard set-up, the social login.
    static void Restart();
};

// The local leaderboard: best score per leaderboard and highest progress per
// achievement, kept in "leaderboards.xml":
//
//     <leaderboards>
//         <score board="best_score" value="1200"/>
//         <achievement id="first_stage" percent="100"/>
//     </leaderboards>
//
// A file that does not parse, was cut short or holds another document is
// damaged: it is logged and moved aside (".damaged") before a new one is
// written.  Entries with a bad number are skipped with a warning.
struct sLocalLeaderboard {
    std::vector<std::pair<std::string, unsigned long>> scores;
    std::vector<std::pair<std::string, int>> achievements;

    // Reads the file at `path` (none: no entries); false when it is damaged.
    bool Read(const std::string& path);
    bool Write(const std::string& path) const;
    // Keeps the higher score / progress; answers whether it changed.
    bool SetScore(const std::string& board, unsigned long score);
    bool SetAchievement(const std::string& id, int percent);
    unsigned long GetScore(const std::string& board) const;
    int GetAchievement(const std::string& id) const;
};

// The local offer service's answers, read from "offer_rewards.xml":
//
//     <rewards server_time="1000">
//         <reward stamp="1500"/>
//     </rewards>
//
// "server_time" is the service's clock in milliseconds (the wall clock when
// missing); each reward is the stamp of one completed offer.
struct sLocalRewards {
    bool has_server_time = false;
    unsigned long long server_time = 0;
    std::vector<unsigned long long> stamps;  // ascending, no repeats

    // False when the file is missing, cannot be parsed, was cut short or
    // holds another document.
    bool Read(const std::string& path);
};
