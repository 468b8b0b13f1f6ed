#pragma once
// cSimpleAnimator: a keyed animation of a transform and a colour.  The keys
// are played by blending neighbouring keys, and the blend is written into a
// target object: its local matrix set (mode 1) or multiplied (mode 2), its
// colour set (mode 1) or tinted (mode 2).  Flights, wobbles, shakes and
// screen transitions are made of it.  Every member is open to the owner.
//
//     cSimpleAnimator a;
//     a.m_target = chip;
//     a.m_keys.push_back(sSimpleAnimatorKey(0.f, start));
//     a.m_keys.push_back(sSimpleAnimatorKey(0.5f, end));
//     a.m_playing = true;
//     a.Update(dt);          // every frame; stops on the last key
//
// RandomAnimationPlayer plays named animations of an object again and again
// with random pauses between them.
#include <string>
#include <vector>

#include "callback.h"
#include "math_lib.h"

class cGameObject;

struct sSimpleAnimatorKey {
    sSimpleAnimatorKey() = default;
    sSimpleAnimatorKey(float t, const cMatrix4x4& m) : time(t), matrix(m) { }
    sSimpleAnimatorKey(float t, const cMatrix4x4& m, const sColor& c) : time(t), matrix(m), color(c) { }

    float time = 0.f;
    cMatrix4x4 matrix;
    sColor color{1.f, 1.f, 1.f, 1.f};
};

class cSimpleAnimator {
public:
    enum enMatrixMode { MATRIX_NONE = 0, MATRIX_SET = 1, MATRIX_MULTIPLY = 2 };
    enum enColorMode { COLOR_NONE = 0, COLOR_SET = 1, COLOR_TINT = 2 };

    // Blends the keys at the clock, writes the target, then advances the
    // clock; on (or before the first key, past) the last key it stops there
    // and calls the end callback.
    void Update(float dt);
    void SetTime(float t) { m_time = t; }
    // Stops, clock 0, no keys.
    void Clear();
    // The direction of motion at the clock: the translation step of the key
    // pair around it (the last pair outside the keys), (0, 1, 0) with fewer
    // than two keys.
    void GetDir(cVector3d& out) const;

    int m_matrixMode = MATRIX_SET;
    int m_colorMode = COLOR_NONE;
    std::vector<sSimpleAnimatorKey> m_keys;  // rising times
    float m_time = 0.f;
    bool m_playing = false;
    cCallback<cSimpleAnimator*> m_onEnd;
    cGameObject* m_target = nullptr;  // not owned
    cMatrix4x4 m_matrix;
    sColor m_color{1.f, 1.f, 1.f, 1.f};

private:
    void Apply();

    // Tinting multiplies the target's own colour as it was when this
    // animator first tinted it, so the tint does not compound frame by
    // frame.
    const cGameObject* m_tinted = nullptr;
    sColor m_baseColor{1.f, 1.f, 1.f, 1.f};
};

class RandomAnimationPlayer {
public:
    struct sAnimation {
        std::string name;
        float wait = 0.f;  // seconds until the next try
        float shortest = 0.f;
        float longest = 0.f;
    };

    // The first wait is longest x frand() (0 when longest is not positive).
    void AddAnimation(const std::string& name, float shortest, float longest);
    // Counts the waits down; an entry whose wait ran out plays its motion
    // and animation on the object unless they still play, then waits their
    // length and a new random pause.
    void Update(cGameObject* object, float dt);

    std::vector<sAnimation> m_animations;

private:
    static float RandomPause(const sAnimation& a);
};
