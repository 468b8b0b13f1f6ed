// The social network and the short-message service.  In "log" mode every
// call is a record of the "social" / "short_messages" log: logging in takes
// the login interface (the player is then logged in), the feed dialog posts
// for a logged-in player, and the compose sheet takes texts up to
// "short_messages.max_length" characters.  "off" offers neither service.
#include <mutex>

#include "app_settings.h"
#include "backend_internal.h"
#include "service_backends.h"
#include "social_glue.h"

namespace {

// What a dialog's answer starts with when it succeeded.
const char kSuccessRedirect[] = "social://success?";

// Comparing with Log alone is enough, because "social" keeps no data in the service table and so
// cannot be "local".
bool SocialOn() { return cServiceBackends::Mode("social") == enServiceMode::Log; }

// Drops the record silently while the service is off, so callers need no check of their own before
// recording.
void SocialRecord(const char* call, const cServiceBackends::tFields& fields)
{
    if (SocialOn())
        cServiceBackends::Log("social", call, fields);
}

// Separates items with commas: "a" and "b" give "a,b". Commas inside an item are not escaped.
std::string Joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ",") + item;
    return text;
}

// The "p:" prefix keeps a caller's parameter named "path" or "dialog" apart from the record's own
// field of that name.
cServiceBackends::tFields DictionaryFields(const FacebookImpl::tDictionary& params)
{
    cServiceBackends::tFields fields;
    for (const auto& p : params)
        fields.emplace_back("p:" + p.first, p.second);
    return fields;
}

// Characters of UTF-8 text (continuation bytes do not count).
size_t Utf8Length(const std::string& text)
{
    // Counts the bytes that are not of the form 10xxxxxx: a two-byte letter such as C3 A9 counts
    // once, since A9 masked with C0 is 80. A letter followed by a combining mark counts as two.
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

}  // namespace

// After this, Login succeeds again only if it may show the interface.
void service_backend::RestartSocial() { FacebookImpl::Shared().auth_valid = false; }

// ---------------------------------------------------------------------------
// FacebookImpl
// ---------------------------------------------------------------------------

FacebookImpl& FacebookImpl::Shared()
{
    // Created at first use and not deleted, so it can still be reached while the process ends.
    static FacebookImpl* glue = new FacebookImpl();
    return *glue;
}

// While the service is on, an existing login is kept and a new one needs "allow_ui"; while it is
// off, any login is dropped and the answer is false. As with the other calls of this class, "done"
// runs before the function returns, not at a later frame, so callers must not hold a lock that it
// needs.
void FacebookImpl::Login(bool allow_ui, const std::function<void(bool)>& done)
{
    if (SocialOn() && !auth_valid && allow_ui)
        auth_valid = true;  // the player logged in through the interface
    else if (!SocialOn())
        auth_valid = false;
    const bool ok = auth_valid;
    SocialRecord("Login", {{"allow_ui", service_backend::Flag(allow_ui)}, {"result", service_backend::Flag(ok)}});
    if (done)
        done(ok);
}

void FacebookImpl::ShowFeedMessageDialog(const std::string& to, const std::string& from, const std::string& message,
                                         const std::string& picture, const std::string& name,
                                         const std::string& link, const std::string& link_descr,
                                         const std::function<void(bool)>& done)
{
    // Posting needs both the service and a login. A refused post is still recorded, with posted=0,
    // while the service is on.
    const bool posted = SocialOn() && auth_valid;
    SocialRecord("ShowFeedMessageDialog", {{"to", to},
                                           {"from", from},
                                           {"message", message},
                                           {"picture", picture},
                                           {"name", name},
                                           {"link", link},
                                           {"description", link_descr},
                                           {"posted", service_backend::Flag(posted)}});
    if (done)
        done(posted);
}

// The login is cleared even while the service is off; only the record depends on the mode.
void FacebookImpl::Logout()
{
    auth_valid = false;
    SocialRecord("Logout", {});
}

// The list is empty in every case; the flag alone tells whether the request was accepted.
void FacebookImpl::RequestFriendsList(const std::function<void(bool, const std::vector<std::string>&)>& done)
{
    const bool ok = SocialOn() && auth_valid;
    SocialRecord("RequestFriendsList", {{"result", service_backend::Flag(ok)}});
    if (done)
        done(ok, std::vector<std::string>());
}

