/*
 * Draws the app's own screens, such as alerts, a link page, a mail form and a subscription form,
 * with the game's renderer and runs them as a stack. Screens and input are queued under m_lock;
 * cNativeScreens::Step takes both queues, gives the input to the top screen, removes closed
 * screens and paints the top one through cNativePainter. Closing a screen only marks it, and Step
 * lets it go later. Drawing and tap tests work from the same rectangles, in view pixels from the
 * top left, so a change to one must reach the other.
 */
#include "native_screens.h"

#include <algorithm>

#include "app_delegate.h"
#include "app_settings.h"
#include "camera.h"
#include "converter.h"
#include "gl_view.h"
#include "graphics.h"
#include "graphics_material.h"
#include "graphics_text.h"
#include "http_client.h"
#include "kg_utils.h"
#include "log.h"
#include "movie_displays.h"
#include "ombrix_additions.h"
#include "platform.h"
#include "service_backends.h"
#include "service_replies.h"
#include "texture_resource.h"

namespace {

// The picture every filled rectangle is drawn with, tinted.
const char kFillPicture[] = "native_white";
// The font of the screens' texts: the game's label font.
constexpr int kFont = 0;

const sColor kWhite(1.f, 1.f, 1.f, 1.f);
const sColor kInk(0.12f, 0.12f, 0.16f, 1.f);
const sColor kShade(0.f, 0.f, 0.f, 0.55f);
const sColor kPanel(0.96f, 0.95f, 0.92f, 1.f);
const sColor kButton(0.227f, 0.420f, 1.f, 1.f);  // the web page's blue
const sColor kField(1.f, 1.f, 1.f, 1.f);
const sColor kActiveField(1.f, 0.98f, 0.85f, 1.f);

bool HasDevice()
{
    return Singletone<cGraphics>::m_bReady && Singletone<cGraphicsText>::m_bReady &&
           !Singletone<cGraphicsText>::instance()->GetFonts().empty();
}

// Typed text applied to a field: 8 deletes the last character (UTF-8
// aware), other control characters are dropped.
void ApplyTyped(std::string& field, const std::wstring& typed)
{
    for (wchar_t c : typed) {
        if (c == L'\b') {
            // A character's trailing UTF-8 bytes have the form 10xxxxxx. For "é", C3 A9, the loop
            // removes A9 and the pop after it removes the lead byte C3; an ASCII character skips
            // the loop.
            while (!field.empty() && (static_cast<unsigned char>(field.back()) & 0xC0) == 0x80)
                field.pop_back();
            if (!field.empty())
                field.pop_back();
        } else if (c >= 0x20 && c != 0x7F) {
            field += converter::to_utf8(std::wstring(1, c));
        }
    }
}

}  // namespace

int GetViewWidthForScreens()
{
    const int w = GetGLViewWidth();
    return w > 0 ? w : std::max(1, static_cast<int>(GetPlatformType().GetScreenWidth()));
}

int GetViewHeightForScreens()
{
    const int h = GetGLViewHeight();
    return h > 0 ? h : std::max(1, static_cast<int>(GetPlatformType().GetScreenHeight()));
}

// ---------------------------------------------------------------------------
// cNativePainter
// ---------------------------------------------------------------------------

struct cNativePainter::sState {
    // quads and layouts outlive a frame: quads are reused by their place in the drawing order,
    // layouts by text, width and alignment. The matrices, `previous` and `depth` hold the
    // renderer's state from Begin until End puts it back.
    std::vector<std::unique_ptr<RectMovieDisplay>> quads;
    std::map<std::pair<std::wstring, int>, std::unique_ptr<sParsedText>> layouts;
    cMatrix4x4 view, projection, world;
    cCamera* previous = nullptr;
    cCamera camera;
    bool depth = false;
    bool drawing = false;
};

cNativePainter::cNativePainter() : m_state(new sState) {}

cNativePainter::~cNativePainter() = default;

