/*
 * Counts a shown number toward its target and writes it to a text object. AddValue sets the target
 * and speed, Update moves the shown value and runs the looping sound, and SetValue and Stop end a
 * count by making both values equal. The number is a float while counting and is floored for
 * display.
 */
#include "text_number_animator.h"

#include <cmath>
#include <cstdio>

#include "game_object.h"
#include "game_text.h"
#include "sound_device.h"
#include "sound_player.h"
#include "sound_resource.h"

TextNumberAnimator::~TextNumberAnimator() { DeletePlayer(); }

void TextNumberAnimator::DeletePlayer()
{
    // Goes to the sound device just while its ready flag is set; otherwise the pointer is merely
    // dropped.
    if (m_player != nullptr && Singletone<cSnd>::m_bReady)
        Singletone<cSnd>::instance()->DeletePlayer(m_player);
    m_player = nullptr;
}

void TextNumberAnimator::StopSound()
{
    if (m_player != nullptr)
        m_player->stop(0.f);
}

void TextNumberAnimator::SetValue(int value)
{
    m_shown = static_cast<float>(value);
    m_target = m_shown;
    m_speed = 0.f;
    StopSound();
    UpdateText();
}

void TextNumberAnimator::AddValue(int amount)
{
    m_target += static_cast<float>(amount);
    // Adding during a count restarts the full time from the value shown: at 100 on the way to 200,
    // adding 50 with a time of 1 gives a speed of 150.
    m_speed = m_countTime > 0.f ? (m_target - m_shown) / m_countTime : 0.f;
    // A count without time jumps at the next update.
    if (!(m_countTime > 0.f))
        m_shown = m_target;
}

void TextNumberAnimator::Update(float dt)
{
    if (m_shown != m_target) {
        m_shown += dt * m_speed;
        // The test follows the direction of the count, so a step past the target lands on it
        // exactly, counting up or down.
        if ((m_speed > 0.f && m_shown >= m_target) || (m_speed < 0.f && m_shown <= m_target)) {
            m_shown = m_target;
            StopSound();
        }
        // Reached with a count still unfinished, so one that completes in a single update starts
        // no sound.
        if (m_shown != m_target && m_player != nullptr && !m_player->is_playing()) {
            m_player->set_looped(true);
            m_player->play(0.f);
        }
    }
    UpdateText();
}

void TextNumberAnimator::Stop()
{
    m_shown = std::floor(m_shown);
    m_target = m_shown;
    m_speed = 0.f;
    StopSound();
    UpdateText();
}

void TextNumberAnimator::SetSound(const res_ptr<cSoundResource>& sound)
{
    m_sound = sound;
    DeletePlayer();
    if (!m_sound.empty())
        m_player = Singletone<cSnd>::instance()->create_player(m_sound, false);
}

std::string TextNumberAnimator::FormatNumber(int value)
{
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%i", value);
    const std::string plain = digits;
    std::string out;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const std::size_t left = plain.size() - i;  // characters from here to the end
        // For 1234567 spaces go in where 6 and 3 characters are left; the test on i keeps 100 from
        // starting with one.
        if (i != 0 && left % 3 == 0)
            out += ' ';
        out += plain[i];
    }
    return out;
}

void TextNumberAnimator::UpdateText()
{
    if (m_text == nullptr)
        return;
    if (std::string(m_text->GetType()) != cGameText::sm_typeKey)
        return;
    cTextRender* render = dynamic_cast<cTextRender*>(m_text->GetRender());
    if (render == nullptr)
        return;
    // Clamped as a double, because a float can't hold 2147483647 exactly and casting a value
    // outside the int range is undefined.
    const double whole = std::floor(static_cast<double>(m_shown));
    const int value = whole >= 2147483647.0 ? 2147483647 : (whole <= -2147483648.0 ? -2147483647 - 1 : static_cast<int>(whole));
    const std::string shown = FormatNumber(value);
    render->OnSetText(std::wstring(shown.begin(), shown.end()));
}
