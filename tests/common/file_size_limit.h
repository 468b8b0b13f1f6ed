#pragma once
// Lowers the process's file-size limit while the object lives, so that a
// write runs out of room part-way.  SIGXFSZ is ignored meanwhile: a write past
// the limit fails instead of ending the process.
#include <sys/resource.h>

#include <csignal>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &m_old) != 0)
            return;
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = m_old;
        small.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &small) == 0;
        if (!m_active)
            std::signal(SIGXFSZ, m_previousHandler);
    }
    ~FileSizeLimit() { Restore(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set.
    bool active() const { return m_active; }

    // Puts the old limit and signal handler back (once).
    void Restore()
    {
        if (!m_active)
            return;
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_previousHandler);
        m_active = false;
    }

private:
    struct rlimit m_old {};
    void (*m_previousHandler)(int) = SIG_DFL;
    bool m_active = false;
};
