/*
 * Builds events from XML templates or plain names and sends them to the tracker and the analytics
 * services. A ReportingEvent copies its template from ReportingAPI by id, collects parameter
 * values and passes them to ReportFull. An untimed event is normally sent by its destructor, so
 * callers create it, fill it and let it go out of scope. A timed one needs a call to Report and is
 * closed by ReportEnd or the destructor. Saved game time plus the application's running time gives
 * the total that ReportingAPIHelper watches to report finished time steps.
 */
#include "reporting_api.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base_app.h"
#include "game_scene.h"
#include "log.h"
#include "resource_manager.h"
#include "service_bridges.h"
#include "stream.h"
#include "xml_resource.h"

namespace {

// Order matters: entries are added with emplace, so on a duplicate id the file read first wins.
const char* const kTemplateFiles[] = {"flurry_engine_events", "flurry_game_events"};

std::string Attribute(const cXmlNode* node, const char* name)
{
    const cXmlNode* a = node->find_attrib(name);
    return a != nullptr ? a->value : std::string();
}

int IntAttribute(const cXmlNode* node, const char* name, int fallback)
{
    const cXmlNode* a = node->find_attrib(name);
    if (a == nullptr)
        return fallback;
    // Base 0 lets the text choose its base: "0x10" gives 16 and "010" gives 8. The fallback serves
    // a missing attribute only; text that is not a number gives 0.
    return static_cast<int>(std::strtol(a->value.c_str(), nullptr, 0));
}

bool FlagText(const std::string& text) { return text == "1" || text == "true"; }

int KindOf(const std::string& type)
{
    if (type == "generic")
        return ReportingParamTemplate::KIND_GENERIC;
    if (type == "timed_single")
        return ReportingParamTemplate::KIND_TIMED_SINGLE;
    if (type == "timed_sequence")
        return ReportingParamTemplate::KIND_TIMED_SEQUENCE;
    return ReportingParamTemplate::KIND_LIST;
}

// Replaces the first occurrence of `marker` in `text`.
void ReplaceFirst(std::string& text, const std::string& marker, const std::string& with)
{
    const size_t at = text.find(marker);
    if (at != std::string::npos)
        text.replace(at, marker.size(), with);
}

float ApplicationTime()
{
    BaseApp* app = GetApplication();
    return app != nullptr ? app->GetTimeFromStart() : 0.f;
}

}  // namespace

// ---------------------------------------------------------------------------
// ReportingAPI
// ---------------------------------------------------------------------------

ReportingAPI::ReportingAPI()
{
    if (ProfileManagerBase* registry = ProfileManagerBase::GetRegistry())
        registry->RegisterDataHolder(kHolderId, this, true, false, kHolderVersion);
    LoadTemplates();
}

ReportingAPI::~ReportingAPI() = default;

void ReportingAPI::LoadTemplates()
{
    m_templates.clear();
    m_tokens.clear();
    for (const char* file : kTemplateFiles)
        LoadTemplateFile(file);
}

void ReportingAPI::LoadTemplateFile(const std::string& resource)
{
    // Without a ready resource manager nothing is loaded, and events made by id are invalid until
    // LoadTemplates runs again with one.
    if (!Singletone<cResourceManager>::m_bReady)
        return;
    res_ptr<cXmlResource> xml(resource);
    if (!xml.empty())
        ReadTemplates(xml->root());
}

void ReportingAPI::ReadTemplates(const cXmlNode* root)
{
    if (root == nullptr)
        return;
    for (const cXmlNode* event = root->first_child(); event != nullptr; event = event->next()) {
        const int id = IntAttribute(event, "id", 0);
        ReportingEventTemplate t;
        t.name = Attribute(event, "name");
        t.timed = FlagText(Attribute(event, "timed"));
        for (const cXmlNode* param = event->first_child(); param != nullptr; param = param->next()) {
            ReportingParamTemplate p;
            p.name = Attribute(param, "name");
            p.kind = KindOf(Attribute(param, "value_type"));
            p.optional = FlagText(Attribute(param, "optional"));
            int index = 0;
            for (const cXmlNode* value = param->first_child(); value != nullptr; value = value->next(), ++index) {
                p.values.push_back(Attribute(value, "val"));
                const int token = IntAttribute(value, "id", ReportingAPIConsts::TOKEN_DEFAULT);
                // The first value with a given token keeps it, also among values without an id,
                // which share TOKEN_DEFAULT. The index starts at 0 in each parameter, and
                // ReportToken applies it to the event's first parameter.
                m_tokens.emplace(token, ReportingTokenInfo{id, index});
            }
            // A parameter without a name is dropped and the next ones move down, which shifts the
            // indexes that SetValue takes.
            if (!p.name.empty())
                t.params.push_back(std::move(p));
        }
        if (!t.name.empty())
            m_templates.emplace(id, std::move(t));
    }
}

