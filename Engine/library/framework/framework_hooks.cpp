/*
 * Holds the table of function pointers through which the framework reaches code in other layers,
 * and shows messages through it.
 */
#include "framework_hooks.h"

#include "converter.h"
#include "game_system_text.h"
#include "log.h"

namespace {

void RegenerateSystemTexts()
{
    if (Singletone<SystemTextsManager>::m_bReady)
        Singletone<SystemTextsManager>::sm_pInstance->SetRegenerateAll();
}

sFrameworkHooks MakeHooks()
{
    sFrameworkHooks hooks;
    // The scene's system texts sit below the framework.
    hooks.regenerate_system_texts = &RegenerateSystemTexts;
    return hooks;
}

}  // namespace

sFrameworkHooks& GetFrameworkHooks()
{
    // Filled on first use and returned by reference, so other layers can install their hooks;
    // callers test the ones they use for null.
    static sFrameworkHooks hooks = MakeHooks();
    return hooks;
}

void ShowFrameworkMessage(const std::wstring& title, const std::wstring& text)
{
    // Until a box hook is installed, messages go to the log.
    if (void (*show)(const std::wstring&, const std::wstring&) = GetFrameworkHooks().show_ok_box) {
        show(title, text);
        return;
    }
    LOG_MESSAGE("%s: %s", converter::to_utf8(title).c_str(), converter::to_utf8(text).c_str());
}
