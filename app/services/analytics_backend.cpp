// Analytics and install attribution: every event becomes a record of the
// "analytics" (or "attribution") log; parameters are fields "p:<name>".
#include "backend_internal.h"
#include "service_backends.h"
#include "service_bridges.h"

namespace {

using service_backend::Flag;
using service_backend::Number;

// Copies the fixed fields first, then adds the parameters in their given order. The "p:" prefix
// keeps a parameter called "name" apart from the event's own "name" field. A null params means the
// event has none.
void Record(const char* service, const char* call, const cServiceBackends::tFields& head,
            const tReportingParams* params)
{
    // Tested before any field is built, so in every mode but Log an event leaves no record.
    if (cServiceBackends::Mode(service) != enServiceMode::Log)
        return;
    cServiceBackends::tFields fields = head;
    if (params != nullptr)
        for (const ReportingEventParam& p : *params)
            fields.emplace_back("p:" + p.name, p.value);
    cServiceBackends::Log(service, call, fields);
}

}  // namespace

// Both overloads log under the same call name; they differ only in the parameter fields.
void ReportToDuzirAPI(ReportingAPIConsts::API api, const std::string& name, bool timed)
{
    Record("analytics", "ReportToDuzirAPI", {{"api", Number(api)}, {"name", name}, {"timed", Flag(timed)}}, nullptr);
}

void ReportToDuzirAPI(ReportingAPIConsts::API api, const std::string& name, const tReportingParams& params, bool timed)
{
    Record("analytics", "ReportToDuzirAPI", {{"api", Number(api)}, {"name", name}, {"timed", Flag(timed)}}, &params);
}

// No duration is worked out here: the record carries just the api and the name.
void ReportTimedEndToDuzirAPI(ReportingAPIConsts::API api, const std::string& name)
{
    Record("analytics", "ReportTimedEndToDuzirAPI", {{"api", Number(api)}, {"name", name}}, nullptr);
}

void ReportTimedEndToDuzirAPI(ReportingAPIConsts::API api, const std::string& name, const tReportingParams& params)
{
    Record("analytics", "ReportTimedEndToDuzirAPI", {{"api", Number(api)}, {"name", name}}, &params);
}

// Goes under "attribution", whose mode is looked up apart from that of "analytics".
void ReportMATEvent(const std::string& name) { Record("attribution", "ReportMATEvent", {{"name", name}}, nullptr); }

void ReportMATEvent(const std::string& name, const tReportingParams& params)
{
    Record("attribution", "ReportMATEvent", {{"name", name}}, &params);
}

// The platform's own screen analytics: nothing is recorded here.
void logOptionsShown() { }
void logMainMenuShown() { }
void logRateMainMenuCanceled() { }
void SetLocation(int) { }