// The local event is sent by its destructor as the function returns, provided the template is
// untimed and has neither a timed sequence nor a required parameter.
void ReportingAPI::ReportEvent(ReportingAPIConsts::EventName id) { ReportingEvent event(static_cast<int>(id)); }

void ReportingAPI::ReportEvent(ReportingAPIConsts::EventName id, const std::string& text)
{
    ReportingEvent event(static_cast<int>(id), text);
}

// The api argument is not used, as Report sends to API_ALL. Even an empty name and value add one
// entry, so ReportFull takes the calls with parameters.
void ReportingAPI::ReportCustomEvent(ReportingAPIConsts::API /*api*/, const std::string& name,
                                     const std::string& param, const std::string& value)
{
    ReportingEvent event(name);
    event.SetValue(param, value);
}

void ReportingAPI::ReportToken(int token, const std::map<std::string, std::string>* replacements)
{
    const auto it = m_tokens.find(token);
    if (it == m_tokens.end()) {
        LOG_ERROR("Try to report invalide token %d", token);
        return;
    }
    ReportingEvent event(it->second.event_id, it->second.value_index);
    if (replacements != nullptr)
        for (const auto& r : *replacements)
            event.ReplaceString(r.first, r.second);
}

// Kinds 0 and 2 go to the attribution tracker before the analytics services.
static void ReportToTracker(ReportingAPIConsts::API api, const std::string& name, const tReportingParams& params)
{
    if (api != ReportingAPIConsts::API_ALL && api != ReportingAPIConsts::API_TRACKER)
        return;
    if (params.empty())
        ReportMATEvent(name);
    else
        ReportMATEvent(name, params);
}

void ReportingAPI::ReportFull(ReportingAPIConsts::API api, const std::string& name, const tReportingParams& params,
                              bool timed)
{
    ReportToTracker(api, name, params);
    if (params.empty())
        ReportToDuzirAPI(api, name, timed);
    else
        ReportToDuzirAPI(api, name, params, timed);
}

void ReportingAPI::ReportTimedEnd(ReportingAPIConsts::API api, const std::string& name, const tReportingParams& params)
{
    ReportToTracker(api, name, params);
    if (params.empty())
        ReportTimedEndToDuzirAPI(api, name);
    else
        ReportTimedEndToDuzirAPI(api, name, params);
}

// Hands out a copy, so an event can replace markers in its template without changing the shared
// one.
bool ReportingAPI::GetTemplateForEvent(int id, ReportingEventTemplate& out) const
{
    const auto it = m_templates.find(id);
    if (it == m_templates.end())
        return false;
    out = it->second;
    return true;
}

bool ReportingAPI::GetTokenInfo(int token, ReportingTokenInfo& out) const
{
    const auto it = m_tokens.find(token);
    if (it == m_tokens.end())
        return false;
    out = it->second;
    return true;
}

float ReportingAPI::GetGameTime() const { return m_savedGameTime + ApplicationTime(); }

int ReportingAPI::GetDiscreteGameTime() const { return DiscreteTime(GetGameTime()); }

// Steps are one minute wide up to ten minutes, then ten minutes wide: 59 s gives 1, 60 s gives 2,
// 599 s gives 10, 600 s gives 20 and 1200 s gives 30. The result does not fall as time grows,
// which the helper's Update relies on.
int ReportingAPI::DiscreteTime(float seconds)
{
    if (!(seconds >= 0.f))
        return 1;  // no time (or not a number) is the first step
    if (seconds < 600.f)
        return static_cast<int>(seconds / 60.f) + 1;
    // Far beyond any real game time the step stops growing instead of
    // overflowing.
    const float tens = seconds / 10.f / 60.f;
    if (tens >= 200000000.f)
        return 2000000000;
    return static_cast<int>(tens) * 10 + 10;
}

void ReportingAPI::Load(const std::wstring& /*name*/, cStream* block, int /*version*/)
{
    m_savedGameTime = 0.f;
    if (block != nullptr)
        block->get(m_savedGameTime);
    CreateHelper(m_savedGameTime);
}

