/*
 * Passes login and feed dialog requests to FacebookImpl and brings their answers back to the
 * thread that calls Update. ToGameThread wraps the caller's callback so that an answer is queued
 * under m_lock, and Update later runs what has gathered.
 */
#include "facebook_mng.h"

#include <utility>

#include "social_glue.h"

namespace fb {

FacebookMng::FacebookMng() { FacebookImpl::initialize(); }

FacebookMng::~FacebookMng()
{
    // Declared before the guard and so destroyed after it: the dropped callbacks and whatever they
    // captured are released with the lock free.
    std::deque<std::function<void()>> dropped;
    std::lock_guard<std::mutex> guard(m_lock);
    dropped.swap(m_queue);
}

bool FacebookMng::IsAuthorized() const { return FacebookImpl::Shared().isAuthorized(); }

void FacebookMng::Login(bool allow_login_ui, const std::function<void(bool)>& done)
{
    FacebookImpl::Shared().Login(allow_login_ui, ToGameThread(done));
}

void FacebookMng::ShowFeedMessageDialog(const std::string& to, const std::string& message, const std::string& picture,
                                        const std::string& name, const std::string& link,
                                        const std::string& description, const std::function<void(bool)>& callback)
{
    FacebookImpl::Shared().ShowFeedMessageDialog(to, std::string(), message, picture, name, link, description,
                                                 ToGameThread(callback));
}

std::function<void(bool)> FacebookMng::ToGameThread(const std::function<void(bool)>& done)
{
    // Captures the callback but not this, so an answer that arrives after the manager is gone is
    // dropped instead of touching a dead object.
    return [done](bool result) {
        if (Singletone<FacebookMng>::m_bReady)
            Singletone<FacebookMng>::sm_pInstance->Enqueue(done, result);
    };
}

void FacebookMng::Enqueue(const std::function<void(bool)>& done, bool result)
{
    // Calling an empty std::function would throw from Update.
    if (!done)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue.push_back([done, result] { done(result); });
}

void FacebookMng::Update(float /*dt*/)
{
    // The queue is swapped out so the callbacks run unlocked and may start new requests. Anything
    // they enqueue waits for the next Update.
    std::deque<std::function<void()>> taken;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        taken.swap(m_queue);
    }
    for (auto& call : taken)
        call();
}

std::size_t FacebookMng::GetQueuedCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_queue.size();
}

}  // namespace fb
