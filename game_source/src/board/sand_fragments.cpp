/*
 * Runs the two particle stages that turn an explosion into sand. Pieces of a burst get their push
 * in ApplySettings, fall, and on passing stopHeight fade out while Convert starts a grain in the
 * "sand" simulator at the same place. Grains fade in over an equal distance, fall to m_floorHeight
 * and fade away there, and those that carry mass hand it to the board's sand once. The colour
 * helpers build the resource names.
 */
#include "sand_fragments.h"

#include <algorithm>
#include <cmath>

#include "board.h"
#include "chip_explosion_settings.h"
#include "phys_engine2d.h"
#include "sand.h"
#include "scene_resource.h"
#include "xml_parameters.h"

namespace {

float Draw(const XmlRandomParameter<float>& range) { return XmlParameterText::RandomFloat(range.min(), range.max()); }

cVector3d Gravity() { return cVector3d(0.f, -2.f * world_scale::g_MetersToPixels, 0.f); }

// The random start velocity and spin of a piece or grain.
void RandomMotion(cVector3d& velocity, float& spin)
{
    const float s = world_scale::g_MetersToPixels;
    // Separate variables fix the order of the three draws, which function arguments would not.
    const float r1 = math_lib::frand();
    const float r2 = math_lib::frand();
    const float r3 = math_lib::frand();
    velocity = cVector3d((r1 - 0.5f) * s, (r2 - 0.5f) * s, 0.f);
    spin = 1.2f + 0.3f * r3;
}

float Clamp01(float v) { return std::min(1.f, std::max(0.f, v)); }

}  // namespace

const char* SandColourWord(eChipColor colour)
{
    // Indexed by the enum value, so the order must match eChipColor from CHIP_RED to CHIP_WHITE;
    // the range test below keeps other values off the table.
    static const char* const kWords[7] = {"red", "green", "blue", "orange", "yellow", "purple", "white"};
    return colour >= CHIP_RED && colour <= CHIP_WHITE ? kWords[colour] : "";
}

std::string SandFragmentSet(eChipColor colour) { return std::string(SandColourWord(colour)) + "_explode"; }

std::string SandExplosionName(eChipColor colour) { return SandFragmentSet(colour) + "/sand1"; }

sFragmentPreSandParam::sFragmentPreSandParam() { RandomMotion(velocity, angularVelocity); }

sFragmentSandParam::sFragmentSandParam() { RandomMotion(velocity, angularVelocity); }

// ---------------------------------------------------------------------------
// The grains

cFragmentSandSimultor::cFragmentSandSimultor() : m_gravity(Gravity()) { }

void cFragmentSandSimultor::Update(float dt)
{
    for (sFragmentSandParam& g : m_pieces) {
        if (g.position.y <= m_floorHeight) {
            // The flag goes up before the board is checked, so a grain that lands without a board
            // loses its mass and does not try again.
            if (!g.massAdded) {
                g.massAdded = true;
                if (cBoard::sm_this != nullptr && cBoard::sm_this->GetSand() != nullptr)
                    cBoard::sm_this->GetSand()->AddMass(g.position.x, kGrainMass);
            }
            g.colour.a = std::max(0.f, g.colour.a - dt);
            g.scaleY -= 2.75f * dt;
            continue;
        }
        g.velocity += m_gravity * dt;
        g.position += g.velocity * dt;
        g.scaleX += 1.75f * dt;
        g.scaleY += 1.75f * dt;
        g.angle += g.angularVelocity * dt;
        // The grain fades in on its way down: from 100 to 80, y = 90 gives alpha 0.5. A span of 0
        // fails the strict test, which avoids a division by zero.
        const float span = std::fabs(g.fadeInTo - g.fadeInFrom);
        if (std::fabs(g.position.y - g.fadeInFrom) < span)
            g.colour.a = Clamp01(1.f - std::fabs(g.position.y - g.fadeInTo) / span);
    }
}

// ---------------------------------------------------------------------------
// The pieces

cFragmentPreSandSimultor::cFragmentPreSandSimultor() : m_gravity(Gravity()) { }

void cFragmentPreSandSimultor::SetParent(cFragmentAnimator* parent)
{
    iFragmentSimulator::SetParent(parent);
    if (parent == nullptr)
        return;
    cFragmentSandSimultor* sand = parent->GetSimulator<cFragmentSandSimultor>("sand");
    res_ptr<cSceneResource> grain(cFragmentSandSimultor::kGrainSet);
    // Prepares the grain set once, ahead of the first Convert that attaches from it.
    if (!grain.empty() && sand->FindCache(cFragmentSandSimultor::kGrainSet) == nullptr)
        sand->CreateFragmentCache(cFragmentSandSimultor::kGrainSet, grain, std::string());
}

