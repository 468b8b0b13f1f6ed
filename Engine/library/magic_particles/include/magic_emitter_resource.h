#pragma once
// Particle-kit files as resources (type "ptc"), and the one lock every call
// into the particle kit is made under.
//
// A "ptc" resource is opened by the kit from its own bytes when it is first
// referenced; it keeps the first entry of the file's top folder loaded, which
// the effects on it duplicate (the kit emitter of a scene object).  The kit
// keeps state between calls and is reached from loader threads and the game
// thread, so every kit call, and every sequence of calls that depend on one
// another, runs while cMagicEmitterManager's lock is held.  A resource loads
// and unloads under the resource manager's file lock and takes the kit lock
// inside it; so a holder of the kit lock never takes a first reference to a
// "ptc" resource or drops its last one.
//
//     cMagicEmitterResource::Register();                  // at start-up (makes the manager)
//     res_ptr<cMagicEmitterResource> file("blue_totem");  // opens the file
//     cMagicEmitterManager::ScopedLock lock;
//     int copy = Magic_DuplicateEmitter(file->get(""));   // the file's emitter
#include <map>
#include <string>

#include "resource.h"
#include "singleton.h"
#include "stream.h"
#include "thread.h"

class cMagicEmitterResource : public cResource {
public:
    cMagicEmitterResource(const std::string& name, const cResourceLoader& loader);
    ~cMagicEmitterResource() override;

    // Reads the file, opens it in the kit and loads the first entry of its
    // top folder, under the kit lock.  False when the file cannot be read or
    // the kit refuses it ("failed to load magic emitter").
    bool Load() override;
    // Unloads the emitters and closes the file in the kit, under the kit lock.
    bool Unload() override;
    void RegisterObject() override;
    void UnregisterObject() override;
    const char* GetType() override { return "ptc"; }

    // The kit emitter loaded under exactly this name; else the first one in
    // name order; 0 when none is loaded.  The caller holds the kit lock.
    int get(const std::string& name) const;
    // The kit's handle of the open file; 0 while it is not open.
    int GetFile() const { return m_file; }

    // Creator of type "ptc" and the extension "ptc".
    static void Register();

private:
    void Close();

    int m_file = 0;
    std::map<std::string, int> m_emitters;
    // The file's bytes: the kit reads them in place while the file is open.
    cMemoryStream m_data;
};

// The kit lock: recursive, so a holder may call what takes it again.
class cMagicEmitterManager : public Singletone<cMagicEmitterManager> {
public:
    ~cMagicEmitterManager() override;

    void Lock() { m_lock.Enter(); }
    void Unlock() { m_lock.Leave(); }

    // Holds the kit lock for a scope (creating the manager when needed).
    class ScopedLock {
    public:
        ScopedLock() : m_manager(Singletone<cMagicEmitterManager>::instance()) { m_manager->Lock(); }
        ~ScopedLock() { m_manager->Unlock(); }
        ScopedLock(const ScopedLock&) = delete;
        ScopedLock& operator=(const ScopedLock&) = delete;

    private:
        cMagicEmitterManager* m_manager;
    };

private:
    friend class Singletone<cMagicEmitterManager>;
    cMagicEmitterManager() = default;

    cCriticalSection m_lock;
};
