#include "magic_emitter.h"

#include <algorithm>
#include <cmath>

#include "log.h"
#include "magic_kit.h"
#include "utils.h"

namespace {

cMatrix4x4 MirrorY()
{
    cMatrix4x4 m;
    m.m[5] = -1.f;
    return m;
}

// Degrees per radian, as the kit's direction wants them.
const float kDegrees = 57.2957763671875f;

}  // namespace

const cMatrix4x4 cMagicEmitter::g_RightHandToLeftHand = MirrorY();

int cMagicEmitter::Load(const res_ptr<cMagicEmitterResource>& file, const std::string& name)
{
    cMagicEmitterManager::ScopedLock lock;
    const int source = file ? file->get(name) : 0;
    if (source != 0)
        m_hEmitter = Magic_DuplicateEmitter(source);
    Magic_SetEmitterPositionMode(m_hEmitter, MAGIC_CHANGE_EMITTER_ONLY);
    Magic_SetEmitterDirectionMode(m_hEmitter, MAGIC_CHANGE_EMITTER_ONLY);
    return m_hEmitter;
}

void cMagicEmitter::Unload()
{
    cMagicEmitterManager::ScopedLock lock;
    if (m_hEmitter != 0) {
        Magic_UnloadEmitter(m_hEmitter);
        m_hEmitter = 0;
    }
}

void cMagicEmitter::SetTransform(const cMatrix4x4& m)
{
    const MAGIC_POSITION position = {m.m[12], -m.m[13]};
    Magic_SetEmitterPosition(m_hEmitter, &position);
    const float direction = std::atan2(m.m[1], m.m[5]) * kDegrees;
    Magic_SetEmitterDirection(m_hEmitter, &direction);
}

void cMagicEmitter::Play()
{
    m_bPlaying = true;
    m_time = 0.f;
    if (m_delay == 0.f) {
        Magic_Restart(m_hEmitter);
        m_bStarted = true;
    }
}

void cMagicEmitter::Stop()
{
    m_bPlaying = m_bStarted = false;
    Magic_Stop(m_hEmitter);
}

bool cMagicEmitter::Update(float dt)
{
    if (!m_bPlaying)
        return false;
    m_time += dt;
    if (m_bStarted) {
        const bool running = Magic_Update(m_hEmitter, double(dt) * 1000.0);
        m_bPlaying = m_bStarted = running;
        return running;
    }
    if (m_time < m_delay)
        return false;
    Magic_Restart(m_hEmitter);
    m_bStarted = true;
    return true;
}

bool cMagicEmitter::IsPlaying() const
{
    if (!m_bPlaying)
        return false;
    if (!m_bStarted)
        return true;
    return Magic_InInterval(m_hEmitter);
}

float cMagicEmitter::GetLength() const
{
    return m_delay + static_cast<float>(Magic_GetDuration(m_hEmitter) / 1000.0);
}

void cMagicEmitter::SetTime(float t)
{
    m_time = t;
    Magic_SetPosition(m_hEmitter, double(std::max(0.f, t - m_delay)) * 1000.0);
}

void cMagicEmitter::SetInterrupt(bool interrupt)
{
    if (!m_bPlaying)
        return;
    if (m_bStarted)
        Magic_SetInterrupt(m_hEmitter, interrupt);
    else if (interrupt)
        Stop();
}

std::string cMagicEmitter::GetName() const
{
    const char* name = Magic_GetEmitterName(m_hEmitter);
    if (name == nullptr) {
        LOG_ERROR("szEmitterName is NULL");
        return std::string();
    }
    return utils::to_lower(std::string(name));
}
