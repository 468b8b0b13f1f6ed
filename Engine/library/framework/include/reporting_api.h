#pragma once
// Analytics: every event the game reports goes through ReportingAPI, which
// turns template ids and token ids into events, keeps the player's game time
// across runs and hands finished events to the platform's analytics bridges.
//
//     {
//         ReportingEvent e(ReportingAPIConsts::EVENT_OFFERS);
//         e.SetValue(1, result);            // parameter 1 = its listed value
//         e.ReplaceString("N", "3");        // "@N@" in names and values
//     }                                     // sent here, when complete
//     ReportingAPI::instance()->ReportToken(ReportingAPIConsts::TOKEN_START);
//
// Templates come from two XML resources, "flurry_engine_events" then
// "flurry_game_events" (a missing one is skipped).  Element names are not
// looked at: top-level elements are events, their children parameters, and
// a parameter's children its listed values.
//
//     <events>
//         <event id="1000008" name="Game time @N@ min" timed="0">
//             <param name="minutes" value_type="list" optional="0">
//                 <value val="step" id="1000040"/>
//             </param>
//         </event>
//     </events>
//
//   event:  "id" (C notation, 0 when missing), "name" (an event without one
//           is dropped), "timed" ("1"/"true")
//   param:  "name" (dropped when empty; its values' tokens still count),
//           "value_type" ("generic" 0, "timed_single" 2, "timed_sequence" 3,
//           anything else 1: one of the listed values), "optional"
//   value:  "val", "id" (the token of this value; 1000039 when missing)
// The first definition of an event id or a token id wins, across both files.
//
// Game thread only; no locks.
#include <map>
#include <string>
#include <vector>

#include "data_store.h"
#include "game_object.h"
#include "service_consts.h"
#include "singleton.h"

struct ReportingParamTemplate {
    enum Kind : int {
        KIND_GENERIC = 0,          // any text
        KIND_LIST = 1,             // one of the listed values
        KIND_TIMED_SINGLE = 2,
        KIND_TIMED_SEQUENCE = 3,
    };
    std::string name;
    bool optional = false;
    int kind = KIND_LIST;
    std::vector<std::string> values;
};

struct ReportingEventTemplate {
    bool timed = false;
    std::string name;
    std::vector<ReportingParamTemplate> params;
};

// Where a token's value lives: the event's template id and the value's index
// in its own parameter's list.
struct ReportingTokenInfo {
    int event_id = 0;
    int value_index = 0;
};

class ReportingAPIHelper;
class cXmlNode;

class ReportingAPI : public Singletone<ReportingAPI>, public IDataHolder {
public:
    // Data holder id and version (a global block: one 32-bit float, the game
    // time in seconds when it was saved).
    static constexpr int kHolderId = 3;
    static constexpr int kHolderVersion = 0;

    ReportingAPI();
    ~ReportingAPI() override;

    // Reads both template files, replacing the templates held.
    void LoadTemplates();
    // Adds the templates of one loaded file (its top element); ids and
    // tokens defined already keep their first definition.
    void ReadTemplates(const cXmlNode* root);

    // Builds the template event and lets it go (sent when complete).
    void ReportEvent(ReportingAPIConsts::EventName id);
    // The same with the first parameter set to the text.
    void ReportEvent(ReportingAPIConsts::EventName id, const std::string& text);
    // An event by name with one parameter, sent at once; `api` is not used.
    void ReportCustomEvent(ReportingAPIConsts::API api, const std::string& name, const std::string& param,
                           const std::string& value);
    // Reports the value a token names, after replacing each key's marker by
    // its text (key order).  An unknown token is logged and sends nothing.
    void ReportToken(int token, const std::map<std::string, std::string>* replacements = nullptr);

    // Hands an event to the platform: for api 0 and 2 first to the
    // attribution tracker, then always to the analytics services.
    void ReportFull(ReportingAPIConsts::API api, const std::string& name, const tReportingParams& params, bool timed);
    // The same routing for the end of a timed event.
    void ReportTimedEnd(ReportingAPIConsts::API api, const std::string& name, const tReportingParams& params);

    // A copy of the template of `id`; false when none is defined.
    bool GetTemplateForEvent(int id, ReportingEventTemplate& out) const;
    bool GetTokenInfo(int token, ReportingTokenInfo& out) const;

