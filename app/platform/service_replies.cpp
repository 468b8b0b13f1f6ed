/*
 * Replies posted from any thread wait in one locked queue until DeliverServiceReplies runs them,
 * in posting order, on the thread that calls it.
 */
#include "service_replies.h"

#include <deque>
#include <mutex>
#include <utility>

namespace {

struct sReplyQueue {
    std::mutex lock;
    std::deque<std::function<void()>> replies;
};

// Never destroyed: a worker may still post while the process exits.
sReplyQueue& Queue()
{
    static sReplyQueue* queue = new sReplyQueue();
    return *queue;
}

}  // namespace

void PostServiceReply(std::function<void()> reply)
{
    if (!reply)
        return;
    sReplyQueue& q = Queue();
    std::lock_guard<std::mutex> guard(q.lock);
    q.replies.push_back(std::move(reply));
}

// The replies run without the lock, so one may post another; that one waits for the next call.
std::size_t DeliverServiceReplies()
{
    std::deque<std::function<void()>> taken;
    {
        sReplyQueue& q = Queue();
        std::lock_guard<std::mutex> guard(q.lock);
        taken.swap(q.replies);
    }
    for (auto& reply : taken)
        reply();
    return taken.size();
}

std::size_t GetPendingServiceReplies()
{
    sReplyQueue& q = Queue();
    std::lock_guard<std::mutex> guard(q.lock);
    return q.replies.size();
}

void DiscardServiceReplies()
{
    // Declared before the guard and so destroyed after it: the dropped functions release their
    // captures without the lock held.
    std::deque<std::function<void()>> dropped;
    sReplyQueue& q = Queue();
    std::lock_guard<std::mutex> guard(q.lock);
    dropped.swap(q.replies);
}
