/*
 * Holds callbacks until their objects fall idle and fires them from one pass per frame. The pass
 * walks the list from the front and takes each idle item out before calling it. Callbacks may
 * change the list meanwhile, so single items must leave through Erase, which keeps m_next on the
 * right one.
 */
#include "animation_queue.h"

#include "log.h"

cAnimationQueue::~cAnimationQueue()
{
    for (const sAnimationQueueItem& item : m_items)
        if (item.object != nullptr)
            item.object->RemoveDeletionListener(this);
    m_items.clear();
}

void cAnimationQueue::add(cGameObject* object, std::string name, const cCallback<cGameObject*>& callback)
{
    if (object != nullptr)
        object->AddDeletionListener(this);
    m_items.push_back(sAnimationQueueItem{object, std::move(name), callback});
}

void cAnimationQueue::Erase(std::size_t i, bool listening)
{
    if (listening && m_items[i].object != nullptr)
        m_items[i].object->RemoveDeletionListener(this);
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
    // The later items moved down by one. With m_next at 3 and item 1 erased, the next item to
    // visit is now at 2 and would otherwise be skipped.
    if (i < m_next)
        --m_next;
}

void cAnimationQueue::remove(cGameObject* object)
{
    for (std::size_t i = m_items.size(); i-- > 0;)
        if (m_items[i].object == object)
            Erase(i, true);
}

void cAnimationQueue::OnObjectDeleted(cGameObject* object)
{
    // The object has forgotten its listeners already.
    for (std::size_t i = m_items.size(); i-- > 0;)
        if (m_items[i].object == object)
            Erase(i, false);
}

bool cAnimationQueue::IsBusy(const sAnimationQueueItem& item)
{
    const cGameObject* o = item.object;
    // An item without an object is never busy, so its callback fires with null on the next pass.
    if (o == nullptr)
        return false;
    if (item.name.empty())
        return o->animation().IsPlaying() || o->motion().IsPlaying();
    return o->animation().IsPlaying(item.name) || o->motion().IsPlaying(item.name);
}

void cAnimationQueue::processAnimations()
{
    // A callback that processes the queue again is inside this pass already.
    if (m_processing)
        return;
    m_processing = true;
    m_next = 0;
    while (m_next < m_items.size()) {
        const std::size_t i = m_next++;
        if (IsBusy(m_items[i]))
            continue;
        // A copy, since Erase destroys the item and the callback may grow the vector.
        sAnimationQueueItem item = m_items[i];
        LOG_MESSAGE("AnimationQueue: Processing \"%s\" of \"%s\" on and forgetting...", item.name.c_str(),
                    item.object != nullptr ? item.object->GetName().c_str() : "(no object)");
        // Out of the list first: it goes whatever the callback does.
        Erase(i, true);
        item.callback(item.object);
    }
    m_processing = false;
}
