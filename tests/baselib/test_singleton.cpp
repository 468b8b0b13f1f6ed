#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "file.h"
#include "log.h"
#include "platform.h"
#include "singleton.h"
#include "stderr_capture.h"
#include "stream.h"
#include "utils.h"
#include "xml.h"

namespace {

// A singleton-like object registered in a registry of the test's own; its
// destructor records its name (and may run an action, e.g. create another).
class Probe : public SingletoneBase {
public:
    Probe(SingletoneManager& registry, std::string name, std::vector<std::string>* deaths)
        : SingletoneBase(registry), m_name(std::move(name)), m_deaths(deaths)
    {
    }
    ~Probe() override
    {
        m_deaths->push_back(m_name);
        if (onDestroy)
            onDestroy();
    }
    std::function<void()> onDestroy;

private:
    std::string m_name;
    std::vector<std::string>* m_deaths;
};

// A registry that is never torn down, to hold objects that must count as
// "not registered" in the registry under test.
SingletoneManager& Elsewhere()
{
    static SingletoneManager* const registry = new SingletoneManager();
    return *registry;
}

struct Op {
    char kind;  // 'd' delete_order(a, b), 'm' move_to_last(a)
    std::string a;
    std::string b;
};

struct OrderCase {
    const char* title;
    std::vector<std::string> created;  // in creation order; "X" is not registered
    std::vector<Op> ops;
    std::vector<std::string> expectedDeaths;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.title; }

class TeardownOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(TeardownOrder, DeletesInExpectedOrder)
{
    const OrderCase& c = GetParam();
    std::vector<std::string> deaths;
    auto registry = std::make_unique<SingletoneManager>();
    std::map<std::string, SingletoneBase*> objects;
    for (const std::string& name : c.created)
        objects[name] = new Probe(*registry, name, &deaths);
    // An object of another registry: unknown to this one.
    objects["X"] = new Probe(Elsewhere(), "X", &deaths);

    for (const Op& op : c.ops) {
        if (op.kind == 'd')
            registry->delete_order(objects.at(op.a), objects.at(op.b));
        else
            registry->move_to_last(objects.at(op.a));
    }
    EXPECT_EQ(registry->GetCount(), c.expectedDeaths.size());

    registry.reset();
    EXPECT_EQ(deaths, c.expectedDeaths) << c.title;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TeardownOrder,
    ::testing::Values(
        OrderCase{"newest first", {"A", "B", "C"}, {}, {"C", "B", "A"}},
        OrderCase{"delete_order(C, A)", {"A", "B", "C"}, {{'d', "C", "A"}}, {"A", "C", "B"}},
        OrderCase{"move_to_last(B)", {"A", "B", "C"}, {{'m', "B", ""}}, {"C", "A", "B"}},
        OrderCase{"same pointer", {"A", "B", "C"}, {{'d', "A", "A"}}, {"C", "B", "A"}},
        OrderCase{"first not registered", {"A", "B", "C"}, {{'d', "X", "A"}}, {"C", "B", "A"}},
        OrderCase{"second not registered", {"A", "B", "C"}, {{'d', "A", "X"}}, {"C", "B", "A"}},
        OrderCase{"already in front", {"A", "B", "C"}, {{'d', "A", "B"}}, {"C", "B", "A"}},
        OrderCase{"last placement wins", {"A", "B", "C"}, {{'d', "C", "A"}, {'d', "B", "A"}}, {"C", "A", "B"}},
        OrderCase{"two before one", {"B1", "B2", "A", "D"}, {{'d', "A", "B1"}, {'d', "A", "B2"}},
                  {"D", "B1", "B2", "A"}},
        OrderCase{"move_to_last registers a stranger", {"A", "B"}, {{'m', "X", ""}}, {"B", "A", "X"}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::to_string(info.index); });

TEST(SingletoneRegistry, DestructorCreatingASingletonDuringTeardownGetsItDeletedNext)
{
    std::vector<std::string> deaths;
    auto registry = std::make_unique<SingletoneManager>();
    SingletoneManager* raw = registry.get();
    new Probe(*raw, "A", &deaths);
    Probe* b = new Probe(*raw, "B", &deaths);
    new Probe(*raw, "C", &deaths);
    b->onDestroy = [raw, &deaths] {
        Probe* n = new Probe(*raw, "N", &deaths);
        n->onDestroy = [raw, &deaths] { new Probe(*raw, "N2", &deaths); };
    };
    registry.reset();
    EXPECT_EQ(deaths, (std::vector<std::string>{"C", "B", "N", "N2", "A"}));
}

const char kLateLine[] = "Detected memory problem: singleton creation after app initialization\n";

TEST(SingletoneRegistry, LateCreationIsReportedAndStillTornDown)
{
    std::vector<std::string> deaths;
    auto registry = std::make_unique<SingletoneManager>();
    Singletone<MessageManager>::instance();
    {
        StderrCapture capture;
        new Probe(*registry, "early", &deaths);
        EXPECT_EQ(capture.Text(), "");
    }
    registry->SetInitFinished();
    {
        StderrCapture capture;
        new Probe(*registry, "late", &deaths);
        EXPECT_EQ(capture.Text(), kLateLine);
    }
    registry.reset();
    EXPECT_EQ(deaths, (std::vector<std::string>{"late", "early"}));
}

// Process-wide singletons, torn down at exit (checked in a child process).
struct Second;
struct First : Singletone<First> {
    ~First() override { std::fprintf(stderr, "First gone, Second ready=%d\n", int(Singletone<Second>::m_bReady)); }
};
struct Second : Singletone<Second> {
    Second() { std::fprintf(stderr, "Second made, set=%d ready=%d\n", sm_pInstance != nullptr, int(m_bReady)); }
    ~Second() override { std::fputs("Second gone\n", stderr); }
};
struct Revived : Singletone<Revived> {
    static int made;
    Revived() { std::fprintf(stderr, "Revived made %d\n", ++made); }
    ~Revived() override { std::fputs("Revived gone\n", stderr); }
};
int Revived::made = 0;
// Asks for a singleton that died before it: gets a fresh one, which the
// teardown deletes next.
struct User : Singletone<User> {
    ~User() override
    {
        std::fputs("User gone\n", stderr);
        Singletone<Revived>::instance();
    }
};

TEST(SingletoneProcess, TeardownAtExitHonoursOrderAndLateRequests)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            First* first = Singletone<First>::instance();
            Singletone<User>::instance();
            Second* second = Singletone<Second>::instance();
            Singletone<Revived>::instance();
            if (Singletone<Second>::instance() != second || !Singletone<Second>::m_bReady)
                std::_Exit(2);
            SingletoneBase::delete_order(first, second);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "Second made, set=0 ready=0\n"
        "Revived made 1\n"
        "Revived gone\n"
        "User gone\n"
        "Revived made 2\n"
        "Revived gone\n"
        "Second gone\n"
        "First gone, Second ready=0\n");
}