// Leaves a record and nothing else: the login state is not checked or changed, and the caller gets
// no answer.
void FacebookImpl::RequestReadPermissions(const std::vector<std::string>& permissions)
{
    SocialRecord("RequestReadPermissions", {{"permissions", Joined(permissions)}});
}

void FacebookImpl::RequestPublishPermissions(const std::vector<std::string>& permissions)
{
    SocialRecord("RequestPublishPermissions", {{"permissions", Joined(permissions)}, {"audience", "friends"}});
}

// Unlike the feed dialog, this neither checks the login nor reports a result.
void FacebookImpl::SendUserFeedMessage(const std::string& message, const std::string& picture,
                                       const std::string& name, const std::string& link,
                                       const std::string& link_descr)
{
    SocialRecord("SendUserFeedMessage", {{"path", "me/feed"},
                                         {"method", "POST"},
                                         {"message", message},
                                         {"name", name},
                                         {"link", link},
                                         {"description", link_descr},
                                         {"picture", picture}});
}

// Needs no login. The dialog's answer comes from the setting "social.dialog_result"; if that is
// empty or not a success address, "done" gets false and an empty dictionary.
void FacebookImpl::ShowDialog(const std::string& dialog, const tDictionary& params,
                              const std::function<void(bool, const tDictionary&)>& done)
{
    tDictionary result;
    bool ok = false;
    if (SocialOn()) {
        cServiceBackends::tFields fields = DictionaryFields(params);
        // Put in front so that the record starts with the dialog's name, ahead of the "p:" fields.
        fields.insert(fields.begin(), {"dialog", dialog});
        cServiceBackends::Log("social", "ShowDialog", fields);
        ok = ParseDialogResult(cAppSettings::Shared().GetText("social.dialog_result"), result);
    }
    if (done)
        done(ok, result);
}

// Succeeds whenever the service is on, with or without a login, but the result dictionary is
// empty, so callers must cope with absent keys.
void FacebookImpl::CallGraphApi(const std::string& path, const tDictionary& params,
                                const std::function<void(bool, const tDictionary&)>& done)
{
    const bool ok = SocialOn();
    if (ok) {
        cServiceBackends::tFields fields = DictionaryFields(params);
        fields.insert(fields.begin(), {{"path", path}, {"method", "GET"}});
        cServiceBackends::Log("social", "CallGraphApi", fields);
    }
    if (done)
        done(ok, tDictionary());
}

bool FacebookImpl::ParseDialogResult(const std::string& result, tDictionary& out)
{
    out.clear();
    const std::string prefix = kSuccessRedirect;
    if (result.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string query = result.substr(prefix.size());
    // A query shorter than seven characters simply compares unequal, so a bare success address is
    // refused.
    if (query.compare(0, 7, "request") != 0)
        return false;
    size_t start = 0;
    while (start <= query.size()) {
        size_t amp = query.find('&', start);
        if (amp == std::string::npos)
            amp = query.size();
        const std::string part = query.substr(start, amp - start);
        if (!part.empty()) {
            // Split before decoding, so an encoded "&" or "=" stays inside its value. Without "=",
            // substr takes the whole part as the key and the value is empty.
            const size_t eq = part.find('=');
            const std::string key = service_backend::PercentDecode(part.substr(0, eq));
            const std::string value = eq == std::string::npos ? std::string() : service_backend::PercentDecode(part.substr(eq + 1));
            // A repeated key keeps its last value.
            out[key] = value;
        }
        start = amp + 1;
    }
    return true;
}

// ---------------------------------------------------------------------------
// TwitterImpl
// ---------------------------------------------------------------------------

TwitterImpl& TwitterImpl::Shared()
{
    static TwitterImpl* glue = new TwitterImpl();
    return *glue;
}

// There is no separate login here: the service being on is all that counts.
bool TwitterImpl::IsAuthValid() { return cServiceBackends::Mode("short_messages") == enServiceMode::Log; }

// Returns whether the text was accepted. While the service is on, a text that is too long is
// recorded as well, with shown=0.
bool TwitterImpl::SendMessage(const std::string& text)
{
    if (!IsAuthValid())
        return false;
    const int limit = cAppSettings::Shared().GetInt("short_messages.max_length", 280);
    // A limit of zero or less means no limit. With the default, 280 characters pass and 281 do
    // not; characters are counted, not bytes.
    const bool taken = limit <= 0 || Utf8Length(text) <= static_cast<size_t>(limit);
    cServiceBackends::Log("short_messages", "SendMessage", {{"text", text}, {"shown", service_backend::Flag(taken)}});
    return taken;
}