void ReportingAPI::Save(const std::wstring& /*name*/, cStream* block)
{
    // The sum is written but not stored in m_savedGameTime: the application time keeps running, so
    // storing it would count this session twice. With 100 saved and 50 running, 150 is written,
    // and 30 seconds later 180.
    const float now = m_savedGameTime + ApplicationTime();
    if (block != nullptr)
        block->put(now);
    CreateHelper(m_savedGameTime);
}

void ReportingAPI::CreateNew(const std::wstring& /*name*/) { m_savedGameTime = 0.f; }

void ReportingAPI::CreateHelper(float base_time)
{
    if (m_helper != nullptr)
        return;
    // The object lives in the scene; without a scene it is made at a later
    // load or save.
    if (!Singletone<cGameScene>::m_bReady || !cGameScene::instance()->IsReady())
        return;
    cGameScene* scene = cGameScene::instance();
    m_helper = new ReportingAPIHelper(base_time);
    scene->SetParent(m_helper, scene->GetCamera(), cCallback<cGameObject*>());
}

// ---------------------------------------------------------------------------
// ReportingEvent
// ---------------------------------------------------------------------------

ReportingEvent::ReportingEvent(const std::string& name) : m_name(name) { }

ReportingEvent::ReportingEvent(int id) { FromTemplate(id); }

// The text goes to the first parameter, which must not be a list; otherwise the event turns
// invalid and is not sent.
ReportingEvent::ReportingEvent(int id, const std::string& text)
{
    FromTemplate(id);
    if (m_valid && !m_template.params.empty() && m_template.params[0].kind != ReportingParamTemplate::KIND_LIST)
        GetParam(m_template.params[0].name, true)->value = text;
    else
        m_valid = false;
}

// The first parameter takes one of its listed values. With three values, 0 to 2 are accepted, and
// 3 or -1 makes the event invalid.
ReportingEvent::ReportingEvent(int id, int value_index)
{
    FromTemplate(id);
    if (m_valid && !m_template.params.empty() && value_index >= 0 &&
        value_index < static_cast<int>(m_template.params[0].values.size()))
        GetParam(m_template.params[0].name, true)->value = m_template.params[0].values[value_index];
    else
        m_valid = false;
}

void ReportingEvent::FromTemplate(int id)
{
    m_templateId = id;
    m_valid = Singletone<ReportingAPI>::instance()->GetTemplateForEvent(id, m_template);
    if (!m_valid)
        return;
    m_name = m_template.name;
    for (size_t i = 0; i < m_template.params.size(); ++i) {
        const int kind = m_template.params[i].kind;
        if (kind == ReportingParamTemplate::KIND_TIMED_SINGLE || kind == ReportingParamTemplate::KIND_TIMED_SEQUENCE)
            m_timedParamIndex = static_cast<int>(i);
    }
}

// Sends what is still open: it ends a started timed event with the values set since its start, or
// reports an untimed one not yet sent. A timed template or a timed sequence parameter blocks that
// automatic report, so such an event needs a call to Report. Once ReportingAPI is gone, nothing is
// sent.
ReportingEvent::~ReportingEvent()
{
    if (!Singletone<ReportingAPI>::m_bReady)
        return;
    if (m_state == TIMED_STARTED) {
        if (m_valid) {
            m_state = NOT_SENT;
            Singletone<ReportingAPI>::instance()->ReportTimedEnd(ReportingAPIConsts::API_ALL, m_name, m_params);
        }
        return;
    }
    const ReportingParamTemplate* timedParam = ParamTemplate(m_timedParamIndex);
    const bool noSequence = timedParam == nullptr || timedParam->kind == ReportingParamTemplate::KIND_TIMED_SINGLE;
    if (m_state == NOT_SENT && !m_template.timed && noSequence)
        Report(false);
}

const ReportingParamTemplate* ReportingEvent::ParamTemplate(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_template.params.size()))
        return nullptr;
    return &m_template.params[index];
}

bool ReportingEvent::SetValue(int index, const std::string& text)
{
    const ReportingParamTemplate* p = ParamTemplate(index);
    if (m_templateId == -1 || !m_valid || p == nullptr || p->kind == ReportingParamTemplate::KIND_LIST)
        return false;
    GetParam(p->name, true)->value = text;
    return true;
}

bool ReportingEvent::SetValue(int index, int value_index)
{
    const ReportingParamTemplate* p = ParamTemplate(index);
    if (m_templateId == -1 || !m_valid || p == nullptr || value_index < 0 ||
        value_index >= static_cast<int>(p->values.size()))
        return false;
    GetParam(p->name, true)->value = p->values[value_index];
    return true;
}

