#include "framework_hooks.h"

#include "converter.h"
#include "log.h"

sFrameworkHooks& GetFrameworkHooks()
{
    static sFrameworkHooks hooks;
    return hooks;
}

cSoundRef& cSoundRef::operator=(const std::string& name)
{
    const sFrameworkHooks& hooks = GetFrameworkHooks();
    cResource* sound = nullptr;
    if (!name.empty() && hooks.find_sound != nullptr)
        sound = hooks.find_sound(name);
    m_sound = sound;
    return *this;
}

void cSoundRef::Play() const
{
    const sFrameworkHooks& hooks = GetFrameworkHooks();
    if (!m_sound.empty() && hooks.play_sound != nullptr)
        hooks.play_sound(m_sound.get(), false, 0.f, 1.f);
}

void cSoundRef::PlayAsMusic() const
{
    const sFrameworkHooks& hooks = GetFrameworkHooks();
    if (!m_sound.empty() && hooks.play_music != nullptr)
        hooks.play_music(m_sound.get(), 1.f, true);
}

void ShowFrameworkMessage(const std::wstring& title, const std::wstring& text)
{
    const sFrameworkHooks& hooks = GetFrameworkHooks();
    if (hooks.show_ok_box != nullptr) {
        hooks.show_ok_box(title, text);
        return;
    }
    LOG_MESSAGE("%s: %s", converter::to_utf8(title).c_str(), converter::to_utf8(text).c_str());
}
