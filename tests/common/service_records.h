#pragma once
// The records of an outside service's back-end log in a compact text form,
// "call key=value key=value" (fields in their order), to compare with.
#include <string>
#include <vector>

#include "service_backends.h"

inline std::string CompactRecord(const sServiceRecord& record)
{
    std::string text = record.call;
    for (const auto& field : record.fields)
        text += " " + field.first + "=" + field.second;
    return text;
}

inline std::vector<std::string> CompactRecords(const std::string& service)
{
    std::vector<std::string> lines;
    for (const sServiceRecord& r : cServiceBackends::ReadLog(service))
        lines.push_back(CompactRecord(r));
    return lines;
}
