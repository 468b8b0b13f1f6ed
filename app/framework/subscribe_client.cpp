/*
 * Signs a player up for the newsletter over HTTP and runs the form that collects the name and
 * address. The view controller checks the typed address and hands it to its SubscribeClient, which
 * gathers device, game and locale, signs them and sends one request. The answer becomes a result
 * code, goes through PostServiceReply and reaches the controller as a delegate call that moves the
 * form to its status page. The controller is the client's delegate from its constructor to its
 * destructor, and a shared link lets a late answer find out that the client is gone. A successful
 * sign-up is stored in cAppSettings, from where viewDidLoad fills the form next time.
 */
#include "subscribe_client.h"

#include <regex>
#include <vector>

#include "app_settings.h"
#include "http_client.h"
#include "kg_utils.h"
#include "log.h"
#include "native_ui.h"
#include "ombrix_additions.h"
#include "ombrix_statistics.h"
#include "platform.h"
#include "service_replies.h"

namespace {

// Written together by subscribeSuccesfull; the name and address are read back only while the flag
// is true.
const char kSubscribed[] = "Ombrix/Subscribe/Subscribed";
const char kEmail[] = "Ombrix/Subscribe/Email";
const char kName[] = "Ombrix/Subscribe/Name";

}  // namespace

// ---------------------------------------------------------------------------
// The request
// ---------------------------------------------------------------------------

std::string newsletter::SignatureText(const sSubscribeValues& v, const std::string& signText)
{
    return v.email + "::" + v.game + "::" + v.name + "::" + v.device + "::" + v.locale + "::" + signText;
}

std::string newsletter::Signature(const sSubscribeValues& values, const std::string& signText)
{
    // The digest is taken over the raw values, before RequestUrl percent-encodes them.
    return OmbrixAdditions::MD5(SignatureText(values, signText));
}

std::string newsletter::RequestUrl(const std::string& host, const sSubscribeValues& v, const std::string& signature)
{
    // An empty result means there is no usable host, and Send then reports the service as not set
    // up.
    std::string address = WithScheme(host);
    if (address.empty())
        return address;
    // Gives exactly one slash before the page name when the host ends in none or in one.
    if (address.back() != '/')
        address += '/';
    return address + "subscribe.php?email=" + PercentEncode(v.email) + "&name=" + PercentEncode(v.name) +
           "&device=" + PercentEncode(v.device) + "&game=" + PercentEncode(v.game) +
           "&locale=" + PercentEncode(v.locale) + "&sign=" + PercentEncode(signature);
}

bool newsletter::IsAddressAccepted(const std::string& email)
{
    const std::vector<std::string> at = OmbrixAdditions::componentsSeparatedBy(email, '@');
    if (at.size() != 2 || at[0].empty() || at[1].empty())
        return false;
    const std::vector<std::string> dots = OmbrixAdditions::componentsSeparatedBy(email, '.');
    if (dots.size() < 2)
        return false;
    // An empty part means a dot at either end or two dots in a row, as in "a@b..co".
    for (const std::string& part : dots)
        if (part.empty())
            return false;
    return true;
}

std::string newsletter::CurrentLocale()
{
    // The first listed language wins, then the single "language" setting, then "en", so the
    // request always carries a locale.
    const std::vector<std::string> languages = cAppSettings::Shared().GetList("AppleLanguages");
    if (!languages.empty())
        return languages.front();
    const std::string language = cAppSettings::Shared().GetText("language");
    return language.empty() ? "en" : language;
}

// ---------------------------------------------------------------------------
// SubscribeClient
// ---------------------------------------------------------------------------

struct SubscribeClient::sLink {
    // Shared by the client and its pending callbacks. Callbacks hold this link instead of the
    // client itself, so they can see a null pointer after the client's destruction rather than use
    // a dead object.
    SubscribeClient* client = nullptr;
};

SubscribeClient::SubscribeClient() : m_link(std::make_shared<sLink>()) { m_link->client = this; }

// dealloc: an answer still in flight reaches nobody.
SubscribeClient::~SubscribeClient() { m_link->client = nullptr; }

