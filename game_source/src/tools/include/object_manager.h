#pragma once
// Pools of reusable scene objects, by key.  A pool hands out an object made
// for a key, takes it back when its user is done with it and hands the same
// object out again for an equal key, so objects that a screen makes and
// drops all the time (chips, bonuses, short effects) are built once.
//
// A pooled class derives from cGameObject first and cManagableObject second;
// its key class K has `T* Create() const`, which builds a new object for the
// key, and an `operator<` that orders keys (fields the order leaves out take
// no part: keys that differ only there are equal, and an object keeps the
// key it was filed under).
//
//     struct cRingKey {
//         int size;
//         cRing* Create() const { return new cRing(size); }
//         bool operator<(const cRingKey& o) const { return size < o.size; }
//     };
//     cKeyObjectManager<cRingKey> pool;
//     pool.Cache(cRingKey{3}, 10);          // ten free rings, made up front
//     cRing* ring = pool.Create(cRingKey{3});   // OnAdd() has run
//     ...
//     pool.Destroy(ring);                   // OnRemove(), free again
//
// An object in use belongs to the scene tree it was put in; the pool only
// records it.  Free objects belong to the pool, which deletes them when it
// goes; objects still in use then live on without a pool.  An object the
// scene deletes tells its pool (the cManagableObject destructor), which
// forgets it.  Giving back an object the pool does not hold in use is
// logged as "the object does not belong to this manager" and changes
// nothing.
//
// Among free objects of equal keys the one given back (or cached) first is
// handed out first.  No locks: a pool is filled on the thread that builds
// its owner and used on the game thread afterwards.
#include <cstddef>
#include <map>
#include <type_traits>
#include <utility>

#include "game_object.h"

// The identity of a class: records are compared by address only.
struct Type {
    const Type* parent = nullptr;
    const char* name = "";
};

class cBaseKeyObjectManager;

// The part of a pooled object its pool talks to.
class cManagableObject {
public:
    cManagableObject() = default;
    cManagableObject(const cManagableObject&) = delete;
    cManagableObject& operator=(const cManagableObject&) = delete;
    // Tells the pool (when there is one) that the object goes.
    virtual ~cManagableObject();

    // The object is handed out.
    virtual void OnAdd() = 0;
    // The object is taken back, or was just made for the free list.
    virtual void OnRemove() = 0;

    // The pool that made the object; null for an object no pool made, and
    // once the pool is gone.
    cBaseKeyObjectManager* GetManager() const { return m_manager; }
    void SetManager(cBaseKeyObjectManager* manager) { m_manager = manager; }

private:
    cBaseKeyObjectManager* m_manager = nullptr;
};

// The untyped face of every pool.
class cBaseKeyObjectManager {
public:
    cBaseKeyObjectManager() = default;
    cBaseKeyObjectManager(const cBaseKeyObjectManager&) = delete;
    cBaseKeyObjectManager& operator=(const cBaseKeyObjectManager&) = delete;
    virtual ~cBaseKeyObjectManager() = default;

    // Takes an object back (its OnRemove() runs first, in every case).
    virtual void Destroy(cManagableObject* object) = 0;
    // The object is being destroyed: the pool forgets it.
    virtual void OnDelete(cManagableObject* object) = 0;
    // The pool class's identity.
    virtual const Type* GetTypeObject() const = 0;

protected:
    // The two messages of misuse.
    static void LogForeignObject();
    static void LogDeletedInUse();
};

template <class K>
class cKeyObjectManager : public cBaseKeyObjectManager {
public:
    // The pooled class: what the key's Create() answers.
    using Object = typename std::remove_pointer<decltype(std::declval<const K&>().Create())>::type;

    cKeyObjectManager() = default;
    // Deletes the free objects; objects in use lose their pool and stay.
    ~cKeyObjectManager() override;

