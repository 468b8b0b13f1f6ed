#pragma once
// Process-wide singletons with an ordered teardown.
//
// Every singleton derives from Singletone<T> (T derives from its own instance
// of the template).  Each one registers itself, at the start of its
// construction, in one process-wide registry; at normal process exit (return
// from main or exit()) the registry deletes the registered singletons newest
// first.  delete_order and move_to_last let the start-up code change that
// order.
//
// Code that may run during or after the teardown tests
// Singletone<T>::m_bReady before it reaches the singleton.
//
// Threads: first creations are made one at a time under one process-wide,
// re-entrant lock (a constructor may create the singletons it needs), and
// an instance is handed out only once its constructor has finished; a
// singleton that exists is reached without the lock.  A constructor must
// therefore not wait for another thread that makes the first use of some
// other singleton.  The registry guards its list with a lock of its own.
#include <atomic>
#include <cstddef>
#include <list>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

class SingletoneManager;

class SingletoneBase {
public:
    // Registers this object with the process-wide registry.
    SingletoneBase();
    virtual ~SingletoneBase();

    SingletoneBase(const SingletoneBase&) = delete;
    SingletoneBase& operator=(const SingletoneBase&) = delete;

    // Makes b die immediately before a (process-wide registry).
    static void delete_order(SingletoneBase* a, SingletoneBase* b);
    // Makes s die after every singleton registered so far; registers s when
    // it was not registered.
    static void move_to_last(SingletoneBase* s);
    // From now on every new singleton is reported as a late creation.
    static void SetInitFinished();

    // Held while a singleton is first created (re-entrant).
    static std::recursive_mutex& CreationLock();

protected:
    // Registers this object with the given registry instead of the process
    // one (a registry of one's own, e.g. for a self-contained test).
    explicit SingletoneBase(SingletoneManager& registry);
};

// The registry: a list of singletons, front first (the front dies next).
// The process-wide one is reached through process(); it is created on first
// use and tears down at normal process exit.  Other instances may be created
// (and destroyed, which tears them down) freely.
class SingletoneManager {
public:
    SingletoneManager() = default;
    // Teardown: deletes every registered singleton, front first.
    ~SingletoneManager();

    SingletoneManager(const SingletoneManager&) = delete;
    SingletoneManager& operator=(const SingletoneManager&) = delete;

    // Links s at the front.  After SetInitFinished also writes the plain log
    // message "Detected memory problem: singleton creation after app
    // initialization".
    void AddInstance(SingletoneBase* s);
    void delete_order(SingletoneBase* a, SingletoneBase* b);
    void move_to_last(SingletoneBase* s);
    void SetInitFinished() { m_initFinished = true; }
    bool IsInitFinished() const { return m_initFinished; }

    // Deletes everything registered, reading the front afresh for every step
    // (so a singleton created by a destructor is deleted next).  Runs once
    // from the destructor; for the process registry, at exit.
    void DeleteAll();
    bool IsTearingDown() const { return m_tearingDown; }

    std::size_t GetCount() const;
    // The registered singletons in teardown order (the first dies first).
    std::vector<SingletoneBase*> GetOrder() const;

    // The process-wide registry (created on first use, torn down at exit).
    static SingletoneManager& process();
    // True while the process-wide registry is deleting its singletons.
    static bool ProcessTearingDown();

private:
    mutable std::mutex m_lock;  // guards the list and the count
    std::list<SingletoneBase*> m_list;
    std::size_t m_count = 0;
    std::atomic<bool> m_initFinished{false};
    std::atomic<bool> m_tearingDown{false};
};

template <class T>
class Singletone : public SingletoneBase {
public:
    // Creates the instance on first access.  Asking for a singleton that the
    // teardown has already deleted makes a fresh one (registered at the front,
    // so a running teardown deletes it next) instead of handing out the stale
    // pointer; callers that run during the teardown still test m_bReady.
    static T* instance()
    {
        // Ready is published after the pointer, so a thread that sees it
        // also sees the whole object.
        if (m_bReady.load(std::memory_order_acquire))
            return sm_pInstance;
        std::lock_guard<std::recursive_mutex> guard(CreationLock());
        if (!m_bReady.load(std::memory_order_relaxed)) {
            T* created = new T();
            sm_pInstance = created;
            m_bReady.store(true, std::memory_order_release);
        }
        return sm_pInstance;
    }

    ~Singletone() override { m_bReady = false; }

    static T* sm_pInstance;
    static std::atomic<bool> m_bReady;

protected:
    Singletone() = default;
};

template <class T>
T* Singletone<T>::sm_pInstance = nullptr;
template <class T>
std::atomic<bool> Singletone<T>::m_bReady{false};

// Process-wide state that singletons may reach while the teardown deletes
// them (a save on exit reads the user folder, lower-cases file names, writes
// XML).  A function-local static made after the registry installed its exit
// teardown is destroyed before the singletons, so such state is kept in a
// cProcessLifetime instead: built on first use, never destroyed (the memory
// it holds stays reachable, so the leak checker does not count it).
//
//     const std::string& Folder()
//     {
//         static cProcessLifetime<std::string> folder(ComputeFolder());
//         return *folder;
//     }
template <class T>
class cProcessLifetime {
public:
    template <class... Args>
    explicit cProcessLifetime(Args&&... args)
    {
        new (m_storage) T(std::forward<Args>(args)...);
    }
    cProcessLifetime(const cProcessLifetime&) = delete;
    cProcessLifetime& operator=(const cProcessLifetime&) = delete;

    T& operator*() { return *get(); }
    const T& operator*() const { return *get(); }
    T* operator->() { return get(); }
    const T* operator->() const { return get(); }
    T* get() { return std::launder(reinterpret_cast<T*>(m_storage)); }
    const T* get() const { return std::launder(reinterpret_cast<const T*>(m_storage)); }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};
