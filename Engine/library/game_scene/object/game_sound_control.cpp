/*
 * Starts sounds when the object's motion passes set times. PostLoad reads the numbered properties
 * through ParseSound into m_sounds, and Update compares the motion's key time before and after
 * each step with the entries.
 */
#include "game_sound_control.h"

#include <cstdlib>

#include "motion_controller_interface.h"

const char cGameSoundControl::sm_typeKey[] = "sound_control";

namespace {

// Without the characters up to and including the space at both ends.
std::string Strip(const std::string& text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.substr(begin, end - begin);
}

}  // namespace

cGameSoundControl::cGameSoundControl(const std::string& name, cGameObject* parent) : cGameObject(name, parent) { }

cGameSoundControl::~cGameSoundControl()
{
    // Only looped sounds are marked as started, so a sound played once is left to end by itself.
    for (const sSound& s : m_sounds)
        if (s.started)
            s.sound.Stop();
}

const char* cGameSoundControl::GetType() const { return sm_typeKey; }

// Expects a time, a name and an optional "loop": "1.5, step, loop" gives 1.5, "step" and true.
// Text without a comma leaves the name empty and the time 0.
void cGameSoundControl::ParseSound(const std::string& value, float& key_time, std::string& name, bool& loop)
{
    key_time = 0.f;
    name.clear();
    loop = false;
    const std::size_t comma = value.find(',');
    if (comma == std::string::npos)
        return;
    key_time = static_cast<float>(std::atof(value.substr(0, comma).c_str()));
    const std::string rest = Strip(value.substr(comma + 1));
    const std::size_t second = rest.find(',');
    if (second == std::string::npos) {
        name = rest;
        return;
    }
    loop = Strip(rest.substr(second + 1)) == "loop";
    name = rest.substr(0, second);
}

void cGameSoundControl::PostLoad()
{
    m_sounds.clear();
    for (int n = 1;; ++n) {
        std::string value;
        properties().GetVariable("sound" + std::to_string(n), value);
        // The first missing number ends the list: with sound1 and sound3 but no sound2, only
        // sound1 is read.
        if (value.empty())
            break;
        sSound entry;
        std::string name;
        ParseSound(value, entry.key_time, name, entry.loop);
        entry.sound = name;
        m_sounds.push_back(entry);
    }
}

void cGameSoundControl::Update(float dt)
{
    const float remembered = m_position;
    cLifeGuard life(this);
    cGameObject::Update(dt);
    if (!life)
        return;
    if (!m_firstUpdate && motion().IsPlaying()) {
        const iMotionController* controller = motion().GetController();
        m_position = controller != nullptr ? controller->GetKeyTime() : 0.f;
        for (sSound& s : m_sounds) {
            // The old position is excluded and the new one included, so a time on the border
            // sounds once. A step from 0.4 to 0.6 plays an entry at 0.6, and the next step to 0.8
            // does not repeat it.
            if (remembered < s.key_time && s.key_time <= m_position) {
                s.sound.Play(s.loop);
                if (s.loop)
                    s.started = true;
            }
        }
    }
    m_firstUpdate = false;
}
