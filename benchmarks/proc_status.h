#pragma once
// A process's resident memory as its status file in /proc gives it, for the
// benchmarks' memory figures (each side's, or the program's own).
//
//     const double nowMb = ProcStatusMegabytes(getpid(), "VmRSS:");
//     const double peakMb = ProcStatusMegabytes(child, "VmHWM:");
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The value of `key` ("VmRSS:", "VmHWM:", ...) in megabytes; 0 when the
// process or the key is not there.
inline double ProcStatusMegabytes(pid_t pid, const char* key)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr)
        return 0.0;
    const size_t length = std::strlen(key);
    char line[256];
    double kb = 0.0;
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::strncmp(line, key, length) == 0)
            kb = std::atof(line + length);
    std::fclose(f);
    return kb / 1024.0;
}