void cNativePainter::Begin(float width, float height)
{
    m_width = width;
    m_height = height;
    // Cleared here and refilled by Text even when nothing can be drawn, so m_texts lists a
    // screen's texts without a graphics device too.
    m_texts.clear();
    m_quads = 0;
    sState& s = *m_state;
    s.drawing = HasDevice() && width > 0.f && height > 0.f;
    if (!s.drawing)
        return;
    cGraphics* g = Singletone<cGraphics>::instance();
    // Saved before ApplyCamera and the calls after it change them; End needs these copies to hand
    // the renderer back to the game as it was.
    s.view = g->GetViewMatrix();
    s.projection = g->GetProjectionMatrix();
    s.world = g->GetWorldMatrix();
    s.previous = g->GetCurrentCamera();
    s.camera.SetView(cMatrix4x4(cVector3d(0.f, 0.f, -1800.f)));
    // The origin sits in the middle of the view: for 1024 by 768, x runs from -512 to 512 and y
    // from -384 to 384. The plane at z 0, where everything is drawn, is 1800 from the camera and
    // so inside the depth range of 1 to 2000.
    s.camera.SetOrthoOffs(-width / 2.f, -height / 2.f, width, height, 1.f, 2000.f);
    s.camera.ApplyCamera();
    g->SetWorldMatrix(cMatrix4x4::Identity);
    s.depth = g->IsZEnabled();
    g->EnableZBuffer(false);
}

void cNativePainter::End()
{
    sState& s = *m_state;
    if (!s.drawing)
        return;
    cGraphics* g = Singletone<cGraphics>::instance();
    g->EnableZBuffer(s.depth);
    g->SetWorldMatrix(s.world);
    g->SetViewMatrix(s.view);
    g->SetProjectionMatrix(s.projection);
    g->SetCurrentCamera(s.previous);
    // Layouts of texts no longer shown go.
    if (s.layouts.size() > 64)
        s.layouts.clear();
    s.drawing = false;
}

void cNativePainter::Fill(const sScreenRect& r, const sColor& colour)
{
    sState& s = *m_state;
    if (!s.drawing)
        return;
    // Each Fill of a frame takes the next quad and Begin starts again from the first, so the list
    // grows only to the largest number of fills in one frame. The blend mode is set once, when a
    // quad is made.
    if (m_quads >= s.quads.size()) {
        s.quads.emplace_back(new RectMovieDisplay(kFillPicture));
        s.quads.back()->GetBackgroundMaterial()->SetBlendState(static_cast<enBlendModes>(1));  // alpha
    }
    RectMovieDisplay& quad = *s.quads[m_quads++];
    // View pixels (y down from the top left) to the centred frame (y up).
    const float left = r.x - m_width / 2.f, top = m_height / 2.f - r.y;
    quad.SetOutputRect(sRect(int32_t(left), int32_t(top), int32_t(left + r.w), int32_t(top - r.h)));
    Singletone<cGraphics>::instance()->SetWorldMatrix(cMatrix4x4::Identity);
    quad.RenderBackground(colour);
}

void cNativePainter::Text(const sScreenRect& r, const std::string& text, const sColor& colour, int align)
{
    m_texts.push_back(text);
    sState& s = *m_state;
    if (!s.drawing || text.empty())
        return;
    cGraphicsText* t = Singletone<cGraphicsText>::instance();
    const std::wstring wide = converter::to_wide(text);
    const int width = static_cast<int>(r.w);
    // The key packs width and alignment into one number: alignment is 0, 1 or 2, so 400 centred
    // gives 1601 and 401 left-aligned gives 1604, with no clash. A new key starts with a null
    // pointer, which the test below fills.
    std::unique_ptr<sParsedText>& layout = s.layouts[std::make_pair(wide, width * 4 + align)];
    const sRect box(0, 0, width, int32_t(r.h));
    if (!layout) {
        layout.reset(new sParsedText);
        layout->m_font = res_ptr<cFontResource>(t->font(kFont));
        unsigned long flags = TEXT_ANCHOR_NONE;
        if (align == 1)
            flags |= TEXT_ALIGN_CENTER;
        else if (align == 2)
            flags |= TEXT_ALIGN_RIGHT;
        layout->m_flags = flags;
        t->ParseText(&box, layout.get(), wide.c_str(), 0);
    }
    if (layout->m_render.empty())
        return;
    const cBoundingBox& glyphs = layout->m_bbox;
    const float lines = glyphs.max.y - glyphs.min.y;
    // The lines centred on the rectangle's height.
    const float left = r.x - m_width / 2.f;
    const float bottom = m_height / 2.f - (r.y + r.h) + (r.h - lines) / 2.f - glyphs.min.y;
    Singletone<cGraphics>::instance()->SetWorldMatrix(cMatrix4x4(cVector3d(left, bottom, 0.f)));
    t->SetRect(box);
    t->RenderText(layout.get(), colour);
}

// ---------------------------------------------------------------------------
// cNativeScreen, cAlertScreen
// ---------------------------------------------------------------------------

