#pragma once
// The log of the process.  A caller prepares the message type with its own
// source file and line, then writes the text printf-style; every message
// becomes one line on the console (AddTextToLog).  An abort message ends the
// process (with a failure status, through exit() so the singletons are torn
// down).
//
//     LOG_ERROR("cannot open %s", name);
#include <memory>
#include <string>

#include "device_info.h"
#include "singleton.h"

class cCriticalSection;

class MessageManager : public Singletone<MessageManager> {
public:
    enum MessageType : int {
        Message = 0,  // the text
        Warning = 1,  // "Warning: " + text
        Error = 2,    // file "(" line "): Error: " text
        Abort = 3,    // file "(" line "): PROGRAM ABORTING! " text, then exit
        // any other value is written as a plain message
    };

    MessageManager();
    ~MessageManager() override;

    // Records the options; only longMessages changes what is written (texts
    // up to 100000 characters instead of 999).
    void Initialize(bool useSettings, bool unused, bool timeStamps, bool longMessages);

    // Stores type, file and line for the next messages of the calling thread;
    // they stay in force until the thread's next PrepareMessage.
    void PrepareMessage(MessageType type, const char* file, int line);

    // Formats and writes one message with the prepared type.
    void WriteMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes an already formatted text with the prepared type.
    void WriteMessage(const std::string& text);

    // Writes one message with the given prefix values, leaving the calling
    // thread's prepared ones as they were.
    void WriteLine(MessageType type, const char* file, int line, const std::string& text);

    // Process exit status used by an abort message.
    static constexpr int kAbortExitStatus = 1;

private:
    bool m_useSettings = false;
    bool m_timeStamps = false;
    bool m_longMessages = false;
    std::unique_ptr<cCriticalSection> m_lock;
};

#define ENGINE_LOG_WRITE_(type, ...)                                                       \
    do {                                                                                   \
        MessageManager* engine_log_ = Singletone<MessageManager>::instance();              \
        engine_log_->PrepareMessage(MessageManager::type, __FILE__, __LINE__);             \
        engine_log_->WriteMessage(__VA_ARGS__);                                            \
    } while (0)

#define LOG_MESSAGE(...) ENGINE_LOG_WRITE_(Message, __VA_ARGS__)
#define LOG_WARNING(...) ENGINE_LOG_WRITE_(Warning, __VA_ARGS__)
#define LOG_ERROR(...) ENGINE_LOG_WRITE_(Error, __VA_ARGS__)
#define LOG_ABORT(...) ENGINE_LOG_WRITE_(Abort, __VA_ARGS__)