cFragmentSandSimultor* cFragmentPreSandSimultor::GetSand() const
{
    return m_parent != nullptr ? m_parent->GetSimulator<cFragmentSandSimultor>("sand") : nullptr;
}

void cFragmentPreSandSimultor::Burst(const std::string& set, const cVector3d& at, const std::string& settings,
                                     const cVector3d& centre)
{
    AttachAndApply(set, at, settings, centre);
}

void cFragmentPreSandSimultor::ApplySettings(const std::string& name, const cVector3d& position)
{
    const sChipExplosionSettings* settings = Singletone<cChipExplosionSettings>::instance()->Find(name);
    const float s = world_scale::g_MetersToPixels;
    // Starts at m_attachStart, so pieces from earlier bursts keep their motion.
    for (std::size_t i = m_attachStart; i < m_pieces.size(); ++i) {
        sFragmentPreSandParam& p = m_pieces[i];
        if (settings != nullptr) {
            const cVector3d centre = settings->position * s + position;
            cMatrix4x4 turn;
            turn.BuildRotateZ(Draw(settings->dir_zrot));
            // The random turn scatters directions but keeps the length, so d still measures the
            // distance from the centre. The push falls off as 1 - d * d: halfway out, 0.75 of it
            // is left. Pieces outside the radius keep their random start velocity.
            const cVector3d offset = (p.position - centre) * turn;
            const float reach = settings->radius * s;
            const float length = offset.Length();
            const float d = reach > 0.f ? length / reach : 2.f;
            if (d < 1.f) {
                const cVector3d direction = length > 0.00001f ? offset * (1.f / length) : offset;
                const float speed = (1.f - d * d) * settings->power * s * Draw(settings->linear_vel_factor);
                p.velocity = cVector3d(direction.x * speed, direction.y * speed, 0.f);
            }
            p.weight = Draw(settings->weight);
            p.angularVelocity = Draw(settings->angular_vel_factor);
        }
        // Without settings (an unknown name) the heights and the feeding all
        // the same, so that the piece turns into sand where it should.
        p.startHeight = p.position.y;
        // A piece starting at 100 over a floor at 0 gets target 30 and, with 0.5 * s = 20, stop
        // 50.
        p.targetHeight = m_floorHeight + (p.startHeight - m_floorHeight) * 0.3f;
        p.stopHeight = p.targetHeight + std::min(std::fabs(p.targetHeight - p.startHeight), 0.5f * s);
        // One piece in five carries mass, counted over the whole list and not per burst.
        p.feedsSand = i % 5 == 0;
    }
}

void cFragmentPreSandSimultor::Update(float dt)
{
    for (std::size_t i = 0; i < m_pieces.size(); ++i) {
        sFragmentPreSandParam& p = m_pieces[i];
        if (!(p.colour.a > kFragmentAlive))
            continue;
        p.velocity += m_gravity * (p.weight * dt);
        p.position += p.velocity * dt;
        p.angle += p.angularVelocity * dt;
        if (std::fabs(p.stopHeight - p.startHeight) < std::fabs(p.position.y - p.startHeight)) {
            // With stop 50 and target 30, a piece at 40 has alpha 0.5.
            const float span = std::fabs(p.targetHeight - p.stopHeight);
            // Where target and stop coincide the piece is gone at once.
            p.colour.a = span > 0.f ? Clamp01(1.f - std::fabs(p.position.y - p.stopHeight) / span) : 0.f;
            if (!p.converted)
                Convert(p);
        }
    }
}

void cFragmentPreSandSimultor::Convert(sFragmentPreSandParam& piece)
{
    // Set first, so a failed attempt is not repeated each frame.
    piece.converted = true;
    cFragmentSandSimultor* sand = GetSand();
    if (sand == nullptr)
        return;
    const unsigned before = sand->Size();
    sand->AttachFragments(cFragmentSandSimultor::kGrainSet, cVector3d());
    // If nothing was attached, back() would be an older grain, or none at all.
    if (sand->Size() == before)
        return;
    sFragmentSandParam& grain = sand->Pieces().back();
    grain.position = piece.position;
    grain.scaleX = grain.scaleY = 0.25f + 0.75f * math_lib::frand();
    grain.angle = 0.f;
    grain.angularVelocity = 0.f;
    grain.velocity = cVector3d(piece.velocity.x, piece.velocity.y * (0.3f + 0.7f * math_lib::frand()), piece.velocity.z);
    grain.fadeInFrom = grain.position.y;
    // The target lies below the stop, so the grain reaches full alpha over as long a drop as the
    // piece takes to vanish.
    grain.fadeInTo = grain.position.y + (piece.targetHeight - piece.stopHeight);
    // Grains that must not feed start as already counted, so the floor step skips them.
    grain.massAdded = !piece.feedsSand;
}
