#include "thread.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <mutex>

// ---------------------------------------------------------------------------
// Sleep

void Sleep(unsigned long ms)
{
    if (ms == 0)
    {
        sched_yield();
        return;
    }
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
    {
    }
}

// ---------------------------------------------------------------------------
// cCriticalSection

cCriticalSection::cCriticalSection()
{
    pthread_mutexattr_init(&m_attr);
    pthread_mutexattr_settype(&m_attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &m_attr);
}

cCriticalSection::~cCriticalSection()
{
    pthread_mutex_destroy(&m_mutex);
    pthread_mutexattr_destroy(&m_attr);
}

void cCriticalSection::Enter()
{
    pthread_mutex_lock(&m_mutex);
}

void cCriticalSection::Leave()
{
    pthread_mutex_unlock(&m_mutex);
}

// ---------------------------------------------------------------------------
// cEvent

cEvent::cEvent(bool signalled, bool autoReset, const char*)
    : m_signalled(signalled), m_autoReset(autoReset)
{
    pthread_mutex_init(&m_mutex, nullptr);
    // Deadlines are measured on the monotonic clock, so setting the wall
    // clock neither shortens nor stretches a wait.
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&m_cond, &attr);
    pthread_condattr_destroy(&attr);
}

cEvent::~cEvent()
{
    pthread_cond_destroy(&m_cond);
    pthread_mutex_destroy(&m_mutex);
}

void cEvent::Set()
{
    pthread_mutex_lock(&m_mutex);
    m_signalled = true;
    pthread_cond_broadcast(&m_cond);
    pthread_mutex_unlock(&m_mutex);
}

void cEvent::Reset()
{
    pthread_mutex_lock(&m_mutex);
    m_signalled = false;
    pthread_mutex_unlock(&m_mutex);
}

unsigned long cEvent::WaitForEvent(unsigned long ms)
{
    const bool forever = ms == INFINITE;
    timespec deadline{};
    if (!forever)
    {
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += static_cast<time_t>(ms / 1000);
        deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L)
        {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
    }

    unsigned long answer = WAIT_OBJECT_0;
    pthread_mutex_lock(&m_mutex);
    while (!m_signalled)
    {
        const int rc = forever ? pthread_cond_wait(&m_cond, &m_mutex)
                               : pthread_cond_timedwait(&m_cond, &m_mutex, &deadline);
        if (rc == ETIMEDOUT && !m_signalled)
        {
            answer = WAIT_TIMEOUT;
            break;
        }
    }
    // The waiter that sees the signal consumes it in the same locked step,
    // so one Set of an auto-reset event releases exactly one waiter.
    if (answer == WAIT_OBJECT_0 && m_autoReset)
        m_signalled = false;
    pthread_mutex_unlock(&m_mutex);
    return answer;
}

// ---------------------------------------------------------------------------
// cThread

struct cThread::sBodyEnd
{
    std::mutex lock;
    std::condition_variable changed;
    bool ended = false;

    void Mark()
    {
        std::lock_guard<std::mutex> guard(lock);
        ended = true;
        changed.notify_all();
    }
    bool IsEnded()
    {
        std::lock_guard<std::mutex> guard(lock);
        return ended;
    }
    void Wait()
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [this] { return ended; });
    }
};

namespace
{
// Workers may be created and deleted on any thread (loaders make loaders,
// a loader may delete itself), so the registry has a lock of its own. Both
// live until the process ends, so workers torn down during static
// destruction still find them.
std::recursive_mutex& RegistryLock()
{
    static std::recursive_mutex* lock = new std::recursive_mutex();
    return *lock;
}

std::vector<cThread*>& Registry()
{
    static std::vector<cThread*>* threads = new std::vector<cThread*>();
    return *threads;
}

// The worker object whose body runs on this thread, and whether that object
// was deleted from inside its own body.
thread_local cThread* t_worker = nullptr;
thread_local bool t_workerDeleted = false;

// Marks the body's end when the OS thread goes.  Made first thing in the
// body, it is destroyed after every thread-local object the body made later
// (a loader's GL context among them), so a wait that it releases finds the
// thread's clean-up done.
class BodyEndMark
{
public:
    void Hold(std::shared_ptr<cThread::sBodyEnd> end) { m_end = std::move(end); }
    ~BodyEndMark()
    {
        if (m_end)
            m_end->Mark();
    }

private:
    std::shared_ptr<cThread::sBodyEnd> m_end;
};

// Thread attributes with the default scheduling priority plus `priority`,
// when the default policy has a priority range (the time-sharing policy of
// Linux has none, so there the attributes stay the defaults).
bool PrepareAttributes(pthread_attr_t& attr, int priority)
{
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (priority != 0)
    {
        int policy = SCHED_OTHER;
        sched_param param{};
        pthread_attr_getschedpolicy(&attr, &policy);
        pthread_attr_getschedparam(&attr, &param);
        const int lo = sched_get_priority_min(policy);
        const int hi = sched_get_priority_max(policy);
        if (lo >= 0 && hi > lo)
        {
            const int wanted = std::min(hi, std::max(lo, param.sched_priority + priority));
            if (wanted != param.sched_priority)
            {
                param.sched_priority = wanted;
                pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
                pthread_attr_setschedparam(&attr, &param);
            }
        }
    }
    return true;
}
}  // namespace

