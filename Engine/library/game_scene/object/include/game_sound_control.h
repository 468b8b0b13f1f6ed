#pragma once
// cGameSoundControl ("sound_control"): plays sounds at key times of the
// object's motion.  The stored values "sound1", "sound2", ... (numbered
// without a gap) each name one: key time "," sound name ["," "loop"], the key
// time in the model's frame times.  While the object's motion plays, every
// update plays the sounds whose key times the motion passed since the last
// update (after the previous key time, up to and including the new one); a
// sound keyed at the motion's start therefore never plays, and a motion that
// wraps round skips the keys before its new position in that update.
//
//     <sound_control name="steps" motion="hero.walk" sound1="10, step" sound2="20, step"
//                    sound3="0.5, wind, loop"/>
//
// Looping sounds keep playing when the motion ends; they stop when the
// object goes.
#include <string>
#include <vector>

#include "game_object.h"
#include "scene_services.h"

class cGameSoundControl : public cGameObject {
public:
    static const char sm_typeKey[];  // "sound_control"

    struct sSound {
        float key_time = 0.f;
        bool loop = false;
        cSoundRef sound;
        bool started = false;  // a looping sound this object started
    };

    cGameSoundControl(const std::string& name, cGameObject* parent);

    // Reads "sound1", "sound2", ... up to the first that is empty.
    void PostLoad() override;
    const char* GetType() const override;
    void Update(float dt) override;

    // One value: the key time, the sound's name and the loop flag.
    static void ParseSound(const std::string& value, float& key_time, std::string& name, bool& loop);

    const std::vector<sSound>& GetSounds() const { return m_sounds; }
    float GetPosition() const { return m_position; }

protected:
    // Stops the looping sounds this object started.
    ~cGameSoundControl() override;

private:
    std::vector<sSound> m_sounds;
    float m_position = 0.f;
    bool m_firstUpdate = true;
};
