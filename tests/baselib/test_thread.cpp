#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "thread.h"

namespace {

using Clock = std::chrono::steady_clock;

// Polls `pred` until it holds or a generous time has passed.
bool WaitUntil(const std::function<bool()>& pred, int ms = 10000)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!pred())
    {
        if (Clock::now() > end)
            return false;
        Sleep(1);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Events

struct EventCase {
    const char* name;
    bool signalled;
    bool autoReset;
    unsigned long firstAnswer;   // answer of WaitForEvent(0)
    unsigned long secondAnswer;  // answer of a second WaitForEvent(0)
};

TEST(Event, ZeroWaitAnswersAndResetKinds)
{
    const EventCase cases[] = {
        {"unsignalled auto", false, true, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {"unsignalled manual", false, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {"signalled auto is consumed", true, true, 0, WAIT_TIMEOUT},
        {"signalled manual stays", true, false, 0, 0},
    };
    for (const EventCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cEvent ev(c.signalled, c.autoReset, "ev");
        EXPECT_EQ(ev.WaitForEvent(0), c.firstAnswer);
        EXPECT_EQ(ev.WaitForEvent(0), c.secondAnswer);
        ev.Set();
        EXPECT_EQ(ev.WaitForEvent(0), 0u);
        EXPECT_EQ(ev.WaitForEvent(0), c.autoReset ? WAIT_TIMEOUT : 0ul);
        ev.Set();
        ev.Reset();
        EXPECT_EQ(ev.WaitForEvent(0), WAIT_TIMEOUT);
    }
    EXPECT_EQ(WAIT_TIMEOUT, 258u);
}

TEST(Event, TimedWaitExpiresWith258AfterTheTimeOut)
{
    cEvent ev(false, true, nullptr);
    const auto start = Clock::now();
    EXPECT_EQ(ev.WaitForEvent(60), 258u);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(55));
}

TEST(Event, SetFromAnotherThreadReleasesAnEndlessWait)
{
    for (bool autoReset : {true, false})
    {
        SCOPED_TRACE(autoReset ? "auto" : "manual");
        cEvent ev(false, autoReset, nullptr);
        std::thread setter([&] {
            Sleep(20);
            ev.Set();
        });
        EXPECT_EQ(ev.WaitForEvent(INFINITE), 0u);
        setter.join();
        EXPECT_EQ(ev.WaitForEvent(0), autoReset ? WAIT_TIMEOUT : 0ul);
    }
}

// One Set of an auto-reset event lets exactly one of two waiters through; a
// manual-reset event lets both through.
TEST(Event, OneSetReleasesOneAutoWaiterOrEveryManualWaiter)
{
    for (bool autoReset : {true, false})
    {
        SCOPED_TRACE(autoReset ? "auto" : "manual");
        cEvent ev(false, autoReset, nullptr);
        std::atomic<int> waiting{0}, released{0}, timedOut{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 2; ++i)
            waiters.emplace_back([&] {
                ++waiting;
                if (ev.WaitForEvent(20000) == 0)
                    ++released;
                else
                    ++timedOut;
            });
        ASSERT_TRUE(WaitUntil([&] { return waiting == 2; }));
        Sleep(50);  // let both reach the wait
        ev.Set();
        ASSERT_TRUE(WaitUntil([&] { return released >= 1; }));
        if (autoReset)
        {
            Sleep(150);
            EXPECT_EQ(released, 1);
            ev.Set();
        }
        ASSERT_TRUE(WaitUntil([&] { return released == 2; }));
        for (std::thread& t : waiters)
            t.join();
        EXPECT_EQ(timedOut, 0);
    }
}

// ---------------------------------------------------------------------------
// Critical section

TEST(CriticalSection, OwnerMustLeaveAsOftenAsItEnteredBeforeOthersGetIn)
{
    cCriticalSection cs;
    cs.Enter();
    cs.Enter();  // recursive: must not deadlock
    std::atomic<bool> inside{false};
    std::thread other([&] {
        cCriticalSectionLock lock(cs);
        inside = true;
    });
    Sleep(50);
    EXPECT_FALSE(inside);
    cs.Leave();
    Sleep(50);
    EXPECT_FALSE(inside);
    cs.Leave();
    EXPECT_TRUE(WaitUntil([&] { return inside.load(); }));
    other.join();
}

TEST(CriticalSection, GuardSerialisesUpdates)
{
    cCriticalSection cs;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
            {
                cCriticalSectionLock outer(cs);
                cCriticalSectionLock inner(cs);
                ++counter;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
}

// ---------------------------------------------------------------------------
// Workers

// What a worker did; kept outside the worker so it can be read after delete.
struct Record {
    std::atomic<int> steps{0};
    std::atomic<int> exits{0};
    std::atomic<int> terminates{0};
    std::atomic<bool> exitedOnWorker{false};
};

class Worker : public cThread
{
public:
    // `step` gets the worker and the number of the step (from 1) and answers
    // whether to go on.
    Worker(Record& rec, std::function<bool(Worker&, int)> step)
        : cThread(0), m_rec(rec), m_step(std::move(step))
    {
    }
    ~Worker() override { WaitForExit(); }

    bool ProcessThread() override { return m_step(*this, ++m_rec.steps); }
    void OnExit() override
    {
        ++m_rec.exits;
        m_rec.exitedOnWorker = true;
    }
    void OnTerminate() override { ++m_rec.terminates; }

private:
    Record& m_rec;
    std::function<bool(Worker&, int)> m_step;
};

bool Forever(Worker&, int)
{
    Sleep(1);
    return true;
}

TEST(Thread, TerminatedBeforeRunEndsWithoutAStep)
{
    Record rec;
    auto w = std::make_unique<Worker>(rec, Forever);
    EXPECT_TRUE(w->IsAlive());
    w->Terminate();
    EXPECT_TRUE(WaitUntil([&] { return !w->IsAlive(); }));
    w.reset();
    EXPECT_EQ(rec.steps, 0);
    EXPECT_EQ(rec.exits, 1);
    EXPECT_EQ(rec.terminates, 1);
}

TEST(Thread, DeletingANeverStartedWorkerRunsOnlyItsExit)
{
    Record rec;
    delete new Worker(rec, Forever);
    EXPECT_EQ(rec.steps, 0);
    EXPECT_EQ(rec.exits, 1);
    EXPECT_EQ(rec.terminates, 0);
}

// How a started worker ends: its own false answer, a Terminate from inside a
// step, or a Terminate from outside.
TEST(Thread, EndingPaths)
{
    struct Case {
        const char* name;
        std::function<bool(Worker&, int)> step;
        bool terminateFromOutside;
        int steps;  // -1: any number
        int terminates;
    };
    const Case cases[] = {
        {"step answers false", [](Worker&, int n) { return n < 3; }, false, 3, 0},
        {"terminate inside step",
         [](Worker& w, int n) {
             if (n == 3)
                 w.Terminate();
             return true;
         },
         false, 3, 0},
        {"terminate from outside", Forever, true, -1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Record rec;
        auto w = std::make_unique<Worker>(rec, c.step);
        w->RunThread();  // right away: the body may not have reached its wait yet
        if (c.terminateFromOutside)
        {
            ASSERT_TRUE(WaitUntil([&] { return rec.steps >= 2; }));
            w->Terminate();
        }
        EXPECT_TRUE(WaitUntil([&] { return !w->IsAlive(); }));
        w.reset();
        if (c.steps >= 0)
        {
            EXPECT_EQ(rec.steps, c.steps);
        }
        EXPECT_EQ(rec.exits, 1);
        EXPECT_TRUE(rec.exitedOnWorker);
        EXPECT_EQ(rec.terminates, c.terminates);
    }
}

TEST(Thread, DeletingAWorkerWaitsForItsBody)
{
    Record rec;
    std::atomic<bool> inStep{false}, stepDone{false};
    auto* w = new Worker(rec, [&](Worker&, int) {
        inStep = true;
        Sleep(200);
        stepDone = true;
        return false;
    });
    w->RunThread();
    ASSERT_TRUE(WaitUntil([&] { return inStep.load(); }));
    delete w;  // no Terminate: the running step must be waited for
    EXPECT_TRUE(stepDone);
    EXPECT_EQ(rec.exits, 1);
}

TEST(Thread, KillAllSparesTheExceptedWorkerAndRegistryKeepsStartOrder)
{
    Record ra, rb, rc, rd;
    auto a = std::make_unique<Worker>(ra, Forever);
    auto b = std::make_unique<Worker>(rb, Forever);
    auto c = std::make_unique<Worker>(rc, Forever);
    auto d = std::make_unique<Worker>(rd, Forever);
    c->RunThread();
    b->RunThread();
    a->RunThread();  // d stays suspended: never started, never registered

    std::vector<cThread*> order;
    for (cThread* t : cThread::GetThreads())
        if (t == a.get() || t == b.get() || t == c.get() || t == d.get())
            order.push_back(t);
    EXPECT_EQ(order, (std::vector<cThread*>{c.get(), b.get(), a.get()}));

    cThread::KillAll(b.get());
    EXPECT_TRUE(WaitUntil([&] { return !a->IsAlive() && !c->IsAlive(); }));
    EXPECT_EQ(ra.terminates, 1);
    EXPECT_EQ(rc.terminates, 1);
    EXPECT_EQ(ra.exits, 1);
    EXPECT_EQ(rc.exits, 1);
    // The worker that was never started was not reached; deleting it ends it.
    EXPECT_TRUE(d->IsAlive());
    EXPECT_EQ(rd.terminates, 0);
    d.reset();
    EXPECT_EQ(rd.steps, 0);
    EXPECT_EQ(rd.exits, 1);

    // b is untouched and keeps stepping.
    const int before = rb.steps;
    EXPECT_TRUE(WaitUntil([&] { return rb.steps > before + 2; }));
    EXPECT_TRUE(b->IsAlive());
    EXPECT_FALSE(b->IsTerminated());
    EXPECT_EQ(rb.terminates, 0);

    // Ended workers stay registered until deleted.
    auto registered = [](cThread* t) {
        const std::vector<cThread*> all = cThread::GetThreads();
        return std::find(all.begin(), all.end(), t) != all.end();
    };
    EXPECT_TRUE(registered(a.get()));
    cThread* gone = a.get();
    a.reset();
    EXPECT_FALSE(registered(gone));
    b->Terminate();
}

// A worker may delete itself when done (loaders do).
class SelfDeleting : public cThread
{
public:
    explicit SelfDeleting(cEvent& done) : cThread(0), m_done(done) {}
    bool ProcessThread() override { return false; }
    void OnExit() override
    {
        cEvent& done = m_done;
        delete this;
        done.Set();
    }

private:
    cEvent& m_done;
};

TEST(Thread, WorkerDeletingItselfLeavesTheRegistry)
{
    cEvent done(false, false, nullptr);
    cThread* w = new SelfDeleting(done);
    w->RunThread();
    ASSERT_EQ(done.WaitForEvent(20000), 0u);
    const std::vector<cThread*> all = cThread::GetThreads();
    EXPECT_EQ(std::find(all.begin(), all.end(), w), all.end());
}

// A worker that is slow to build and to take apart, and that deletes itself
// (in its step, or at its exit when it was ended before any step); its hooks
// note whenever they meet it half built or half destroyed.
std::atomic<int> g_liveWorkers{0};
std::atomic<int> g_halfSeen{0};
constexpr uint32_t kWhole = 0x600D600Du;
constexpr uint32_t kGone = 0xDEADDEADu;

class Fragile : public cThread
{
public:
    Fragile() : cThread(0)
    {
        ++g_liveWorkers;
        Sleep(1);
        m_state = kWhole;
    }
    ~Fragile() override
    {
        WaitForExit();
        m_state = kGone;
        Sleep(1);
        --g_liveWorkers;
    }
    bool ProcessThread() override
    {
        delete this;
        return false;
    }
    void OnExit() override { delete this; }
    void OnTerminate() override
    {
        if (m_state != kWhole)
            ++g_halfSeen;
    }

private:
    uint32_t m_state = 0;
};

TEST(Thread, KillAllNeverReachesAWorkerBeingBuiltOrDestroyed)
{
    std::atomic<bool> making{true};
    std::thread killer([&] {
        while (making.load())
            cThread::KillAll(nullptr);
    });
    for (int i = 0; i < 200; ++i)
        (new Fragile())->RunThread();
    ASSERT_TRUE(WaitUntil([] { return g_liveWorkers.load() == 0; }));
    making = false;
    killer.join();
    EXPECT_EQ(g_halfSeen.load(), 0);
}

// What the end of a run relies on: once StopAll returns no worker but the
// spared one runs any code, its thread's own clean-up included: not a long
// step, not a worker that deletes itself or starts another on its way out.
std::atomic<bool> g_threadCleanUpDone{false};

struct SlowThreadCleanUp {
    ~SlowThreadCleanUp()
    {
        Sleep(100);
        g_threadCleanUpDone = true;
    }
};

TEST(Thread, StopAllReturnsOnlyOnceEveryWorkerButTheSparedOneHasEnded)
{
    Record slow, selfDeleting, spawner, spawned, ended, spared;
    // A step that runs on until it sees the request to end.
    auto untilTerminated = [](Worker& w) {
        while (!w.IsTerminated())
            Sleep(1);
    };
    std::atomic<bool> slowStepDone{false};
    auto a = std::make_unique<Worker>(slow, [&](Worker& w, int) {
        untilTerminated(w);
        Sleep(300);  // and then takes long (a loader finishing a form)
        slowStepDone = true;
        return true;
    });
    // Deletes itself on its way out (a loader handing its work over).
    Worker* b = new Worker(selfDeleting, [&](Worker& w, int) {
        untilTerminated(w);
        Sleep(50);
        delete &w;
        return false;
    });
    // Starts one more worker on its way out, and leaves it behind.
    std::unique_ptr<Worker> late;
    auto c = std::make_unique<Worker>(spawner, [&](Worker& w, int) {
        untilTerminated(w);
        late = std::make_unique<Worker>(spawned, [](Worker&, int) {
            thread_local SlowThreadCleanUp cleanUp;
            Sleep(50);
            return true;
        });
        late->RunThread();
        return false;
    });
    auto d = std::make_unique<Worker>(ended, [](Worker&, int) { return false; });  // stays registered
    auto e = std::make_unique<Worker>(spared, Forever);
    for (cThread* t : std::vector<cThread*>{a.get(), b, c.get(), d.get(), e.get()})
        t->RunThread();
    // Every one in its step (a worker ended before its first step runs none).
    EXPECT_TRUE(WaitUntil(
        [&] { return slow.steps > 0 && ended.exits == 1 && selfDeleting.steps > 0 && spawner.steps > 0; }));

    cThread::StopAll(e.get());
    EXPECT_TRUE(slowStepDone) << "the step under way was waited for";
    EXPECT_EQ(slow.exits, 1);
    EXPECT_EQ(selfDeleting.exits, 0) << "deleted in its step";
    EXPECT_EQ(spawner.exits, 1);
    EXPECT_NE(late, nullptr);
    EXPECT_EQ(spawned.terminates, 1) << "started during the stop, stopped too";
    EXPECT_EQ(spawned.exits, 1);
    EXPECT_TRUE(g_threadCleanUpDone) << "the thread's own clean-up has run";
    EXPECT_EQ(ended.terminates, 0) << "an ended worker is left alone";
    EXPECT_FALSE(a->IsAlive());
    EXPECT_FALSE(c->IsAlive());

    EXPECT_TRUE(e->IsAlive());
    EXPECT_EQ(spared.terminates, 0);
    const int before = spared.steps;
    EXPECT_TRUE(WaitUntil([&] { return spared.steps > before + 2; }));

    // Called from a worker, StopAll does not wait for that worker itself.
    Record caller;
    std::atomic<bool> stopped{false};
    auto f = std::make_unique<Worker>(caller, [&](Worker&, int) {
        cThread::StopAll(nullptr);
        stopped = true;
        return false;
    });
    f->RunThread();
    EXPECT_TRUE(WaitUntil([&] { return stopped.load(); }));
    EXPECT_FALSE(e->IsAlive()) << "the worker stopped every other one";
    e->Terminate();
}

TEST(Sleep, WaitsAtLeastTheTime)
{
    const auto start = Clock::now();
    Sleep(30);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(29));
    Sleep(0);  // a yield
}

}  // namespace
