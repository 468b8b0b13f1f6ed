#pragma once
// The maker's newsletter: the signed request both newsletter forms send
// (the app's own form in the shell, SubscribeViewcontroller, and the
// framework's module below), the framework's request client
// SubscribeClient, and the framework's form SubscribeViewController.
//
// The request is a GET of
//
//     <newsletter.host>subscribe.php?email=..&name=..&device=..&game=..&locale=..&sign=..
//
// with every value percent-encoded once (the address itself is not escaped
// again); the signature is the MD5 text of the raw values, each followed by
// "::", and the signing text of the setting "newsletter.sign_text" (shared
// with the service; never logged).  Without "newsletter.host" or the
// signing text, or while the internet is off, nothing is sent and the
// request fails as a failed connection.
//
//     SubscribeClient client;
//     client.delegate = this;                      // SubscribeClientDelegate
//     client.subscribeWithEmail("ann@example.org", "Ann");
//     // at a later frame: subscribeSuccesfull / subscribeFailed /
//     // subscribeFailedWithError
#include <functional>
#include <memory>
#include <string>

struct sSubscribeValues {
    std::string email;
    std::string name;
    std::string device;  // the device's model name
    std::string game;    // the app's name (the app's form) or bundle id (the module)
    std::string locale;
};

namespace newsletter {
// The text the signature is made of (holds the signing text: never log it).
std::string SignatureText(const sSubscribeValues& values, const std::string& signText);
// 32 lower-case hex digits.
std::string Signature(const sSubscribeValues& values, const std::string& signText);
// The request's address ("" without a host).
std::string RequestUrl(const std::string& host, const sSubscribeValues& values, const std::string& signature);
// The app form's address check: split at "@" exactly two non-empty parts,
// split at "." at least two parts, all non-empty.
bool IsAddressAccepted(const std::string& email);
// The first entry of the user default "AppleLanguages", else the language
// the shell chose (setting "language", else "en").
std::string CurrentLocale();
}  // namespace newsletter

class SubscribeClientDelegate {
public:
    virtual ~SubscribeClientDelegate() = default;
    virtual void subscribeSuccesfull() {}
    virtual void subscribeFailed() {}
    virtual void subscribeFailedWithError(const std::string& error) { (void)error; }
};

class SubscribeClient {
public:
    SubscribeClient();
    ~SubscribeClient();

    // Not owned; the answers reach it on the game thread (PostServiceReply)
    // while it is set.
    SubscribeClientDelegate* delegate = nullptr;

    // The framework's request: the e-mail, the name, the device's model, the
    // bundle identifier as the game and getLocale.  Only a 200 answer is a
    // success.
    void subscribeWithEmail(const std::string& email, const std::string& name);
    static std::string generateSignatureWithEmail(const std::string& email, const std::string& appName,
                                                  const std::string& name, const std::string& deviceType,
                                                  const std::string& locale);
    static std::string getLocale();

    // One signed request, for either form: `accepted` decides which status
    // counts as success; `done` runs on the game thread with 0 accepted, 1
    // refused (another status), 2 a failed connection (with its text).
    typedef std::function<void(int result, const std::string& error)> tDone;
    static void Send(const sSubscribeValues& values, const std::function<bool(long status)>& accepted, tDone done);

private:
    struct sLink;
    std::shared_ptr<sLink> m_link;  // what an answer in flight still reaches
};

// The framework's newsletter form: its states (form, sending, status), the
// address pattern, the shake of a refused address, the stored subscription
// and the orientation rules.  The views are the shell's to draw; nothing in
// the game opens this form (the game shows the app's own).
class SubscribeViewController : public SubscribeClientDelegate {
public:
    enum State { FORM, SENDING, STATUS };

    SubscribeViewController();
    ~SubscribeViewController() override;

    void setDelegateOnModuleClose(std::function<void()> closed) { m_onClose = std::move(closed); }
    void setDelegateOnSubscribeComplete(std::function<void()> complete) { m_onComplete = std::move(complete); }
    void setDesiredOrientation(int orientation, bool rotateTo180);

    static bool isiPad();
    // "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}", the whole text.
    static bool isEmailValid(const std::string& email);

    // The form appears: "Subscribe_Tap" was logged at creation; a stored
    // subscription fills the fields.
    void viewDidLoad();
    // checkEnteredValuesAndSubscribe: false (and a shake) for a refused
    // address; otherwise sends.
    bool checkEnteredValuesAndSubscribe();
    void closeButtonPressed();
    void subscribeButtonPressed() { checkEnteredValuesAndSubscribe(); }
    void backButtonPressed();

    void subscribeSuccesfull() override;
    void subscribeFailed() override;
    void subscribeFailedWithError(const std::string& error) override;
    // The status at once: the text "thank" of the strings table, with or
    // without the repeat choice.
    void showThankyouTextWithRepeatButton(bool repeat);

    // Orientation: the allowed mask and whether one is accepted.
    int supportedInterfaceOrientations() const;
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;

    // The shake's horizontal offsets, one per 0.07 s step (nine steps, the
    // last back to 0); `direction` keeps its sign from one shake to the next.
    std::vector<int> shake();

    State GetState() const { return m_state; }
    std::string nameText, emailText;
    std::string statusText;
    bool backButtonRepeats = false;
    bool closed = false;

private:
    void showStatus(const std::string& text, bool repeat);

    SubscribeClient m_client;
    State m_state = FORM;
    std::function<void()> m_onClose;
    std::function<void()> m_onComplete;
    bool m_desiredOrientationSet = false;
    int m_desiredOrientation = 0;
    bool m_rotateTo180 = false;
};
