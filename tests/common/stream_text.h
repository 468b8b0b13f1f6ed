#pragma once
// Memory streams and the bytes they hold, for tests that compare streams
// with strings.
#include <string>

#include "stream.h"

// Everything the stream holds (its position does not matter).
inline std::string StreamText(const cMemoryStream& stream)
{
    return stream.size() ? std::string(reinterpret_cast<const char*>(stream.data()), stream.size()) : std::string();
}

// A memory stream holding the bytes, positioned at the start.
inline cMemoryStream StreamOf(const std::string& bytes)
{
    cMemoryStream stream;
    if (!bytes.empty())
        stream.write(bytes.data(), bytes.size());
    stream.seek(0, SEEK_OFFSET_BEGIN);
    return stream;
}
