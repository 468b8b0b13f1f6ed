#pragma once
// Concurrency primitives of the engine: a recursive lock, an event with a
// timed wait, the worker-thread base class and the millisecond sleep.
#include <pthread.h>

#include <atomic>
#include <memory>
#include <vector>

// Answers of cEvent::WaitForEvent and its "no limit" time-out.
enum : unsigned long
{
    WAIT_OBJECT_0 = 0,
    WAIT_TIMEOUT = 258,
    INFINITE = 0xFFFFFFFFul,
};

// Blocks the calling thread for `ms` milliseconds; Sleep(0) yields the
// processor.
void Sleep(unsigned long ms);

// Recursive lock: the thread that holds it may enter it again; it is free
// once every Enter has been matched by a Leave.
class cCriticalSection
{
public:
    cCriticalSection();
    ~cCriticalSection();

    cCriticalSection(const cCriticalSection&) = delete;
    cCriticalSection& operator=(const cCriticalSection&) = delete;

    void Enter();
    void Leave();

private:
    pthread_mutex_t m_mutex;
    pthread_mutexattr_t m_attr;
};

// Holds a cCriticalSection for the life of the guard.
class cCriticalSectionLock
{
public:
    explicit cCriticalSectionLock(cCriticalSection& cs) : m_cs(cs) { m_cs.Enter(); }
    ~cCriticalSectionLock() { m_cs.Leave(); }

    cCriticalSectionLock(const cCriticalSectionLock&) = delete;
    cCriticalSectionLock& operator=(const cCriticalSectionLock&) = delete;

private:
    cCriticalSection& m_cs;
};
using cScopedLock = cCriticalSectionLock;

// An event threads wait for. An auto-reset event is consumed by the one
// waiter it releases; a manual-reset event stays signalled until Reset and
// lets every waiter pass.
class cEvent
{
public:
    // `name` is not used.
    cEvent(bool signalled, bool autoReset, const char* name = nullptr);
    ~cEvent();

    cEvent(const cEvent&) = delete;
    cEvent& operator=(const cEvent&) = delete;

    // Signals the event and wakes every waiting thread.
    void Set();
    // Clears the signal.
    void Reset();
    // Waits until the event is signalled (answers WAIT_OBJECT_0, 0) or `ms`
    // milliseconds have passed (answers WAIT_TIMEOUT, 258). INFINITE
    // (0xFFFFFFFF) waits without limit.
    unsigned long WaitForEvent(unsigned long ms);

private:
    pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
    bool m_signalled;
    bool m_autoReset;
};

// Base of every worker thread. The OS thread is created (detached) by the
// constructor but waits, suspended, until RunThread; it then calls
// ProcessThread again and again until the step answers false or the end is
// requested, and finally calls OnExit on the worker thread.
//
// Terminate and KillAll only request the end (waking a suspended worker);
// they never wait. Deleting a worker waits until its body has ended, so an
// owner usually calls Terminate and then deletes. A derived class whose
// ProcessThread or OnTerminate uses its own members must call WaitForExit
// first thing in its destructor, so neither the body nor a KillAll on
// another thread reaches those members while they go away.
// A worker may also delete itself from inside ProcessThread or OnExit; its
// body then ends at once without touching the object again.
//
// The registry KillAll walks holds the workers that were started (RunThread
// registers: only then is the derived object whole) and not yet ending
// (WaitForExit, and so deletion, takes them out).
class cThread
{
public:
    // `priority` is added to the default scheduling priority where the
    // system's scheduling policy has a priority range.
    explicit cThread(int priority = 0);
    virtual ~cThread();

    cThread(const cThread&) = delete;
    cThread& operator=(const cThread&) = delete;

    // Registers the worker (it is whole now) and lets it start stepping.
    void RunThread();

    // Requests the end. From another thread it also wakes a suspended worker
    // (which then ends without a step) and calls OnTerminate. From inside
    // ProcessThread it only sets the flag: the loop ends after that step.
    void Terminate();

    // Does what Terminate does for every registered worker but `except`, in
    // the order they were started. A worker that was made but never started
    // is not reached (it runs no step until RunThread).  OnTerminate hooks
    // run under the registry lock: they must not wait for a worker to end.
    static void KillAll(cThread* except);

    // Does what KillAll does and then waits until every worker it reached
    // has left its body (the thread's own clean-up included), also when a
    // worker deletes itself meanwhile; workers started meanwhile (by a
    // worker, or by a hook) are ended and waited for too.  The caller's own
    // worker is not waited for.  What ends the program calls it before the
    // services its workers use are torn down.
    static void StopAll(cThread* except);

    // Takes the worker out of the registry, then waits until its body has
    // ended (immediately when there is no OS thread). A worker that was
    // never started is first told to end, so it runs OnExit without any
    // step. Called on the worker itself it only unregisters and returns.
    // Deleting the object does the same.
    void WaitForExit();

    // True once the end was requested (a step may look at it to leave a long
    // wait early).
    bool IsTerminated() const { return m_terminate.load(); }
    // True while the OS thread exists and its body has not ended.
    bool IsAlive() const;

    // The registered workers in the order they were started (a copy).
    static std::vector<cThread*> GetThreads();

    // The end of a worker's body, shared by the body and the waits of
    // StopAll, so a wait does not depend on the object still being there.
    struct sBodyEnd;

    // Called by Terminate/KillAll on the calling thread.
    virtual void OnTerminate() {}
    // Called on the worker after its last step.
    virtual void OnExit() {}
    // One step of the worker's work; true asks to be called again.
    virtual bool ProcessThread() = 0;

private:
    void Register();
    void Unregister();
    static void* OnIdle(void* arg);
    static void CallBack(void* arg);
    bool IsWorkerThread() const;

    std::shared_ptr<sBodyEnd> m_end;

    mutable pthread_mutex_t m_lock;  // guards the flags below and the wake-ups
    pthread_cond_t m_cond;           // wakes the worker and the waiters for its end
    pthread_t m_thread{};
    bool m_hasThread = false;        // the OS thread exists and its body has not ended
    bool m_valid = false;            // lock and condition were set up
    std::atomic<bool> m_suspended{true};
    std::atomic<bool> m_terminate{false};
};
