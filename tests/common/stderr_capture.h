#pragma once
// Captures what the process writes to standard error (file descriptor 2)
// while the object lives; the log's console is standard error, so tests read
// the log's lines from here.
#include <unistd.h>

#include <cstdio>
#include <string>

class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        m_file = std::tmpfile();
        m_saved = dup(2);
        if (m_file != nullptr && m_saved >= 0)
            dup2(fileno(m_file), 2);
    }
    ~StderrCapture()
    {
        Stop();
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Ends the capture (if still running) and answers everything captured.
    std::string Text()
    {
        Stop();
        std::string out;
        if (m_file == nullptr)
            return out;
        std::rewind(m_file);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), m_file)) > 0)
            out.append(buffer, n);
        return out;
    }

private:
    void Stop()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
    }

    std::FILE* m_file = nullptr;
    int m_saved = -1;
};

// How often a text occurs in another (a message in the captured log, say);
// occurrences do not overlap.
inline int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}
