#pragma once
// The platform's own screens over the game: alerts, the in-app web page
// (WebViewController), the mail composer (MyMailController), the newsletter
// form (SubscribeViewcontroller) and the leaderboard service's screens.
// The host cNativeScreens stands for the phone's modal view controllers: it
// is the glue's iNativeUi (native_ui.h), keeps the screens up in a stack,
// draws the top one over the game's frame just before it is presented
// (the app delegate's present overlay, on the game thread) and takes the
// pointer and typed text while one is up (the delegate tells the game's
// touches to end through onOpenModalVC and gives them back through
// onCloseModalVC).
//
//     cNativeScreens screens(&delegate, /*alerts*/ true);
//     SetNativeUi(&screens);
//     // main thread or input script:
//     screens.QueueTap(x, y);              // view pixels, y down
//     screens.QueueText(L"Ann\n");
//     // game thread, every presented frame:
//     screens.Step();                      // input, then the top screen drawn
//
// Everything a screen does runs on the game thread inside Step; what a
// screen's end tells the game (an alert's button, the newsletter's answer)
// reaches it at the next frame (PostServiceReply), outside the scene's
// passes.  Screens are laid out in view pixels, y down from the top left.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "math_lib.h"
#include "native_ui.h"
#include "subscribe_client.h"

class eaglAppDelegate;
class RectMovieDisplay;
struct sParsedText;

// The view's size in pixels (the device's screen without a view).
int GetViewWidthForScreens();
int GetViewHeightForScreens();

// A rectangle in view pixels.
struct sScreenRect {
    float x = 0.f, y = 0.f, w = 0.f, h = 0.f;
    bool Contains(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
};

// What a screen draws with: filled rectangles and texts.  Without a graphics
// device (tests) nothing is drawn, and texts are only recorded.
class cNativePainter {
public:
    cNativePainter();
    ~cNativePainter();
    void Begin(float width, float height);
    void End();
    void Fill(const sScreenRect& r, const sColor& colour);
    // 0 left, 1 centre, 2 right; vertically centred in the rectangle.
    void Text(const sScreenRect& r, const std::string& text, const sColor& colour, int align = 0);
    float Width() const { return m_width; }
    float Height() const { return m_height; }
    // The texts of the last frame, in drawing order (what tests look at).
    const std::vector<std::string>& Texts() const { return m_texts; }

private:
    struct sState;
    std::unique_ptr<sState> m_state;
    float m_width = 0.f, m_height = 0.f;
    std::vector<std::string> m_texts;
    size_t m_quads = 0;
};

class cNativeScreen {
public:
    virtual ~cNativeScreen() = default;
    virtual void Draw(cNativePainter& p) = 0;
    // A tap (touch down and up) at view pixels.
    virtual void OnTap(float x, float y) { (void)x; (void)y; }
    // Typed text: characters, 8 Backspace, 10 Return.
    virtual void OnText(const std::wstring& text) { (void)text; }
    // Whether it takes typed text (the keyboard is shown while it is up).
    virtual bool WantsText() const { return false; }
    bool IsClosed() const { return m_closed; }
    // Closing without animation; the host removes it before the next draw.
    void Close() { m_closed = true; }

    // Where a button sits, for the screen's own layout and for tests.
    static sScreenRect Centered(float w, float h, float viewW, float viewH);

protected:
    bool m_closed = false;
};

// An alert: title, message and a row of buttons (the cancel button first).
class cAlertScreen : public cNativeScreen {
public:
    explicit cAlertScreen(const sNativeAlert& alert) : m_alert(alert) {}
    void Draw(cNativePainter& p) override;
    void OnTap(float x, float y) override;
    std::vector<sScreenRect> ButtonRects(float viewW, float viewH) const;
    const sNativeAlert& Alert() const { return m_alert; }

private:
    std::vector<std::string> Buttons() const;
    sNativeAlert m_alert;
    float m_viewW = 1024.f, m_viewH = 768.f;
};

// The in-app web page.  A page's content opens in the desktop's browser
// (when "links.allow_open" allows it); the screen shows the address and
// "Unable to connect." when the page could not be opened.  Links into the
// app store (the prefixes of "links.store_prefixes") are handed to the
// desktop and close the page.
class WebViewController : public cNativeScreen {
public:
    explicit WebViewController(eaglAppDelegate* delegate) : m_delegate(delegate) {}
    // Clears the old page (a second opening shows an empty page first).
    void initialize();
    void GoToSpecURL(const std::string& url);
    void onBack();
    void Draw(cNativePainter& p) override;
    void OnTap(float x, float y) override;