sScreenRect cNativeScreen::Centered(float w, float h, float viewW, float viewH)
{
    return sScreenRect{(viewW - w) / 2.f, (viewH - h) / 2.f, w, h};
}

// The position in this list is the button number that `clicked` receives: 0 is cancel, the others
// follow from 1. An empty caption keeps its place, so the numbers do not shift; Draw and OnTap
// pass over it.
std::vector<std::string> cAlertScreen::Buttons() const
{
    std::vector<std::string> buttons;
    buttons.push_back(m_alert.cancel);
    buttons.insert(buttons.end(), m_alert.others.begin(), m_alert.others.end());
    return buttons;
}

std::vector<sScreenRect> cAlertScreen::ButtonRects(float viewW, float viewH) const
{
    const sScreenRect panel = Centered(560.f, 280.f, viewW, viewH);
    const std::vector<std::string> buttons = Buttons();
    std::vector<sScreenRect> rects;
    const float gap = 16.f;
    // The gaps go before, between and after the buttons: two buttons in the 560 wide panel get
    // (560 - 48) / 2 = 256 each, three get about 165.
    const float width = (panel.w - gap * float(buttons.size() + 1)) / float(std::max<size_t>(1, buttons.size()));
    for (size_t i = 0; i < buttons.size(); ++i)
        rects.push_back(sScreenRect{panel.x + gap + float(i) * (width + gap), panel.y + panel.h - 72.f, width, 52.f});
    return rects;
}

void cAlertScreen::Draw(cNativePainter& p)
{
    // Kept for OnTap, so taps are tested against the button places of the last drawing.
    m_viewW = p.Width();
    m_viewH = p.Height();
    p.Fill(sScreenRect{0.f, 0.f, p.Width(), p.Height()}, kShade);
    const sScreenRect panel = Centered(560.f, 280.f, p.Width(), p.Height());
    p.Fill(panel, kPanel);
    p.Text(sScreenRect{panel.x + 20.f, panel.y + 16.f, panel.w - 40.f, 40.f}, m_alert.title, kInk, 1);
    p.Text(sScreenRect{panel.x + 20.f, panel.y + 60.f, panel.w - 40.f, 130.f}, m_alert.message, kInk, 1);
    const std::vector<std::string> buttons = Buttons();
    const std::vector<sScreenRect> rects = ButtonRects(p.Width(), p.Height());
    for (size_t i = 0; i < rects.size(); ++i) {
        if (buttons[i].empty())
            continue;
        p.Fill(rects[i], kButton);
        p.Text(rects[i], buttons[i], kWhite, 1);
    }
}

void cAlertScreen::OnTap(float x, float y)
{
    const std::vector<std::string> buttons = Buttons();
    const std::vector<sScreenRect> rects = ButtonRects(m_viewW, m_viewH);
    for (size_t i = 0; i < rects.size(); ++i) {
        if (buttons[i].empty() || !rects[i].Contains(x, y))
            continue;
        Close();
        if (m_alert.clicked) {
            // Callback and number are copied into the reply, because Step may delete this closed
            // alert before the reply runs.
            const auto clicked = m_alert.clicked;
            const int button = static_cast<int>(i);
            PostServiceReply([clicked, button] { clicked(button); });
        }
        return;
    }
}

// ---------------------------------------------------------------------------
// WebViewController
// ---------------------------------------------------------------------------

