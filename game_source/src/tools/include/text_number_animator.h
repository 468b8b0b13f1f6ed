#pragma once
// TextNumberAnimator: a number shown in a text object that counts smoothly
// toward a new value in a set time, with an optional looping sound while it
// counts.  Scores and totals on the board and the results screens.
//
//     TextNumberAnimator score;
//     score.m_text = form->children().FindChildRec("score");
//     score.SetSound(res_ptr<cSoundResource>("counter"));
//     score.AddValue(250);     // counts up over m_countTime seconds
//     score.Update(dt);        // every frame
//
// The number is shown whole with a space before every group of three
// digits: 1234567 as "1 234 567".
#include <string>

#include "resource_manager.h"

class cGameObject;
class cSoundPlayer;
class cSoundResource;

class TextNumberAnimator {
public:
    TextNumberAnimator() = default;
    ~TextNumberAnimator();
    TextNumberAnimator(const TextNumberAnimator&) = delete;
    TextNumberAnimator& operator=(const TextNumberAnimator&) = delete;

    // Jumps to the value (no count, the sound stops).
    void SetValue(int value);
    // Raises the target; the count takes m_countTime from the value shown.
    void AddValue(int amount);
    void Update(float dt);
    // Freezes on the whole part of the value shown.
    void Stop();
    // The counting sound (a new player for it).
    void SetSound(const res_ptr<cSoundResource>& sound);
    // Shows floor(shown) on the text object.
    void UpdateText();

    // The digits of a value with the group spaces ("- 123" for -123: the
    // sign counts as a character).
    static std::string FormatNumber(int value);

    cGameObject* m_text = nullptr;  // not owned
    float m_shown = 0.f;
    float m_target = 0.f;
    float m_speed = 0.f;  // units per second
    float m_countTime = 1.f;
    res_ptr<cSoundResource> m_sound;
    cSoundPlayer* m_player = nullptr;  // owned

private:
    void StopSound();
    void DeletePlayer();
};