    bool IsLoaded() const { return m_loaded; }
    bool IsDisconnectShown() const { return !disconnectPhrase.hidden; }
    const std::string& Url() const { return m_url; }
    sScreenRect CloseRect(float viewW) const;
    static bool IsStoreLink(const std::string& url);

private:
    eaglAppDelegate* m_delegate;
    std::string m_url;
    bool m_loaded = false;
    // The label over the page when it could not be opened.
    struct sLabel {
        std::string text;
        bool hidden = true;
    } disconnectPhrase{"Unable to connect.", true};
};

// The mail composer: subject and body (the body set as escaped HTML), and
// the buttons "Cancel" and "Send".  Its end (sent or cancelled) is a record
// of the "mail" log under "log".
class MyMailController : public cNativeScreen {
public:
    MyMailController() = default;
    MyMailController(const std::string& body, const std::string& subject);
    void setSubject(const std::string& subject) { m_subject = subject; }
    // The body, set as escaped HTML.
    void setMessageBody(const std::string& body);
    void Draw(cNativePainter& p) override;
    void OnTap(float x, float y) override;
    const std::string& HtmlBody() const { return m_html; }
    const std::string& Subject() const { return m_subject; }
    sScreenRect SendRect(float viewW, float viewH) const;
    sScreenRect CancelRect(float viewW, float viewH) const;
    int orient = 3;

private:
    void Finish(const char* result);
    std::string m_body;
    std::string m_html;
    std::string m_subject;
};

// The app's newsletter form: the name and e-mail fields, the send button,
// the close button, and the thank-you state.  Its request is the signed GET
// of subscribe_client.h; a 2xx answer turns it to the thank-you state, any
// other answer or a failed connection shows the "Error" alert and keeps the
// form filled in.
class SubscribeViewcontroller : public cNativeScreen {
public:
    explicit SubscribeViewcontroller(eaglAppDelegate* delegate);
    // Every appearance starts in the form state with empty fields.
    void setInitialValues();
    void viewWillAppear();
    void onSubscribe();
    void onClose();
    void Draw(cNativePainter& p) override;
    void OnTap(float x, float y) override;
    void OnText(const std::wstring& text) override;
    bool WantsText() const override { return m_selected; }

    static std::string uniqueIDFromString(const std::string& text);
    static bool checkForEmptyStrings(const std::vector<std::string>& texts);
    std::string getStringWithDeviceSuffix(const std::string& name) const;

    // The form's parts, for its layout and for tests.
    enum Part { NAME_FIELD, EMAIL_FIELD, SEND_BUTTON, CLOSE_BUTTON };
    static sScreenRect PartRect(Part part, float viewW, float viewH);