cThread::cThread(int priority) : m_end(std::make_shared<sBodyEnd>())
{
    m_valid = pthread_mutex_init(&m_lock, nullptr) == 0;
    if (m_valid)
    {
        pthread_condattr_t cattr;
        pthread_condattr_init(&cattr);
        pthread_condattr_setclock(&cattr, CLOCK_MONOTONIC);
        if (pthread_cond_init(&m_cond, &cattr) != 0)
        {
            pthread_mutex_destroy(&m_lock);
            m_valid = false;
        }
        pthread_condattr_destroy(&cattr);
    }

    if (m_valid)
    {
        pthread_attr_t attr;
        if (PrepareAttributes(attr, priority))
        {
            // The body only waits until RunThread or Terminate, both of which
            // can come only after this constructor, so it never touches the
            // half-built object.
            pthread_mutex_lock(&m_lock);
            m_hasThread = pthread_create(&m_thread, &attr, &cThread::OnIdle, this) == 0;
            if (!m_hasThread && priority != 0)
            {
                // A priority the process may not use: run at the default one.
                pthread_attr_t plain;
                if (PrepareAttributes(plain, 0))
                {
                    m_hasThread = pthread_create(&m_thread, &plain, &cThread::OnIdle, this) == 0;
                    pthread_attr_destroy(&plain);
                }
            }
            pthread_mutex_unlock(&m_lock);
            pthread_attr_destroy(&attr);
        }
    }
    if (!m_hasThread)
        m_end->Mark();
    // Not registered yet: KillAll must not reach a worker whose derived
    // part is still being built (RunThread registers it).
}

cThread::~cThread()
{
    const bool fromWorker = IsWorkerThread();
    if (fromWorker)
        t_workerDeleted = true;  // the body must not touch this object again
    else
        WaitForExit();
    // For a derived class that did not call WaitForExit first.
    Unregister();

    if (m_valid)
    {
        pthread_cond_destroy(&m_cond);
        pthread_mutex_destroy(&m_lock);
    }
}

void* cThread::OnIdle(void* arg)
{
    cThread* self = static_cast<cThread*>(arg);
    // The object lives at least until CallBack below has run.
    thread_local BodyEndMark endMark;
    endMark.Hold(self->m_end);
    t_worker = self;
    t_workerDeleted = false;

    // Whichever way the body ends, the handle is cleared and the waiters for
    // the end are woken.
    pthread_cleanup_push(&cThread::CallBack, self);

    pthread_mutex_lock(&self->m_lock);
    while (self->m_suspended && !self->m_terminate)
        pthread_cond_wait(&self->m_cond, &self->m_lock);
    pthread_mutex_unlock(&self->m_lock);

    bool deleted = false;
    while (!self->m_terminate)
    {
        const bool again = self->ProcessThread();
        if (t_workerDeleted)
        {
            deleted = true;
            break;
        }
        if (!again)
            break;
    }
    if (!deleted)
        self->OnExit();

    pthread_cleanup_pop(1);
    return nullptr;
}

void cThread::CallBack(void* arg)
{
    cThread* self = static_cast<cThread*>(arg);
    const bool deleted = t_workerDeleted;
    t_worker = nullptr;
    t_workerDeleted = false;
    if (deleted)
        return;
    pthread_mutex_lock(&self->m_lock);
    self->m_hasThread = false;
    pthread_cond_broadcast(&self->m_cond);
    // Nothing of the object is touched after this unlock: a waiting
    // destructor may free it at once.
    pthread_mutex_unlock(&self->m_lock);
}

