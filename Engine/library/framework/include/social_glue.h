#pragma once
// The glue between the social facades (fb::FacebookMng, TwitterMng) and the
// social network and short-message services.  The framework declares it;
// the platform layer defines it over its back ends (app/services).
//
// Completions are called once the service answered, on the thread the glue
// works on; the facades hand them to the game thread through their own
// queues, so they never run inside the call that started them.
//
//     FacebookImpl::Shared().Login(true, [](bool ok) { ... });
//     if (!TwitterImpl::Shared().SendMessage("text")) ...   // not handed over
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

class FacebookImpl {
public:
    typedef std::map<std::string, std::string> tDictionary;

    // The shared instance, made on first use with auth_valid false.
    static FacebookImpl& Shared();
    // Makes sure the shared instance exists.
    static void initialize() { Shared(); }

    // Whether the glue holds the player as logged in.
    bool isAuthorized() const { return auth_valid.load(); }

    // Logs in (read permissions, none named); the login interface may be
    // shown only when `allow_ui`.  `done` gets whether the player is now
    // logged in.
    void Login(bool allow_ui, const std::function<void(bool)>& done);
    // Shows the feed dialog with "to", "from", "message", "picture", "name",
    // "link" and "description" (empty texts stay as empty parameters);
    // `done` gets whether the post was made.
    void ShowFeedMessageDialog(const std::string& to, const std::string& from, const std::string& message,
                               const std::string& picture, const std::string& name, const std::string& link,
                               const std::string& link_descr, const std::function<void(bool)>& done);

    // Further operations of the service; nothing in the game calls them.
    void Logout();
    void RequestFriendsList(const std::function<void(bool, const std::vector<std::string>&)>& done);
    void RequestReadPermissions(const std::vector<std::string>& permissions);
    void RequestPublishPermissions(const std::vector<std::string>& permissions);
    void SendUserFeedMessage(const std::string& message, const std::string& picture, const std::string& name,
                             const std::string& link, const std::string& link_descr);
    void ShowDialog(const std::string& dialog, const tDictionary& params,
                    const std::function<void(bool, const tDictionary&)>& done);
    void CallGraphApi(const std::string& path, const tDictionary& params,
                      const std::function<void(bool, const tDictionary&)>& done);

    // A dialog's result text: when it is the success redirect whose query
    // begins with the key "request", true and its key-value pairs (each split
    // at "=", both halves percent-unescaped); otherwise false.
    static bool ParseDialogResult(const std::string& result, tDictionary& out);

    std::atomic<bool> auth_valid{false};

private:
    FacebookImpl() = default;
};

class TwitterImpl {
public:
    static TwitterImpl& Shared();
    static void initialize() { Shared(); }

    // Puts up the compose sheet with the text; false when there is no
    // short-message service or the sheet refuses the text.  What the player
    // then does with the sheet is not reported.
    bool SendMessage(const std::string& text);
    // Whether a compose sheet is offered.
    bool IsAuthValid();

private:
    TwitterImpl() = default;
};