    bool IsFormState() const { return m_selected; }
    bool IsSending() const { return m_sending; }
    const std::string& Name() const { return m_name; }
    const std::string& Email() const { return m_email; }
    // 0 the name field has the keyboard, 1 the e-mail field, -1 none.
    int ActiveField() const { return m_active; }
    std::string locale;
    std::string device_type;
    std::string app_name;
    std::string device_suffix;

private:
    void OnAnswer(int result, const std::string& error);
    eaglAppDelegate* m_delegate;
    std::string m_name;
    std::string m_email;
    int m_active = 0;
    bool m_selected = true;  // the form state (m_bsubscribe selected)
    bool m_sending = false;
    std::shared_ptr<bool> m_alive;
};

// The leaderboard service's screen: the local board's entries.
class cLeaderboardScreen : public cNativeScreen {
public:
    cLeaderboardScreen(bool achievements, std::function<void()> closed);
    ~cLeaderboardScreen() override;
    void Draw(cNativePainter& p) override;
    void OnTap(float x, float y) override;

private:
    bool m_achievements;
    std::function<void()> m_closed;
    std::vector<std::string> m_lines;
};

class cNativeScreens : public iNativeUi {
public:
    // `alerts`: a player can answer alerts (false in headless runs, where
    // alerts answer their headless button).
    cNativeScreens(eaglAppDelegate* delegate, bool alerts);
    ~cNativeScreens() override;

    // iNativeUi (game thread).
    bool CanShowAlerts() override { return m_alerts; }
    void ShowAlert(const sNativeAlert& alert) override;
    void OpenBrowser(const std::string& link, int id) override;
    void OpenSubscribe() override;
    // The mail selectors: an earlier composer goes (ReloadMailer), a new
    // one is made (CreateEMail: the subject "product_display_name") and,
    // when mail can be sent (the "mail" service is not off), shown with the
    // body and the subject (OpenEmail), else released again.
    void OpenSendMessageWin(const std::string& text) override;
    void OpenSendMessageWinWithArgs(const std::string& body, const std::string& subject) override;
    void CreateEMail();
    void ReloadMailer();
    void OpenEmail(const std::string& body, const std::string& subject);
    // The composer of the last opening while it is up or waiting to come up.
    MyMailController* Mailer() { return m_mailer; }
    void ShowLeaderboardScreen(bool achievements, std::function<void()> closed) override;

    // Puts a screen up (any thread; it shows from the next Step).
    void Push(std::unique_ptr<cNativeScreen> screen);
    // Whether a screen is up or waiting to come up (any thread).
    bool IsUp() const;

    // Input for the top screen (any thread), applied at the next Step.
    void QueueTap(float x, float y);
    void QueueText(const std::wstring& text);

    // Game thread, once per presented frame: input, closing, drawing.
    void Step();
    // Step without drawing (tests without a device use Step too; the
    // painter then draws nothing).
    cNativePainter& Painter() { return m_painter; }
    // The screen on top (null when none), for the game thread.
    cNativeScreen* Top();

    // The newsletter form, made once and reused.
    SubscribeViewcontroller* Subscribe() { return m_subscribe.get(); }
    WebViewController* WebPage() { return m_web.get(); }

private:
    struct sInput {
        bool tap = false;
        float x = 0.f, y = 0.f;
        std::wstring text;
    };
    void UpdateModalState();
    // Takes a closed screen off the stack's ownership.
    void Drop(cNativeScreen* closed);

    eaglAppDelegate* m_delegate;
    bool m_alerts;
    mutable std::mutex m_lock;
    void PushReused(cNativeScreen* screen);
    // Screens to put up: the owned ones with their ownership.
    std::vector<std::pair<cNativeScreen*, std::unique_ptr<cNativeScreen>>> m_incoming;  // under m_lock
    std::vector<sInput> m_input;                              // under m_lock
    bool m_up = false;                                        // under m_lock
    // The game thread's own.
    std::vector<cNativeScreen*> m_stack;
    std::vector<std::unique_ptr<cNativeScreen>> m_owned;
    std::unique_ptr<SubscribeViewcontroller> m_subscribe;
    std::unique_ptr<WebViewController> m_web;
    // The last composer: made by CreateEMail (owned here until OpenEmail
    // hands it to the stack), then owned by the stack until it closes.
    MyMailController* m_mailer = nullptr;
    std::unique_ptr<MyMailController> m_ownedMailer;
    cNativePainter m_painter;
    bool m_keyboard = false;
};