TEST(SingletoneProcess, LogCreatedLateReportsWithoutLoggingThroughItself)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (Singletone<MessageManager>::m_bReady)
                std::_Exit(2);
            SingletoneBase::SetInitFinished();
            LOG_WARNING("hello %d", 1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "Detected memory problem: singleton creation after app initialization\n"
        "Warning: hello 1\n");
}

// Singletons that take a while to build, so first uses on several threads
// overlap; each counts its constructions and says when it is complete.
std::atomic<int> g_built[8];
template <int N>
struct Slow : Singletone<Slow<N>> {
    Slow()
    {
        ++g_built[N];
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        complete = true;
    }
    bool complete = false;
};

template <int... N>
bool UseAll(std::integer_sequence<int, N...>)
{
    return (... && Singletone<Slow<N>>::instance()->complete);
}

TEST(SingletoneProcess, FirstUsesOnSeveralThreadsMakeEachSingletonOnceAndWhole)
{
    const std::size_t before = SingletoneManager::process().GetCount();
    std::atomic<bool> go{false};
    std::atomic<int> incomplete{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            while (!go.load())
                std::this_thread::yield();
            if (!UseAll(std::make_integer_sequence<int, 8>()))
                ++incomplete;
        });
    }
    go = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(incomplete.load(), 0);
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(g_built[n].load(), 1) << "singleton " << n;
    EXPECT_EQ(SingletoneManager::process().GetCount(), before + 8);
}

// What a save on exit reaches: the user folder, the working folder, the
// native locale (file names are lower-cased), the localisation code and the
// XML writer.  Read once before the process ends (so any state kept for them
// is made after the registry set up its teardown), and again from a
// singleton's destructor during the teardown.
std::string ExitTimeState()
{
    cMemoryStream text;
    cXmlFile doc("saved");
    const bool saved = doc.Save(&text);
    const bool cwd = cFileSystem::GetCurrentDirectory().size() > 1;
    return GetUserDirectory() + "|" + std::to_string(cwd) + "|" + utils::to_lower("FILE_NAME.XML") + "|" +
           GetCurrentLocalization() + "|" + std::to_string(saved && text.size() > 40);
}

struct SavesOnExit : Singletone<SavesOnExit> {
    ~SavesOnExit() override { std::fprintf(stderr, "at exit: %s\n", ExitTimeState().c_str()); }
};

TEST(SingletoneProcess, StateASingletonReadsDuringTheTeardownIsStillThere)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Long texts: their buffers live on the heap, so reading them
            // after they were destroyed is caught by the sanitizer.
            setenv("ENGINE_USER_DIR", "/tmp/a-user-folder-with-a-rather-long-name", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            Singletone<SavesOnExit>::instance();
            SetCurrentLocalization("a-localisation-code-longer-than-a-short-string");
            std::fprintf(stderr, "before: %s\n", ExitTimeState().c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "before: /tmp/a-user-folder-with-a-rather-long-name\\|1\\|file_name.xml\\|"
        "a-localisation-code-longer-than-a-short-string\\|1\n"
        "at exit: /tmp/a-user-folder-with-a-rather-long-name\\|1\\|file_name.xml\\|"
        "a-localisation-code-longer-than-a-short-string\\|1\n");
}

}  // namespace
