#include "log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform.h"
#include "thread.h"

namespace {

// Type, file and line prepared by the calling thread: kept per thread so that
// two threads logging at the same moment cannot swap their prefixes.
struct PreparedMessage {
    MessageManager::MessageType type = MessageManager::Message;
    const char* file = nullptr;
    int line = 0;
};
thread_local PreparedMessage t_prepared;

constexpr int kFixedBuffer = 1000;       // keeps up to 999 characters
constexpr int kLongThreshold = 1001;     // long mode only above this length
constexpr int kLongLimit = 100000;       // long mode keeps at most this many

// Holds the log's lock for one scope.
class Lock {
public:
    explicit Lock(cCriticalSection& section) : m_section(section) { m_section.Enter(); }
    ~Lock() { m_section.Leave(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    cCriticalSection& m_section;
};

std::string ComposeLine(MessageManager::MessageType type, const char* file, int line, const std::string& text)
{
    const char* where = file != nullptr ? file : "";
    std::string out;
    switch (type) {
    case MessageManager::Warning:
        out = "Warning: " + text;
        break;
    case MessageManager::Error:
        out = std::string(where) + "(" + std::to_string(line) + "): Error: " + text;
        break;
    case MessageManager::Abort:
        out = std::string(where) + "(" + std::to_string(line) + "): PROGRAM ABORTING! " + text;
        break;
    default:
        out = text;
        break;
    }
    out += "\n";
    return out;
}

}  // namespace

MessageManager::MessageManager() : m_lock(new cCriticalSection()) {}

// Writes nothing.
MessageManager::~MessageManager() = default;

void MessageManager::Initialize(bool useSettings, bool /*unused*/, bool timeStamps, bool longMessages)
{
    Lock lock(*m_lock);
    m_useSettings = useSettings;
    m_timeStamps = timeStamps;
    m_longMessages = longMessages;
}

void MessageManager::PrepareMessage(MessageType type, const char* file, int line)
{
    Lock lock(*m_lock);
    t_prepared.type = type;
    t_prepared.file = file;
    t_prepared.line = line;
}

void MessageManager::WriteMessage(const char* format, ...)
{
    std::string text;
    {
        Lock lock(*m_lock);
        if (format != nullptr) {
            va_list args;
            va_start(args, format);
            va_list measure;
            va_copy(measure, args);
            const int n = std::vsnprintf(nullptr, 0, format, measure);
            va_end(measure);
            if (m_longMessages && n > kLongThreshold) {
                const int keep = std::min(n, kLongLimit);
                text.resize(static_cast<size_t>(keep) + 1);
                const int written = std::vsnprintf(&text[0], text.size(), format, args);
                text.resize(written < 0 ? 0 : static_cast<size_t>(std::min(written, keep)));
            } else {
                char buffer[kFixedBuffer];
                const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
                if (written < 0)
                    buffer[0] = '\0';
                text.assign(buffer, static_cast<size_t>(std::min(std::max(written, 0), kFixedBuffer - 1)));
            }
            va_end(args);
        }
    }
    WriteMessage(text);
}

void MessageManager::WriteMessage(const std::string& text)
{
    const PreparedMessage prepared = t_prepared;
    WriteLine(prepared.type, prepared.file, prepared.line, text);
}

void MessageManager::WriteLine(MessageType type, const char* file, int line, const std::string& text)
{
    {
        Lock lock(*m_lock);
        AddTextToLog(ComposeLine(type, file, line, text).c_str());
    }
    if (type != Abort)
        return;
    // An abort is a failure: the process ends with a failure status through
    // exit(), so the singleton teardown runs.  The lock is released first,
    // because the teardown deletes this object.  An abort raised while the
    // process is already exiting cannot call exit() again.
    if (SingletoneManager::ProcessTearingDown()) {
        std::fflush(nullptr);
        std::_Exit(kAbortExitStatus);
    }
    std::exit(kAbortExitStatus);
}
