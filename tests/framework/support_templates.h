#pragma once
// The analytics template files the service tests report through: one event
// for each id the facades use, with the parameters each one fills, plus the
// cases the template reader must handle (numbers in hexadecimal and octal,
// events and parameters without names, repeated ids and default tokens).
namespace service_templates {

extern const char kEngineEvents[];
extern const char kGameEvents[];

}  // namespace service_templates
