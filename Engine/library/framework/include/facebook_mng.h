#pragma once
// The social network as the game sees it: log in, and share a result
// through the network's feed dialog.  Every answer comes back on the game
// thread: the glue (social_glue.h) queues it, and Update, called once per
// frame by the game, runs what was queued before it started.
//
//     fb::FacebookMng* social = fb::FacebookMng::instance();
//     social->Login(true, [](bool ok) { ... });            // runs in a later frame
//     social->ShowFeedMessageDialog("", "My score", picture, name, link, text,
//                                   [](bool posted) { ... });
//     social->Update(dt);                                   // the game's frame
//
// An answer queued while Update runs its calls waits for the next frame.  The
// queue is filled from any thread and drained on the game thread.
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "singleton.h"

namespace fb {

class FacebookMng : public Singletone<FacebookMng> {
public:
    FacebookMng();
    // Pending answers are dropped without running.
    ~FacebookMng() override;

    bool IsAuthorized() const;
    // `done` gets whether the player is logged in afterwards.
    void Login(bool allow_login_ui, const std::function<void(bool)>& done);
    // The feed dialog for `to` with the message, picture, name, link and
    // description; `callback` gets whether the post was made.
    void ShowFeedMessageDialog(const std::string& to, const std::string& message, const std::string& picture,
                               const std::string& name, const std::string& link, const std::string& description,
                               const std::function<void(bool)>& callback);
    // Runs and removes the answers queued so far (`dt` is not used).
    void Update(float dt);

    // Queues `done(result)` for the next Update; any thread.  Nothing when
    // `done` is empty.
    void Enqueue(const std::function<void(bool)>& done, bool result);
    std::size_t GetQueuedCount();

private:
    // Hands the glue's answer to the facade alive when it arrives.
    static std::function<void(bool)> ToGameThread(const std::function<void(bool)>& done);

    std::mutex m_lock;
    std::deque<std::function<void()>> m_queue;
};

}  // namespace fb