// Results passed to done: 0 when the accepted test likes the HTTP status, 1 when the service
// answered with another status, 2 when no answer came. The reply is posted through
// PostServiceReply in each case, so done is not run directly from here or from the HTTP callback.
void SubscribeClient::Send(const sSubscribeValues& values, const std::function<bool(long)>& accepted, tDone done)
{
    const std::string host = cAppSettings::Shared().GetText("newsletter.host");
    const std::string sign = cAppSettings::Shared().GetText("newsletter.sign_text");
    sHttpRequest request;
    // With either setting missing the URL stays empty, which later selects the "not set up"
    // message.
    if (!host.empty() && !sign.empty())
        request.url = newsletter::RequestUrl(host, values, newsletter::Signature(values, sign));
    request.no_cache = true;
    request.timeout_seconds = 60;
    // The query holds the player's address: only the page is logged.
    LOG_MESSAGE("url : %s", UrlWithoutQuery(request.url).c_str());
    const bool sent = cHttpClient::Shared().Send(request, [accepted, done](const sHttpResponse& answer) {
        int result = 2;
        // The transport's own error text survives only when there was no connection; otherwise the
        // status message replaces it.
        std::string error = answer.error;
        if (answer.connected) {
            LOG_MESSAGE("code : %ld", answer.status);
            result = accepted(answer.status) ? 0 : 1;
            error = "The newsletter service answered " + std::to_string(answer.status) + ".";
        }
        PostServiceReply([done, result, error] { done(result, error); });
    });
    // The request was not taken on, so the failure is posted from here. An empty URL tells a
    // missing setup from a missing connection.
    if (!sent) {
        const std::string why = request.url.empty() ? "The newsletter service is not set up."
                                                    : "The Internet connection appears to be offline.";
        PostServiceReply([done, why] { done(2, why); });
    }
}

void SubscribeClient::subscribeWithEmail(const std::string& email, const std::string& name)
{
    sSubscribeValues values;
    values.email = email;
    values.name = name;
    values.device = OmbrixAdditions::deviceModel();
    values.game = GetFullBundleName();
    values.locale = getLocale();
    // The callback captures this copy, which keeps the link alive even when the client is
    // destroyed first.
    std::shared_ptr<sLink> link = m_link;
    // Only 200 counts as success; any other status, such as 204 or 302, ends in subscribeFailed.
    Send(values, [](long status) { return status == 200; },
         [link](int result, const std::string& error) {
             SubscribeClient* client = link->client;
             // Both are checked when the reply arrives, since the client may have died or lost its
             // delegate while the request was under way.
             if (client == nullptr || client->delegate == nullptr)
                 return;
             if (result == 0)
                 client->delegate->subscribeSuccesfull();
             else if (result == 1)
                 client->delegate->subscribeFailed();
             else
                 client->delegate->subscribeFailedWithError(error);
         });
}

std::string SubscribeClient::generateSignatureWithEmail(const std::string& email, const std::string& appName,
                                                        const std::string& name, const std::string& deviceType,
                                                        const std::string& locale)
{
    // The braces fill the fields in the struct's own order, which is not the parameter order:
    // appName is the second parameter but the fourth value here.
    sSubscribeValues values{email, name, deviceType, appName, locale};
    return newsletter::Signature(values, cAppSettings::Shared().GetText("newsletter.sign_text"));
}

std::string SubscribeClient::getLocale() { return newsletter::CurrentLocale(); }

// ---------------------------------------------------------------------------
// SubscribeViewController
// ---------------------------------------------------------------------------

namespace {
// The shake's sign, kept from one shake to the next.
int g_direction = 1;
}  // namespace

SubscribeViewController::SubscribeViewController()
{
    m_client.delegate = this;
    OmbrixStatistics::logEvent("Subscribe_Tap");
}

// Detaches before the members are destroyed, so the client holds no pointer to a half-destroyed
// controller.
SubscribeViewController::~SubscribeViewController() { m_client.delegate = nullptr; }

void SubscribeViewController::setDesiredOrientation(int orientation, bool rotateTo180)
{
    // Zero means no new wish: an orientation set earlier stays in force, while the 180-degree flag
    // is replaced on every call.
    if (orientation != 0) {
        m_desiredOrientation = orientation;
        m_desiredOrientationSet = true;
    }
    m_rotateTo180 = rotateTo180;
}

