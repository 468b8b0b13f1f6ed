/*
 * Plays keyed transforms and colours onto a target, and named animations at random intervals.
 * Update blends the keys around the clock into m_matrix and m_color, Apply writes these to the
 * target, and the clock moves on last, so the first update shows the starting time itself. The
 * random player keeps a countdown per entry and starts motion and animation together when it drops
 * below zero.
 */
#include "simple_animator.h"

#include <algorithm>

#include "game_object.h"

namespace {

float RowLength(const cMatrix4x4& m, int row) { return m.GetRow(row).Length(); }

}  // namespace

void cSimpleAnimator::Update(float dt)
{
    if (!m_playing)
        return;
    if (m_keys.empty()) {
        m_playing = false;
        return;
    }
    const float t = m_time;
    // A single key ends here, its time being both front and back, so the other branch has a pair
    // to blend. The callback runs before Apply and the clock step: the animator must outlive it,
    // and a callback that sets the clock to 0 and plays again finds it at dt afterwards.
    if (t >= m_keys.back().time || t < m_keys.front().time) {
        m_time = m_keys.back().time;
        m_playing = false;
        m_matrix = m_keys.back().matrix;
        m_color = m_keys.back().color;
        m_onEnd(this);
    } else {
        std::size_t k = 0;
        // Stops at the last pair at the latest, so k + 1 stays in range. With keys at 0, 0.5 and 1
        // and t = 0.5, k becomes 1 and f is 0, which gives exactly the middle key.
        while (k + 2 < m_keys.size() && m_keys[k + 1].time <= t)
            ++k;
        const sSimpleAnimatorKey& a = m_keys[k];
        const sSimpleAnimatorKey& b = m_keys[k + 1];
        const float span = b.time - a.time;
        const float f = span > 0.f ? (t - a.time) / span : 0.f;
        m_matrix = a.matrix + (b.matrix - a.matrix) * f;
        // A turn blended element by element would shrink: each axis keeps
        // the blended length of the two keys' axes.
        for (int row = 0; row < 3; ++row) {
            const float la = RowLength(a.matrix, row);
            const float want = la + f * (RowLength(b.matrix, row) - la);
            const cVector3d axis = m_matrix.GetRow(row);
            const float have = axis.Length();
            // Opposite axes cancel out halfway and leave no direction to scale, so such a row
            // stays as blended.
            if (have > 0.00001f)
                m_matrix.SetRow(row, axis * (want / have));
        }
        m_color = a.color + (b.color + a.color * -1.f) * f;
    }
    Apply();
    m_time += dt;
}

void cSimpleAnimator::Apply()
{
    if (m_target == nullptr)
        return;
    cGameObjectGeometry& geometry = m_target->geometry();
    if (m_matrixMode == MATRIX_SET)
        geometry.SetLocalMatrix(m_matrix);
    else if (m_matrixMode == MATRIX_MULTIPLY)
        geometry.SetLocalMatrix(geometry.GetLocalMatrix() * m_matrix);
    if (m_colorMode == COLOR_SET) {
        geometry.SetLocalColor(m_color);
    } else if (m_colorMode == COLOR_TINT) {
        // The base colour is read again when the target changes, not on Clear, so a colour set on
        // the same target from outside is overwritten by the next tint.
        if (m_tinted != m_target) {
            m_tinted = m_target;
            m_baseColor = geometry.GetLocalColor();
        }
        geometry.SetLocalColor(m_color * m_baseColor);
    }
}

void cSimpleAnimator::Clear()
{
    m_playing = false;
    m_time = 0.f;
    m_keys.clear();
}

void cSimpleAnimator::GetDir(cVector3d& out) const
{
    if (m_keys.size() < 2) {
        out = cVector3d(0.f, 1.f, 0.f);
        return;
    }
    std::size_t k = m_keys.size() - 2;
    if (m_time >= m_keys.front().time && m_time < m_keys.back().time) {
        k = 0;
        while (k + 2 < m_keys.size() && m_keys[k + 1].time <= m_time)
            ++k;
    }
    out = m_keys[k + 1].matrix.GetTranslation() - m_keys[k].matrix.GetTranslation();
}

// ---------------------------------------------------------------------------
// RandomAnimationPlayer
// ---------------------------------------------------------------------------

void RandomAnimationPlayer::AddAnimation(const std::string& name, float shortest, float longest)
{
    sAnimation a;
    a.name = name;
    a.shortest = shortest;
    a.longest = longest;
    a.wait = longest > 0.f ? longest * math_lib::frand() : 0.f;
    m_animations.push_back(a);
}

float RandomAnimationPlayer::RandomPause(const sAnimation& a)
{
    return a.longest > a.shortest ? a.shortest + (a.longest - a.shortest) * math_lib::frand() : a.shortest;
}

void RandomAnimationPlayer::Update(cGameObject* object, float dt)
{
    for (sAnimation& a : m_animations) {
        a.wait -= dt;
        if (a.wait >= 0.f)
            continue;
        if (object == nullptr) {
            a.wait = RandomPause(a);
            continue;
        }
        // The wait stays below zero, so the entry is tried again on the next update until neither
        // is playing.
        if (object->motion().IsPlaying(a.name) || object->animation().IsPlaying(a.name))
            continue;
        a.wait = std::max(object->motion().length(a.name), object->animation().length(a.name)) + RandomPause(a);
        object->motion().Play(a.name);
        object->animation().Play(a.name);
    }
}