bool WebViewController::IsStoreLink(const std::string& url)
{
    // An empty prefix would match every link, so it is skipped.
    for (const std::string& prefix : cAppSettings::Shared().GetList("links.store_prefixes"))
        if (!prefix.empty() && url.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

void WebViewController::initialize()
{
    // "document.open();document.close()": the old page goes.
    m_url.clear();
    m_loaded = false;
    disconnectPhrase.hidden = true;
    // The same page object is shown for link after link. If the closed mark of its last showing
    // stayed, OpenBrowser would take the next link for a store link and not show the page.
    m_closed = false;
}

// Runs before the page is put on the stack: for a store link it closes the page at once, and
// OpenBrowser reads that as the sign not to show it. For other links the page stays up and only
// reports whether the desktop's browser took the link.
void WebViewController::GoToSpecURL(const std::string& url)
{
    LOG_MESSAGE("url : %s", url.c_str());
    if (IsStoreLink(url)) {
        // The app's store page leaves the game; the page closes.
        OpenInDesktopBrowser(url);
        onBack();
        return;
    }
    m_url = url;
    // Load started, then finished (handed to the desktop's browser) or
    // failed.
    m_loaded = OpenInDesktopBrowser(url);
    disconnectPhrase.hidden = m_loaded;
}

void WebViewController::onBack()
{
    m_loaded = false;
    Close();
}

sScreenRect WebViewController::CloseRect(float viewW) const { return sScreenRect{viewW - 64.f, 0.f, 64.f, 64.f}; }

void WebViewController::Draw(cNativePainter& p)
{
    p.Fill(sScreenRect{0.f, 0.f, p.Width(), p.Height()}, kButton);
    const sScreenRect close = CloseRect(p.Width());
    p.Text(sScreenRect{12.f, 0.f, p.Width() - close.w - 24.f, close.h}, m_url, kWhite, 0);
    p.Fill(sScreenRect{close.x + 8.f, close.y + 8.f, close.w - 16.f, close.h - 16.f}, kWhite);
    p.Text(close, "X", kButton, 1);
    p.Fill(sScreenRect{0.f, close.h, p.Width(), p.Height() - close.h}, kPanel);
    if (!disconnectPhrase.hidden)
        p.Text(Centered(320.f, 200.f, p.Width(), p.Height()), disconnectPhrase.text, kInk, 1);
    else if (m_loaded)
        p.Text(Centered(600.f, 200.f, p.Width(), p.Height()), "The page is open in your browser.", kInk, 1);
}

void WebViewController::OnTap(float x, float y)
{
    if (CloseRect(float(GetViewWidthForScreens())).Contains(x, y))
        onBack();
}

// ---------------------------------------------------------------------------
// MyMailController
// ---------------------------------------------------------------------------

MyMailController::MyMailController(const std::string& body, const std::string& subject) : m_subject(subject)
{
    setMessageBody(body);
}

void MyMailController::setMessageBody(const std::string& body)
{
    m_body = body;
    // Both forms are kept: Draw shows the plain m_body, Finish logs the HTML. Change the body
    // through this method, or the two drift apart.
    m_html = MailBodyHtml(body);
    LOG_MESSAGE("message body : %zu characters", m_html.size());
}

sScreenRect MyMailController::CancelRect(float, float) const { return sScreenRect{16.f, 12.f, 140.f, 48.f}; }

sScreenRect MyMailController::SendRect(float viewW, float) const { return sScreenRect{viewW - 156.f, 12.f, 140.f, 48.f}; }

void MyMailController::Draw(cNativePainter& p)
{
    p.Fill(sScreenRect{0.f, 0.f, p.Width(), p.Height()}, kPanel);
    p.Fill(sScreenRect{0.f, 0.f, p.Width(), 72.f}, kButton);
    p.Fill(CancelRect(p.Width(), p.Height()), kWhite);
    p.Text(CancelRect(p.Width(), p.Height()), "Cancel", kButton, 1);
    p.Fill(SendRect(p.Width(), p.Height()), kWhite);
    p.Text(SendRect(p.Width(), p.Height()), "Send", kButton, 1);
    p.Text(sScreenRect{180.f, 12.f, p.Width() - 360.f, 48.f}, m_subject, kWhite, 1);
    p.Text(sScreenRect{32.f, 96.f, p.Width() - 64.f, p.Height() - 128.f}, m_body, kInk, 0);
}

void MyMailController::OnTap(float x, float y)
{
    const float w = float(std::max(1, GetViewWidthForScreens()));
    if (SendRect(w, 0.f).Contains(x, y))
        Finish("sent");
    else if (CancelRect(w, 0.f).Contains(x, y))
        Finish("cancelled");
}

// `result` goes only into the log record, and only in Log mode; in the other modes both buttons
// just close the form.
void MyMailController::Finish(const char* result)
{
    if (cServiceBackends::Mode("mail") == enServiceMode::Log)
        cServiceBackends::Log("mail", "mailComposeController",
                              {{"result", result}, {"subject", m_subject}, {"body_html", m_html}});
    Close();
}

// ---------------------------------------------------------------------------
// SubscribeViewcontroller
// ---------------------------------------------------------------------------

SubscribeViewcontroller::SubscribeViewcontroller(eaglAppDelegate* delegate)
    : m_delegate(delegate), m_alive(std::make_shared<bool>(true))
{
    // viewDidLoad
    setInitialValues();
    device_type = OmbrixAdditions::deviceModel();
    app_name = GetAppSetting("CFBundleName", GetBundleName());
    device_suffix = KGUtils::IsDeviceiPad() ? "~iPad" : "";
}

std::string SubscribeViewcontroller::uniqueIDFromString(const std::string& text) { return OmbrixAdditions::MD5(text); }

// True when no text is empty, despite the name; an empty list gives true as well.
bool SubscribeViewcontroller::checkForEmptyStrings(const std::vector<std::string>& texts)
{
    return std::none_of(texts.begin(), texts.end(), [](const std::string& t) { return t.empty(); });
}

std::string SubscribeViewcontroller::getStringWithDeviceSuffix(const std::string& name) const
{
    return name + device_suffix + ".png";
}

void SubscribeViewcontroller::setInitialValues()
{
    m_name.clear();
    m_email.clear();
    // m_active is the field being typed into: 0 the name, 1 the e-mail, -1 neither. m_selected is
    // true for the form and false for the thank-you state.
    m_active = 0;
    m_selected = true;
    m_sending = false;
}

void SubscribeViewcontroller::viewWillAppear()
{
    m_closed = false;
    setInitialValues();
}

// The places are fixed within a centred 640 by 520 panel. In a 1024 by 768 view the panel starts
// at (192, 124), so the name field is at (392, 314) and the e-mail field 72 below it. Draw and
// OnTap both ask here, which keeps taps on what is seen.
sScreenRect SubscribeViewcontroller::PartRect(Part part, float viewW, float viewH)
{
    const sScreenRect panel = Centered(640.f, 520.f, viewW, viewH);
    switch (part) {
    case NAME_FIELD: return sScreenRect{panel.x + 200.f, panel.y + 190.f, 400.f, 52.f};
    case EMAIL_FIELD: return sScreenRect{panel.x + 200.f, panel.y + 262.f, 400.f, 52.f};
    case SEND_BUTTON: return sScreenRect{panel.x + 220.f, panel.y + 350.f, 200.f, 60.f};
    case CLOSE_BUTTON: return sScreenRect{panel.x + panel.w - 56.f, panel.y + 8.f, 48.f, 48.f};
    }
    return panel;
}

void SubscribeViewcontroller::Draw(cNativePainter& p)
{
    const float w = p.Width(), h = p.Height();
    p.Fill(sScreenRect{0.f, 0.f, w, h}, kShade);
    const sScreenRect panel = Centered(640.f, 520.f, w, h);
    p.Fill(panel, kPanel);
    p.Fill(sScreenRect{panel.x, panel.y, panel.w, 64.f}, kButton);
    p.Text(sScreenRect{panel.x + 20.f, panel.y, panel.w - 100.f, 64.f}, LocalizedString("Subscribe", "ombrix"), kWhite, 0);
    const sScreenRect close = PartRect(CLOSE_BUTTON, w, h);
    p.Fill(close, kWhite);
    p.Text(close, "X", kButton, 1);
    if (m_selected) {
        p.Text(sScreenRect{panel.x + 30.f, panel.y + 76.f, panel.w - 60.f, 100.f}, LocalizedString("Subscribe", "text_up"), kInk, 1);
        const sScreenRect name = PartRect(NAME_FIELD, w, h);
        const sScreenRect email = PartRect(EMAIL_FIELD, w, h);
        p.Text(sScreenRect{panel.x + 30.f, name.y, 160.f, name.h}, LocalizedString("Subscribe", "name_label"), kInk, 2);
        p.Text(sScreenRect{panel.x + 30.f, email.y, 160.f, email.h}, LocalizedString("Subscribe", "email_label"), kInk, 2);
        p.Fill(name, m_active == 0 ? kActiveField : kField);
        p.Fill(email, m_active == 1 ? kActiveField : kField);
        p.Text(sScreenRect{name.x + 10.f, name.y, name.w - 20.f, name.h}, m_name, kInk, 0);
        p.Text(sScreenRect{email.x + 10.f, email.y, email.w - 20.f, email.h}, m_email, kInk, 0);
        p.Text(sScreenRect{panel.x + 30.f, panel.y + 430.f, panel.w - 60.f, 80.f}, LocalizedString("Subscribe", "text_down"), kInk, 1);
    } else {
        p.Text(sScreenRect{panel.x + 30.f, panel.y + 90.f, panel.w - 60.f, 100.f}, LocalizedString("Subscribe", "thank"), kInk, 1);
        p.Text(sScreenRect{panel.x + 30.f, panel.y + 220.f, panel.w - 60.f, 60.f}, LocalizedString("Subscribe", "receive"), kInk, 1);
    }
    const sScreenRect send = PartRect(SEND_BUTTON, w, h);
    p.Fill(send, m_sending ? kShade : kButton);
    p.Text(send, LocalizedString("Subscribe", m_selected ? "send" : "back_to_menu"), kWhite, 1);
}

void SubscribeViewcontroller::OnTap(float x, float y)
{
    const float w = float(std::max(1, GetViewWidthForScreens()));
    const float h = float(std::max(1, GetViewHeightForScreens()));
    if (PartRect(CLOSE_BUTTON, w, h).Contains(x, y))
        onClose();
    else if (PartRect(SEND_BUTTON, w, h).Contains(x, y))
        onSubscribe();
    else if (m_selected && PartRect(NAME_FIELD, w, h).Contains(x, y))
        m_active = 0;
    else if (m_selected && PartRect(EMAIL_FIELD, w, h).Contains(x, y))
        m_active = 1;
}

void SubscribeViewcontroller::OnText(const std::wstring& text)
{
    if (!m_selected)
        return;
    // Taken one character at a time, since a line end switches fields in the middle of a text:
    // "Ann", Enter, "bob" arriving as one text puts Ann in the name and bob in the e-mail.
    for (wchar_t c : text) {
        if (c == L'\n' || c == L'\r') {
            // textFieldShouldReturn: the name field hands over to the
            // e-mail field, the e-mail field closes the keyboard.
            m_active = m_active == 0 ? 1 : -1;
            continue;
        }
        if (m_active == 0)
            ApplyTyped(m_name, std::wstring(1, c));
        else if (m_active == 1)
            ApplyTyped(m_email, std::wstring(1, c));
    }
}

void SubscribeViewcontroller::onClose() { Close(); }

void SubscribeViewcontroller::onSubscribe()
{
    if (!m_selected) {
        // The thank-you state: the button goes back to the game.
        Close();
        return;
    }
    if (m_sending || !newsletter::IsAddressAccepted(m_email))
        return;
    sSubscribeValues values;
    values.email = m_email;
    values.name = m_name;
    values.device = device_type;
    values.game = app_name;
    values.locale = locale.empty() ? newsletter::CurrentLocale() : locale;
    m_sending = true;
    m_active = -1;
    // The answer can come after the controller is gone. The callback then finds `alive` expired,
    // as m_alive goes with the controller, and does not touch `this`.
    std::weak_ptr<bool> alive = m_alive;
    SubscribeClient::Send(values, [](long status) { return status >= 200 && status < 300; },
                          [this, alive](int result, const std::string& error) {
                              if (alive.lock())
                                  OnAnswer(result, error);
                          });
}

void SubscribeViewcontroller::OnAnswer(int result, const std::string& error)
{
    m_sending = false;
    if (result == 0) {
        m_selected = false;  // the thank-you state
        return;
    }
    LOG_MESSAGE("subscribe failed %s", error.c_str());
    sNativeAlert alert;
    alert.title = "Error";
    alert.message = error;
    alert.cancel = "OK";
    alert.headless_button = -1;
    ShowNativeAlert(alert);
}

// ---------------------------------------------------------------------------
// cLeaderboardScreen
// ---------------------------------------------------------------------------

cLeaderboardScreen::cLeaderboardScreen(bool achievements, std::function<void()> closed)
    : m_achievements(achievements), m_closed(std::move(closed))
{
    // The lines are built once, here, so later changes to the file do not show on an open screen.
    // Only Local mode reads the file.
    sLocalLeaderboard board;
    if (cServiceBackends::Mode("leaderboards") == enServiceMode::Local)
        board.Read(cServiceBackends::DataPath("leaderboards.xml"));
    if (achievements)
        for (const auto& a : board.achievements)
            m_lines.push_back(a.first + "  " + std::to_string(a.second) + "%");
    else
        for (const auto& s : board.scores)
            m_lines.push_back(s.first + "  " + std::to_string(s.second));
}

// m_closed is a callback here, not a flag. Posting it from the destructor covers each way the
// screen can go, by its X or together with its owner; the copy keeps the callback usable once this
// object is gone.
cLeaderboardScreen::~cLeaderboardScreen()
{
    if (m_closed) {
        const auto closed = m_closed;
        PostServiceReply([closed] { closed(); });
    }
}

void cLeaderboardScreen::Draw(cNativePainter& p)
{
    p.Fill(sScreenRect{0.f, 0.f, p.Width(), p.Height()}, kPanel);
    p.Fill(sScreenRect{0.f, 0.f, p.Width(), 64.f}, kButton);
    p.Text(sScreenRect{20.f, 0.f, p.Width() - 120.f, 64.f}, m_achievements ? "Achievements" : "Leaderboards", kWhite, 0);
    p.Fill(sScreenRect{p.Width() - 56.f, 8.f, 48.f, 48.f}, kWhite);
    p.Text(sScreenRect{p.Width() - 56.f, 8.f, 48.f, 48.f}, "X", kButton, 1);
    float y = 88.f;
    for (const std::string& line : m_lines) {
        // Rows are 44 apart from y 88, so the third is at 176. The list does not scroll, and rows
        // beyond the view's bottom are not seen.
        p.Text(sScreenRect{40.f, y, p.Width() - 80.f, 40.f}, line, kInk, 0);
        y += 44.f;
    }
}

void cLeaderboardScreen::OnTap(float x, float y)
{
    const float w = float(std::max(1, GetViewWidthForScreens()));
    if (sScreenRect{w - 56.f, 8.f, 48.f, 48.f}.Contains(x, y))
        Close();
}

// ---------------------------------------------------------------------------
// cNativeScreens
// ---------------------------------------------------------------------------

cNativeScreens::cNativeScreens(eaglAppDelegate* delegate, bool alerts)
    : m_delegate(delegate), m_alerts(alerts), m_subscribe(new SubscribeViewcontroller(delegate)),
      m_web(new WebViewController(delegate))
{
    m_subscribe->locale = newsletter::CurrentLocale();
}

cNativeScreens::~cNativeScreens()
{
    if (GetNativeUi() == this)
        SetNativeUi(nullptr);
}

// Hands ownership over; Step puts the screen on the stack later. get() can stand beside the move
// because std::move only casts: the unique_ptr is emptied inside emplace_back, after the plain
// pointer has been read.
void cNativeScreens::Push(std::unique_ptr<cNativeScreen> screen)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_incoming.emplace_back(screen.get(), std::move(screen));
}

// The empty owner tells Step not to add the screen to m_owned, so Drop leaves it alive: m_web and
// m_subscribe belong to this object and are shown again.
void cNativeScreens::PushReused(cNativeScreen* screen)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_incoming.emplace_back(screen, std::unique_ptr<cNativeScreen>());
}

