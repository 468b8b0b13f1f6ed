/*
 * Checks the logger by capturing stderr and comparing the exact text, and finishes with the table
 * that maps device models to platform and type. The fixture fetches the one shared message manager
 * and initializes it again before each of its tests, so a mode set by one test does not carry into
 * the next. A log test normally sets type, file and line with PrepareMessage and then writes with
 * WriteMessage, or does both through a macro. The abort case runs in a child process, because it
 * ends the process it runs in.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "log.h"
#include "stderr_capture.h"

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        log = Singletone<MessageManager>::instance();
        // The last flag selects the long-message mode, which the length test varies; the other log
        // tests run with it off.
        log->Initialize(true, false, false, false);
    }
    MessageManager* log = nullptr;
};

TEST_F(LogTest, EachTypeWritesItsPrefixAndOneLine)
{
    struct Case {
        int type;
        const char* file;
        int line;
        const char* expected;
    } cases[] = {
        {0, "a.cpp", 12, "x\n"},
        {1, "a.cpp", 12, "Warning: x\n"},
        {2, "a.cpp", 12, "a.cpp(12): Error: x\n"},
        {2, "/src/dir/b.cpp", -3, "/src/dir/b.cpp(-3): Error: x\n"},
        {7, "a.cpp", 12, "x\n"},
        {-1, "a.cpp", 12, "x\n"},
    };
    // Types 7 and -1 lie outside the three prefixed cases and are expected to print like type 0,
    // with no prefix.
    for (const Case& c : cases) {
        StderrCapture capture;
        log->PrepareMessage(static_cast<MessageManager::MessageType>(c.type), c.file, c.line);
        log->WriteMessage("%s", "x");
        EXPECT_EQ(capture.Text(), c.expected) << "type " << c.type;
    }
}

TEST_F(LogTest, PreparedPrefixStaysForLaterMessages)
{
    StderrCapture capture;
    log->PrepareMessage(MessageManager::Error, "a.cpp", 12);
    log->WriteMessage("first %d", 1);
    log->WriteMessage(std::string("second"));
    log->PrepareMessage(MessageManager::Warning, "b.cpp", 1);
    log->WriteMessage("third");
    EXPECT_EQ(capture.Text(), "a.cpp(12): Error: first 1\na.cpp(12): Error: second\nWarning: third\n");
}

TEST_F(LogTest, MacrosPassTheCallersFileAndLine)
{
    StderrCapture capture;
    // LOG_ERROR has to stay on the very next line, since the expected prefix is computed as this
    // line plus one.
    const int line = __LINE__ + 1;
    LOG_ERROR("value %d of %s", 5, "five");
    LOG_WARNING("careful");
    LOG_MESSAGE("plain %s", "text");
    std::ostringstream expected;
    expected << __FILE__ << "(" << line << "): Error: value 5 of five\nWarning: careful\nplain text\n";
    EXPECT_EQ(capture.Text(), expected.str());
}

TEST_F(LogTest, LongTextsAreCutToTheModesLimit)
{
    // Normal mode keeps at most 999 characters. In long mode, lengths 1000 and 1001 are still cut
    // to 999, 1002 comes through whole, and 150000 is cut to 100000.
    struct Case {
        bool longMessages;
        size_t length;
        size_t written;
    } cases[] = {
        {false, 999, 999},   {false, 1000, 999},   {false, 5000, 999},
        {true, 1000, 999},   {true, 1001, 999},    {true, 1002, 1002},
        {true, 150000, 100000},
    };
    for (const Case& c : cases) {
        std::string text;
        for (size_t i = 0; i < c.length; ++i)
            text += static_cast<char>('a' + i % 26);
        log->Initialize(false, false, false, c.longMessages);
        log->PrepareMessage(MessageManager::Message, __FILE__, __LINE__);
        StderrCapture capture;
        log->WriteMessage("%s", text.c_str());
        // The newline comes on top of the limit, so a cut message still ends its line.
        EXPECT_EQ(capture.Text(), text.substr(0, c.written) + "\n")
            << "long " << c.longMessages << ", length " << c.length;
    }
}

TEST_F(LogTest, ConcurrentThreadsKeepTheirOwnPrefixesAndWholeLines)
{
    constexpr int kLines = 2000;
    const std::string tail = " of a text long enough to be split if it could be";
    std::string output;
    {
        StderrCapture capture;
        // A start gate: each writer lowers the count and spins until it reaches 0, so the loops
        // overlap instead of running one after the other.
        std::atomic<int> waiting{2};
        auto writer = [&](MessageManager::MessageType type, const char* file) {
            --waiting;
            while (waiting.load() != 0) {
            }
            for (int i = 0; i < kLines; ++i) {
                // The loop index is both line number and message text, so a prefix taken from the
                // other thread or from an earlier call shows up as a mismatch.
                log->PrepareMessage(type, file, i);
                log->WriteMessage("%s line %d%s", file, i, tail.c_str());
            }
        };
        std::thread a(writer, MessageManager::Error, "alpha.cpp");
        std::thread b(writer, MessageManager::Warning, "beta.cpp");
        a.join();
        b.join();
        output = capture.Text();
    }
    std::istringstream lines(output);
    std::string line;
    int alpha = 0, beta = 0, wrong = 0;
    std::string firstWrong;
    while (std::getline(lines, line)) {
        std::string expected;
        // The counters hold the next number expected from each thread. The two threads may
        // interleave freely, but a lost, torn or reordered line fails the comparison below.
        if (line.find("alpha.cpp line") != std::string::npos) {
            const std::string n = std::to_string(alpha++);
            expected = "alpha.cpp(" + n + "): Error: alpha.cpp line " + n + tail;
        } else {
            expected = "Warning: beta.cpp line " + std::to_string(beta++) + tail;
        }
        if (line != expected && wrong++ == 0)
            firstWrong = line;
    }
    EXPECT_EQ(wrong, 0) << "first wrong line: " << firstWrong;
    EXPECT_EQ(alpha, kLines);
    EXPECT_EQ(beta, kLines);
}

// Its destructor shows that the singleton teardown ran.
struct TeardownWitness : Singletone<TeardownWitness> {
    ~TeardownWitness() override { std::fputs("teardown ran\n", stderr); }
};

TEST(LogAbort, EndsTheProcessWithAFailureStatusThroughTheNormalExit)
{
    // The threadsafe style starts the test binary afresh for the child instead of continuing from
    // a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Singletone<TeardownWitness>::instance();
            LOG_ABORT("fatal %d", 7);
            std::fputs("still running\n", stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(MessageManager::kAbortExitStatus),
        "test_log\\.cpp\\([0-9]+\\): PROGRAM ABORTING! fatal 7\nteardown ran\n$");
    static_assert(MessageManager::kAbortExitStatus != 0, "an abort is a failure");
}

TEST(DeviceInfoBands, PlatformAndTypeFollowTheModel)
{
    // Models sit on both sides of each band edge: 9 gives type 3 and 10 gives type 4, while the
    // platform stays 3.
    struct Case {
        int model;
        int platform;
        int type;
    } cases[] = {
        {-5, 1, 1}, {0, 1, 1},  {2, 1, 1},  {3, 2, 2},  {4, 2, 2},  {5, 3, 3},   {9, 3, 3},
        {10, 3, 4}, {15, 3, 4}, {16, 4, 5}, {17, 5, 6}, {18, 5, 6}, {19, 0, 0},  {250, 0, 0},
    };
    for (const Case& c : cases) {
        const DeviceInfo info(static_cast<DeviceModels::en>(c.model));
        EXPECT_EQ(info.GetPlatform(), c.platform) << "model " << c.model;
        EXPECT_EQ(info.GetDeviceType(), c.type) << "model " << c.model;
        EXPECT_EQ(info.GetDeviceModel(), c.model);
        EXPECT_EQ(info.GetScreenWidth(), 0.0f);
    }
}

}  // namespace