    // The free object of an equal key that waited longest, or a new one
    // (null when the key makes none: nothing is recorded then); in use when
    // it comes back, with its OnAdd() run.
    Object* Create(const K& key);
    void Destroy(cManagableObject* object) override;
    // Makes new free objects until `count` free objects of an equal key exist.
    void Cache(const K& key, int count);
    void OnDelete(cManagableObject* object) override;

    const Type* GetTypeObject() const override { return TypeObject(); }
    static const Type* TypeObject()
    {
        static const Type type;
        return &type;
    }

    // --- State --------------------------------------------------------------------
    std::size_t GetFreeCount() const { return m_free.size(); }
    std::size_t GetFreeCount(const K& key) const { return m_free.count(key); }
    std::size_t GetInUseCount() const { return m_inUse.size(); }
    bool IsInUse(const cManagableObject* object) const
    {
        return m_inUse.count(const_cast<cManagableObject*>(object)) != 0;
    }
    bool IsFree(const cManagableObject* object) const
    {
        for (const auto& entry : m_free)
            if (entry.second.managed == object)
                return true;
        return false;
    }

private:
    // The object and its pool part, both taken while the object is whole
    // (a pool part reports its deletion when the rest of it is gone).
    struct sEntry {
        Object* object;
        cManagableObject* managed;
    };
    struct sInUse {
        K key;
        Object* object;
    };

    Object* Make(const K& key)
    {
        Object* object = key.Create();
        if (object != nullptr)
            static_cast<cManagableObject*>(object)->SetManager(this);
        return object;
    }

    std::multimap<K, sEntry> m_free;
    std::map<cManagableObject*, sInUse> m_inUse;
};

template <class K>
cKeyObjectManager<K>::~cKeyObjectManager()
{
    // One at a time: a free object that goes with another one's subtree
    // still tells the pool and leaves the list before its turn.
    while (!m_free.empty()) {
        const sEntry entry = m_free.begin()->second;
        m_free.erase(m_free.begin());
        entry.managed->SetManager(nullptr);
        cGameObject::Delete(entry.object);
    }
    for (auto& entry : m_inUse)
        entry.first->SetManager(nullptr);
    m_inUse.clear();
}

template <class K>
typename cKeyObjectManager<K>::Object* cKeyObjectManager<K>::Create(const K& key)
{
    Object* object = nullptr;
    auto it = m_free.lower_bound(key);
    if (it != m_free.end() && !(key < it->first)) {
        object = it->second.object;
        m_inUse.emplace(it->second.managed, sInUse{it->first, object});
        m_free.erase(it);
    } else {
        object = Make(key);
        if (object == nullptr)
            return nullptr;
        m_inUse.emplace(static_cast<cManagableObject*>(object), sInUse{key, object});
    }
    static_cast<cManagableObject*>(object)->OnAdd();
    return object;
}

template <class K>
void cKeyObjectManager<K>::Destroy(cManagableObject* object)
{
    if (object == nullptr)
        return;
    object->OnRemove();
    auto it = m_inUse.find(object);
    if (it == m_inUse.end()) {
        LogForeignObject();
        return;
    }
    // insert() files an equal key behind those already there.
    m_free.insert(std::make_pair(it->second.key, sEntry{it->second.object, object}));
    m_inUse.erase(it);
}

template <class K>
void cKeyObjectManager<K>::Cache(const K& key, int count)
{
    for (int have = static_cast<int>(m_free.count(key)); have < count; ++have) {
        Object* object = Make(key);
        if (object == nullptr)
            return;
        cManagableObject* managed = object;
        m_free.insert(std::make_pair(key, sEntry{object, managed}));
        managed->OnRemove();
    }
}

template <class K>
void cKeyObjectManager<K>::OnDelete(cManagableObject* object)
{
    auto used = m_inUse.find(object);
    if (used != m_inUse.end()) {
        m_inUse.erase(used);
        LogDeletedInUse();
    }
    for (auto it = m_free.begin(); it != m_free.end(); ++it)
        if (it->second.managed == object) {
            m_free.erase(it);
            break;
        }
}
