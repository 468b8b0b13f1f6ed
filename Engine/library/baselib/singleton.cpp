#include "singleton.h"

#include <cstdlib>
#include <new>

#include "log.h"
#include "platform.h"

namespace {

const char kLateCreation[] = "Detected memory problem: singleton creation after app initialization";

std::atomic<bool> g_processTearingDown{false};

void TearDownProcessRegistry()
{
    g_processTearingDown = true;
    SingletoneManager::process().DeleteAll();
    g_processTearingDown = false;
}

}  // namespace

SingletoneManager& SingletoneManager::process()
{
    // Made on first use, so it exists before the first singleton registers
    // however early that happens.  The object itself is never destroyed: its
    // teardown runs from an exit handler and it stays usable afterwards.
    static SingletoneManager* const registry = [] {
        SingletoneManager* r = new SingletoneManager();
        std::atexit(TearDownProcessRegistry);
        return r;
    }();
    return *registry;
}

bool SingletoneManager::ProcessTearingDown() { return g_processTearingDown; }

SingletoneManager::~SingletoneManager() { DeleteAll(); }

std::vector<SingletoneBase*> SingletoneManager::GetOrder() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return std::vector<SingletoneBase*>(m_list.begin(), m_list.end());
}

std::size_t SingletoneManager::GetCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_count;
}

void SingletoneManager::AddInstance(SingletoneBase* s)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_list.push_front(s);
        ++m_count;
    }
    if (!m_initFinished)
        return;
    // The log may be the late one (its own construction is what registers
    // here) or already gone at exit; then the line goes straight to the
    // console, exactly as the log would write a plain message.
    // WriteLine leaves the calling thread's prepared message untouched.
    if (Singletone<MessageManager>::m_bReady) {
        Singletone<MessageManager>::instance()->WriteLine(MessageManager::Message, __FILE__, __LINE__,
                                                          kLateCreation);
    } else {
        AddTextToLog((std::string(kLateCreation) + "\n").c_str());
    }
}

void SingletoneManager::delete_order(SingletoneBase* a, SingletoneBase* b)
{
    if (a == b)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    auto ia = m_list.begin();
    while (ia != m_list.end() && *ia != a)
        ++ia;
    if (ia == m_list.end())
        return;
    auto ib = m_list.begin();
    while (ib != m_list.end() && *ib != b)
        ++ib;
    if (ib == m_list.end())
        return;
    m_list.erase(ib);
    m_list.insert(ia, b);
}

void SingletoneManager::move_to_last(SingletoneBase* s)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_list.begin(); it != m_list.end(); ++it) {
        if (*it == s) {
            m_list.erase(it);
            --m_count;
            break;
        }
    }
    m_list.push_back(s);
    ++m_count;
}

void SingletoneManager::DeleteAll()
{
    if (m_tearingDown.exchange(true))
        return;
    for (;;) {
        SingletoneBase* s = nullptr;
        {
            // Unlink before deleting, and delete without the lock: the
            // destructor may create singletons (they go to the front and die
            // next) or reorder the list.
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_count == 0 || m_list.empty())
                break;
            s = m_list.front();
            m_list.pop_front();
            --m_count;
        }
        if (s != nullptr)
            delete s;
    }
    m_tearingDown = false;
}

std::recursive_mutex& SingletoneBase::CreationLock()
{
    // Never destroyed: singletons are still made during the exit teardown.
    static cProcessLifetime<std::recursive_mutex> lock;
    return *lock;
}

SingletoneBase::SingletoneBase() { SingletoneManager::process().AddInstance(this); }

SingletoneBase::SingletoneBase(SingletoneManager& registry) { registry.AddInstance(this); }

SingletoneBase::~SingletoneBase() = default;

void SingletoneBase::delete_order(SingletoneBase* a, SingletoneBase* b)
{
    SingletoneManager::process().delete_order(a, b);
}

void SingletoneBase::move_to_last(SingletoneBase* s) { SingletoneManager::process().move_to_last(s); }

void SingletoneBase::SetInitFinished() { SingletoneManager::process().SetInitFinished(); }