bool SubscribeViewController::isiPad() { return KGUtils::IsDeviceiPad(); }

bool SubscribeViewController::isEmailValid(const std::string& email)
{
    static const std::regex pattern("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}");
    return std::regex_match(email, pattern);
}

void SubscribeViewController::viewDidLoad()
{
    cAppSettings& defaults = cAppSettings::Shared();
    if (defaults.GetBool(kSubscribed, false)) {
        nameText = defaults.GetText(kName);
        emailText = defaults.GetText(kEmail);
    }
}

// Gives the sideways offsets 5, -5, 5, -5, 5, -5, 5, -5 and a final 0 that brings the form back to
// rest. Eight sign changes are an even number, so g_direction ends as it began and the next shake
// starts with 5 again.
std::vector<int> SubscribeViewController::shake()
{
    std::vector<int> offsets;
    for (int step = 0; step < 8; ++step) {
        offsets.push_back(g_direction * 5);
        g_direction = -g_direction;
    }
    offsets.push_back(0);
    return offsets;
}

bool SubscribeViewController::checkEnteredValuesAndSubscribe()
{
    if (!isEmailValid(emailText)) {
        shake();
        return false;
    }
    // Set before the request goes out, so that the status page set by a reply is not overwritten.
    // The return value true means only that sending began.
    m_state = SENDING;
    m_client.subscribeWithEmail(emailText, nameText);
    return true;
}

// The one way into the STATUS state. The repeat flag decides what backButtonPressed does there:
// true leads back to the form, false closes it.
void SubscribeViewController::showStatus(const std::string& text, bool repeat)
{
    statusText = text;
    backButtonRepeats = repeat;
    m_state = STATUS;
}

void SubscribeViewController::subscribeSuccesfull()
{
    OmbrixStatistics::logEvent("Subscribe_Yes");
    cAppSettings& defaults = cAppSettings::Shared();
    defaults.Set(kSubscribed, "1");
    defaults.Set(kEmail, emailText);
    defaults.Set(kName, nameText);
    defaults.Save();
    showStatus(LocalizedString("Subscribe", "receive") + "\n" + LocalizedString("Subscribe", "thank"), false);
    // Called last, when the settings are saved and the status page is in place.
    if (m_onComplete)
        m_onComplete();
}

void SubscribeViewController::showThankyouTextWithRepeatButton(bool repeat)
{
    showStatus(LocalizedString("Subscribe", "thank"), repeat);
}

void SubscribeViewController::subscribeFailed() { showStatus(LocalizedString("Subscribe", "newsletter_fail"), true); }

void SubscribeViewController::subscribeFailedWithError(const std::string& error) { showStatus(error, true); }

void SubscribeViewController::closeButtonPressed()
{
    OmbrixStatistics::logEvent("Subscribe_No");
    closed = true;
    if (m_onClose)
        m_onClose();
}

void SubscribeViewController::backButtonPressed()
{
    // After a success there is nothing to retry, so Back acts as Close; after a failure it reopens
    // the form with the typed texts untouched.
    if (!backButtonRepeats) {
        closeButtonPressed();
        return;
    }
    OmbrixStatistics::logEvent("Subscribe_No");
    m_state = FORM;
}

int SubscribeViewController::supportedInterfaceOrientations() const
{
    // A bit mask with bit n standing for orientation n: 30 is 2+4+8+16, all four; 6 is 2+4, the
    // portrait pair; 24 is 8+16, the landscape pair.
    if (!m_desiredOrientationSet)
        return 30;
    return m_desiredOrientation == 1 || m_desiredOrientation == 2 ? 6 : 24;
}

bool SubscribeViewController::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    if (!m_desiredOrientationSet)
        return true;
    // The wanted orientation fixes the pair, and the flag decides whether its opposite is allowed
    // too. With 3 wanted, 1 is refused, 3 is accepted, and 4 only with m_rotateTo180.
    const bool portrait = m_desiredOrientation == 1 || m_desiredOrientation == 2;
    const bool inPair = portrait ? (orientation == 1 || orientation == 2) : (orientation == 3 || orientation == 4);
    if (!inPair)
        return false;
    return m_rotateTo180 || orientation == m_desiredOrientation;
}
