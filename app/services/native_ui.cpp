/*
 * Shows alerts through a registered UI, or logs them and posts the preset button's click when none
 * can show them, and looks up localized texts.
 */
#include "native_ui.h"

#include <atomic>

#include "converter.h"
#include "log.h"
#include "service_replies.h"
#include "text_manager.h"

namespace {
std::atomic<iNativeUi*> g_ui{nullptr};
}  // namespace

// The UI is not owned here and must stay alive while registered.
void SetNativeUi(iNativeUi* ui) { g_ui.store(ui); }

iNativeUi* GetNativeUi() { return g_ui.load(); }

void ShowNativeAlert(const sNativeAlert& alert)
{
    iNativeUi* ui = GetNativeUi();
    if (ui != nullptr && ui->CanShowAlerts()) {
        ui->ShowAlert(alert);
        return;
    }
    LOG_MESSAGE("alert \"%s\": %s", alert.title.c_str(), alert.message.c_str());
    // A negative button presses nothing. Otherwise the click is posted, not run inside this call.
    if (alert.headless_button >= 0 && alert.clicked) {
        const auto clicked = alert.clicked;
        const int button = alert.headless_button;
        PostServiceReply([clicked, button] { clicked(button); });
    }
}

std::string LocalizedString(const std::string& table, const std::string& key)
{
    if (!Singletone<cTextManager>::m_bReady)
        return key;
    const std::wstring& text = Singletone<cTextManager>::instance()->get_text("default", table, key);
    return text.empty() ? key : converter::to_utf8(text);
}