bool cThread::IsWorkerThread() const
{
    return t_worker == this;
}

void cThread::Register()
{
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    std::vector<cThread*>& threads = Registry();
    if (std::find(threads.begin(), threads.end(), this) == threads.end())
        threads.push_back(this);
}

void cThread::Unregister()
{
    // Under the registry lock: a KillAll running on another thread finishes
    // with this worker before it leaves, and finds it no more afterwards.
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    std::vector<cThread*>& threads = Registry();
    threads.erase(std::remove(threads.begin(), threads.end(), this), threads.end());
}

void cThread::RunThread()
{
    // The owner starts a worker once it is whole: from now on KillAll may
    // call its hooks.  Registration and wake-up happen under the registry
    // lock, so a KillAll cannot end the worker (which may then delete
    // itself) while this call still uses it, and a worker deleting itself
    // in its first step leaves the registry only after this call is done.
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    Register();
    if (!m_valid)
    {
        m_suspended = false;
        return;
    }
    pthread_mutex_lock(&m_lock);
    m_suspended = false;
    pthread_cond_broadcast(&m_cond);
    pthread_mutex_unlock(&m_lock);
}

void cThread::Terminate()
{
    if (IsWorkerThread())
    {
        // From inside a step: the loop ends once the step returns.
        m_terminate = true;
        return;
    }
    if (m_valid)
    {
        pthread_mutex_lock(&m_lock);
        m_terminate = true;
        m_suspended = false;
        pthread_cond_broadcast(&m_cond);
        pthread_mutex_unlock(&m_lock);
    }
    else
    {
        m_terminate = true;
        m_suspended = false;
    }
    OnTerminate();
}

void cThread::KillAll(cThread* except)
{
    // The registry lock is held throughout, so no worker is deleted on
    // another thread while it is being told to end; the lock is recursive,
    // so an OnTerminate hook may create or delete workers itself. Workers
    // created or deleted by such a hook are taken into account.
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    const std::vector<cThread*> snapshot = Registry();
    for (cThread* t : snapshot)
    {
        if (t == except)
            continue;
        const std::vector<cThread*>& now = Registry();
        if (std::find(now.begin(), now.end(), t) == now.end())
            continue;  // deleted by an earlier hook
        t->Terminate();
    }
}

void cThread::StopAll(cThread* except)
{
    for (;;)
    {
        std::vector<std::shared_ptr<sBodyEnd>> running;
        {
            // As in KillAll; the waits come after the lock is given back,
            // so a worker may still create, start or delete workers (itself
            // too) on its way out.
            std::lock_guard<std::recursive_mutex> guard(RegistryLock());
            const std::vector<cThread*> snapshot = Registry();
            for (cThread* t : snapshot)
            {
                if (t == except || t->IsWorkerThread())
                    continue;
                const std::vector<cThread*>& now = Registry();
                if (std::find(now.begin(), now.end(), t) == now.end())
                    continue;
                // Ended workers stay registered until their owner deletes
                // them: they are neither told again nor waited for.
                if (t->m_end->IsEnded())
                    continue;
                t->Terminate();
                running.push_back(t->m_end);
            }
        }
        if (running.empty())
            return;
        for (const std::shared_ptr<sBodyEnd>& end : running)
            end->Wait();
    }
}

void cThread::WaitForExit()
{
    // The worker is ending (this is the first thing a derived destructor
    // does): KillAll must not reach it while its derived part goes.
    Unregister();
    if (!m_valid || IsWorkerThread())
        return;
    pthread_mutex_lock(&m_lock);
    if (m_hasThread && m_suspended)
    {
        // Never started: let it run its exit without any step.
        m_terminate = true;
        pthread_cond_broadcast(&m_cond);
    }
    while (m_hasThread)
        pthread_cond_wait(&m_cond, &m_lock);
    pthread_mutex_unlock(&m_lock);
}

bool cThread::IsAlive() const
{
    if (!m_valid)
        return false;
    pthread_mutex_lock(&m_lock);
    const bool alive = m_hasThread;
    pthread_mutex_unlock(&m_lock);
    return alive;
}

std::vector<cThread*> cThread::GetThreads()
{
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    return Registry();
}