// Counts waiting screens too, so it turns true at the push and not at the next Step. It reads m_up
// and not m_stack, which Step changes without the lock.
bool cNativeScreens::IsUp() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_up || !m_incoming.empty();
}

void cNativeScreens::QueueTap(float x, float y)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_input.push_back(sInput{true, x, y, std::wstring()});
}

void cNativeScreens::QueueText(const std::wstring& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_input.push_back(sInput{false, 0.f, 0.f, text});
}

cNativeScreen* cNativeScreens::Top() { return m_stack.empty() ? nullptr : m_stack.back(); }

void cNativeScreens::ShowAlert(const sNativeAlert& alert) { Push(std::unique_ptr<cNativeScreen>(new cAlertScreen(alert))); }

void cNativeScreens::OpenBrowser(const std::string& link, int id)
{
    if (id == 2 || id == 4) {
        // The rating links leave the game.
        OpenInDesktopBrowser(link);
        return;
    }
    if (id == 0)
        return;  // the more-games screen: none here
    m_web->initialize();
    m_web->GoToSpecURL(link);
    if (m_web->IsClosed())
        return;  // a store link went to the desktop
    PushReused(m_web.get());
}

void cNativeScreens::OpenSubscribe()
{
    // Only over the game itself (not over another native screen).
    if (IsUp())
        return;
    m_subscribe->viewWillAppear();
    PushReused(m_subscribe.get());
}