    // Saved game time + the application's time from start, in seconds.
    float GetGameTime() const;
    // The game time as a step: minutes + 1 during the first ten minutes
    // (1..10), then 20, 30, 40 ... (10 more every ten minutes).
    int GetDiscreteGameTime() const;
    static int DiscreteTime(float seconds);

    float GetSavedGameTime() const { return m_savedGameTime; }
    ReportingAPIHelper* GetHelper() const { return m_helper; }

    // IDataHolder: Load reads the saved game time (0 when the block is
    // short) and Save writes the time now; both make the game-time object
    // when there is none.  CreateNew starts from 0.
    void Load(const std::wstring& name, cStream* block, int version) override;
    void Save(const std::wstring& name, cStream* block) override;
    void CreateNew(const std::wstring& name) override;

private:
    friend class ReportingAPIHelper;
    void LoadTemplateFile(const std::string& resource);
    void CreateHelper(float base_time);

    float m_savedGameTime = 0.f;
    std::map<int, ReportingEventTemplate> m_templates;
    std::map<int, ReportingTokenInfo> m_tokens;
    ReportingAPIHelper* m_helper = nullptr;  // owned by the scene once attached
};

// One analytics event, built on the stack.  A template event is valid when
// its template exists; it is sent by Report, or when it goes out of scope
// unused (a plain event, complete, not timed and without a timed-sequence
// parameter).  A timed event sends its start on Report and its end on
// ReportEnd or at the end of its scope.
class ReportingEvent {
public:
    enum State : int {
        NOT_SENT = 0,
        SENT = 1,
        TIMED_STARTED = 2,
        TIMED_ENDED = 3,
    };

    // An event by name: valid, not timed, no parameters.
    explicit ReportingEvent(const std::string& name);
    explicit ReportingEvent(const char* name) : ReportingEvent(std::string(name)) { }
    // From the template `id`.
    explicit ReportingEvent(int id);
    // ... with the first parameter set to the text (it must not be a list).
    ReportingEvent(int id, const std::string& text);
    // ... with the first parameter set to its listed value at that index.
    ReportingEvent(int id, int value_index);
    ~ReportingEvent();

    ReportingEvent(const ReportingEvent&) = delete;
    ReportingEvent& operator=(const ReportingEvent&) = delete;

    // Template events: parameter `index` set to the text (not for a list
    // parameter), or to its listed value.
    bool SetValue(int index, const std::string& text);
    bool SetValue(int index, int value_index);
    // Events by name: sets or adds the named parameter.
    bool SetValue(const std::string& name, const std::string& text);
    bool SetValue(const char* name, const std::string& text) { return SetValue(std::string(name), text); }

    // The parameter of that name; a new empty one (appended) when absent and
    // `create`, otherwise null.
    ReportingEventParam* GetParam(const std::string& name, bool create);

    // Sends the event; for an event by name `timed` decides whether it is a
    // timed one.  False when invalid, incomplete (a required parameter not
    // set: the event then stays invalid) or sent already.
    bool Report(bool timed = false);
    // Ends a started timed event; with `restart` it may be reported again.
    bool ReportEnd(bool restart = false);
    // Replaces the first "@key@" in every parameter's name and value, in
    // each parameter template's name and in the event's name.
    void ReplaceString(const std::string& key, const std::string& text);

    bool IsValid() const { return m_valid; }
    int GetState() const { return m_state; }
    const std::string& GetName() const { return m_name; }
    const tReportingParams& GetParams() const { return m_params; }
    bool IsTimed() const { return m_template.timed; }

private:
    void FromTemplate(int id);
    const ReportingParamTemplate* ParamTemplate(int index) const;

    bool m_valid = true;
    int m_templateId = -1;
    ReportingEventTemplate m_template;
    std::string m_name;
    tReportingParams m_params;
    int m_state = NOT_SENT;
    int m_timedParamIndex = -1;
};

// The hidden scene object "reporting_api" that reports the game time in
// steps: when the step grows it sends event 1000008 with the step that has
// just ended (1 at 60 s, ... 10 at 600 s, 20 at 1200 s ...).
class ReportingAPIHelper : public cGameObject {
public:
    explicit ReportingAPIHelper(float base_time);
    ~ReportingAPIHelper() override;
    void Update(float dt) override;

    float GetBaseTime() const { return m_baseTime; }
    int GetStep() const { return m_step; }

private:
    float CurrentTime() const;

    float m_baseTime;
    int m_step;
};
