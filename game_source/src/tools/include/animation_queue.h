#pragma once
// cAnimationQueue: waits for scene objects to finish playing something.
// Code adds an object with an animation name and a callback; once per frame
// the owner of the frame step processes the queue, which fires, oldest
// first, every callback whose object no longer plays that animation or
// motion (an empty name: anything), and forgets it.
//
//     Singletone<cAnimationQueue>::instance()->add(chip, "burst", MakeCallback(this, &cField::OnBurstDone));
//     ...
//     Singletone<cAnimationQueue>::instance()->processAnimations();   // every frame
//
// An object deleted while it waits leaves the queue at once (the queue
// listens to the deletion of every object it holds), so no callback ever
// sees a deleted object.  Callbacks may add and remove items: an item added
// during a pass is looked at in the same pass, one removed is not visited;
// a pass started from a callback does nothing (the running pass goes on).
//
// Game thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "callback.h"
#include "game_object.h"
#include "singleton.h"

struct sAnimationQueueItem {
    cGameObject* object = nullptr;  // not owned
    std::string name;               // empty: any animation or motion
    cCallback<cGameObject*> callback;
};

class cAnimationQueue : public Singletone<cAnimationQueue>, private cGameObject::iDeletionListener {
public:
    cAnimationQueue() = default;
    // Empties the list without calling anything.
    ~cAnimationQueue() override;

    void add(cGameObject* object, std::string name, const cCallback<cGameObject*>& callback);
    // Removes every item of the object without calling it.
    void remove(cGameObject* object);
    // The per-frame pass.
    void processAnimations();

    std::size_t size() const { return m_items.size(); }
    const std::vector<sAnimationQueueItem>& items() const { return m_items; }

private:
    void OnObjectDeleted(cGameObject* object) override;
    // Takes item i out (the pass's position follows); with `listening` the
    // object's watch ends too.
    void Erase(std::size_t i, bool listening);
    static bool IsBusy(const sAnimationQueueItem& item);

    std::vector<sAnimationQueueItem> m_items;
    // The next item of the running pass (moved by removals before it).
    std::size_t m_next = 0;
    bool m_processing = false;
};