void cNativeScreens::OpenSendMessageWin(const std::string& text)
{
    OpenSendMessageWinWithArgs(text + "\n" + MailGameLink(), std::string());
}

// An earlier form is let go before a new one is made. With mail off, the new form is discarded
// again without being shown.
void cNativeScreens::OpenSendMessageWinWithArgs(const std::string& body, const std::string& subject)
{
    ReloadMailer();
    CreateEMail();
    if (cServiceBackends::Mode("mail") != enServiceMode::Off)
        OpenEmail(body, subject);
    else
        ReloadMailer();
}

void cNativeScreens::CreateEMail()
{
    std::unique_ptr<MyMailController> mail(new MyMailController());
    mail->orient = 3;
    mail->setSubject(GetAppSetting("product_display_name"));
    // m_mailer points at the current form, while m_ownedMailer owns it only until OpenEmail pushes
    // it. So m_mailer set with m_ownedMailer empty means the form is queued or on the stack, which
    // is what ReloadMailer tests.
    m_mailer = mail.get();
    m_ownedMailer = std::move(mail);
}

void cNativeScreens::ReloadMailer()
{
    // Shown: it closes and the stack lets it go; not shown yet: it goes now.
    if (m_mailer != nullptr && !m_ownedMailer)
        m_mailer->Close();
    m_ownedMailer.reset();
    m_mailer = nullptr;
}