bool ReportingEvent::SetValue(const std::string& name, const std::string& text)
{
    if (m_templateId != -1 || !m_valid)
        return false;
    GetParam(name, true)->value = text;
    return true;
}

// An existing entry with this name is reused, so setting it twice overwrites the value. The
// pointer leads into m_params, which Report clears when a timed event starts, so it must not be
// kept.
ReportingEventParam* ReportingEvent::GetParam(const std::string& name, bool create)
{
    for (ReportingEventParam& p : m_params)
        if (p.name == name)
            return &p;
    if (!create)
        return nullptr;
    m_params.push_back(ReportingEventParam{name, std::string()});
    return &m_params.back();
}

bool ReportingEvent::Report(bool timed)
{
    // An event made by name takes this from the argument; one with a template ignores the argument
    // and follows the template.
    if (m_templateId == -1)
        m_template.timed = timed;
    if (!m_valid)
        return false;
    if (m_templateId != -1) {
        for (const ReportingParamTemplate& p : m_template.params) {
            if (!p.optional && GetParam(p.name, false) == nullptr) {
                // One missing required parameter makes the event invalid for good, so they must
                // all be set before this call.
                m_valid = false;
                return false;
            }
        }
    }
    if (m_state != NOT_SENT)
        return false;
    m_state = m_template.timed ? TIMED_STARTED : SENT;
    Singletone<ReportingAPI>::instance()->ReportFull(ReportingAPIConsts::API_ALL, m_name, m_params, m_template.timed);
    // The start has carried these values, so the end sends only those set after it.
    if (m_template.timed)
        m_params.clear();
    return true;
}

bool ReportingEvent::ReportEnd(bool restart)
{
    if (!m_valid || m_state != TIMED_STARTED)
        return false;
    // With restart, Report can start the event again; otherwise TIMED_ENDED blocks any further
    // report.
    m_state = restart ? NOT_SENT : TIMED_ENDED;
    Singletone<ReportingAPI>::instance()->ReportTimedEnd(ReportingAPIConsts::API_ALL, m_name, m_params);
    return true;
}

// Puts text in place of @key@: with key N and text 5, "step @N@" becomes "step 5". Only the first
// marker in each string is replaced, and values set later are not touched.
void ReportingEvent::ReplaceString(const std::string& key, const std::string& text)
{
    const std::string marker = "@" + key + "@";
    for (ReportingEventParam& p : m_params) {
        ReplaceFirst(p.name, marker, text);
        ReplaceFirst(p.value, marker, text);
    }
    // The template's names change together with the entries; otherwise the required check in
    // Report and the next SetValue would not find a renamed entry.
    for (ReportingParamTemplate& p : m_template.params)
        ReplaceFirst(p.name, marker, text);
    ReplaceFirst(m_name, marker, text);
}

// ---------------------------------------------------------------------------
// ReportingAPIHelper
// ---------------------------------------------------------------------------

ReportingAPIHelper::ReportingAPIHelper(float base_time) : cGameObject("reporting_api", nullptr), m_baseTime(base_time)
{
    // Starts at the step already reached, so time from earlier sessions is not reported again: 130
    // saved seconds with no running time give step 3.
    m_step = ReportingAPI::DiscreteTime(CurrentTime());
}

ReportingAPIHelper::~ReportingAPIHelper()
{
    // The link is cleared only if it still points here, so another helper stays registered.
    if (Singletone<ReportingAPI>::m_bReady && Singletone<ReportingAPI>::sm_pInstance->m_helper == this)
        Singletone<ReportingAPI>::sm_pInstance->m_helper = nullptr;
}

float ReportingAPIHelper::CurrentTime() const { return m_baseTime + ApplicationTime(); }

// Reports the step just left, not the one reached: crossing 60 s sends 1, and crossing 600 s sends
// 10 while m_step becomes 20. A jump over several steps sends a single event.
void ReportingAPIHelper::Update(float dt)
{
    cGameObject::Update(dt);
    const int step = ReportingAPI::DiscreteTime(CurrentTime());
    if (m_step >= step)
        return;
    {
        // The block ends the event's life, and so sends it, before m_step moves on.
        ReportingEvent event(ReportingAPIConsts::EVENT_GAME_TIME);
        event.SetValue(0, 0);
        char text[16];
        std::snprintf(text, sizeof(text), "%i", m_step);
        event.ReplaceString("N", text);
    }
    m_step = step;
}