void cNativeScreens::OpenEmail(const std::string& body, const std::string& subject)
{
    if (!m_ownedMailer)
        return;
    m_ownedMailer->setMessageBody(body);
    m_ownedMailer->setSubject(subject);
    Push(std::move(m_ownedMailer));
}

void cNativeScreens::ShowLeaderboardScreen(bool achievements, std::function<void()> closed)
{
    Push(std::unique_ptr<cNativeScreen>(new cLeaderboardScreen(achievements, std::move(closed))));
}

void cNativeScreens::UpdateModalState()
{
    bool was = false;
    const bool up = !m_stack.empty();
    {
        // The lock covers just the exchange of m_up. The delegate is called after its release,
        // since a delegate that asks IsUp or opens a screen would lock m_lock again, and a
        // std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> guard(m_lock);
        was = m_up;
        m_up = up;
    }
    // The delegate hears of the change from no screen to some and back, not of each screen: an
    // alert over the subscription form causes no call.
    if (up && !was && m_delegate != nullptr)
        m_delegate->onOpenModalVC();
    else if (!up && was && m_delegate != nullptr)
        m_delegate->onCloseModalVC();
    const bool keyboard = up && m_stack.back()->WantsText();
    if (keyboard != m_keyboard) {
        m_keyboard = keyboard;
        ShowSoftKeyboard(keyboard);
    }
}

void cNativeScreens::Drop(cNativeScreen* closed)
{
    // Must come before the erase, which can delete the form m_mailer points to. A reused screen
    // has no entry in m_owned, so nothing is deleted for it.
    if (closed == m_mailer)
        m_mailer = nullptr;
    m_owned.erase(std::remove_if(m_owned.begin(), m_owned.end(),
                                 [closed](const std::unique_ptr<cNativeScreen>& o) { return o.get() == closed; }),
                  m_owned.end());
}

void cNativeScreens::Step()
{
    std::vector<std::pair<cNativeScreen*, std::unique_ptr<cNativeScreen>>> incoming;
    std::vector<sInput> input;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Swapped out under the lock and worked through without it, so that screens can push or
        // queue from their handlers; what they add is taken by the next Step.
        incoming.swap(m_incoming);
        input.swap(m_input);
    }
    for (auto& in : incoming) {
        if (in.second)
            m_owned.push_back(std::move(in.second));
        // A reused screen can be pushed while it is already on the stack; it then keeps its place
        // and gets no second entry.
        if (std::find(m_stack.begin(), m_stack.end(), in.first) == m_stack.end())
            m_stack.push_back(in.first);
    }
    // Called before the input too, so the delegate learns of a new screen before that screen gets
    // a tap. One that opens and closes within this Step still causes both calls.
    UpdateModalState();
    for (const sInput& in : input) {
        cNativeScreen* top = Top();
        // With no screen left, the rest of the taken input is dropped.
        if (top == nullptr)
            break;
        if (in.tap)
            top->OnTap(in.x, in.y);
        else
            top->OnText(in.text);
        // A closed screen goes before the next input reaches the one below.
        while (!m_stack.empty() && m_stack.back()->IsClosed()) {
            cNativeScreen* closed = m_stack.back();
            m_stack.pop_back();
            Drop(closed);
        }
    }
    // Catches closed screens the loop above did not reach, such as a mail form that ReloadMailer
    // closed beneath another screen or in a Step without input. Drop may delete the screen inside
    // the test; that works because remove_if tests each entry once and afterwards only moves the
    // plain pointers.
    m_stack.erase(std::remove_if(m_stack.begin(), m_stack.end(), [this](cNativeScreen* s) {
                      if (!s->IsClosed())
                          return false;
                      Drop(s);
                      return true;
                  }),
                  m_stack.end());
    UpdateModalState();
    cNativeScreen* top = Top();
    if (top == nullptr)
        return;
    m_painter.Begin(float(GetViewWidthForScreens()), float(GetViewHeightForScreens()));
    // Just the top screen is painted; those below it wait unseen until it closes.
    top->Draw(m_painter);
    m_painter.End();
}
