/*
 * Shuffles the chips on the field and shows it as a swirl around the field's centre. Mix has
 * cChipMixerAlg deal the chips anew and turns the deal into a list of source cells; MixTo books
 * each chip into its new cell at once and gives the simulator a piece that carries it there. The
 * simulator moves the pieces in polar coordinates, first inwards, then out to their targets.
 * cChipMixer::Update watches for the last landing or the end of the time allowed, and Finish then
 * unlocks the field.
 */
#include "chip_mixer.h"

#include <algorithm>
#include <cmath>

#include "base_app.h"
#include "board.h"
#include "chip.h"
#include "chip_mixer_alg.h"
#include "chip_mixer_settings.h"
#include "chip_model.h"
#include "game_field.h"
#include "phys_engine2d.h"
#include "platform_manager.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

// Into [0, 2 pi).
float Normalised(float angle)
{
    float a = std::fmod(angle, kTwoPi);
    if (a < 0.f)
        a += kTwoPi;
    return a;
}

// Distance and direction (radians from +x) of a point seen from the centre.
void Polar(const cVector3d& centre, const cVector3d& p, float& radius, float& angle)
{
    const cVector3d d(p.x - centre.x, p.y - centre.y, 0.f);
    radius = d.Length();
    angle = radius > 0.00001f ? std::atan2(d.y, d.x) : 0.f;
}

}  // namespace

// ---------------------------------------------------------------------------
// cFragmentChipMixerSimultor

cFragmentChipMixerSimultor::cFragmentChipMixerSimultor() { Singletone<cChipMixerSettings>::instance(); }

// Works in two phases split by the attraction time: pieces are first drawn towards the centre
// while they turn, then move out to their target radius and angle. The phase depends on m_time
// alone, so m_time has to be set back to 0 before a new mix.
void cFragmentChipMixerSimultor::Update(float dt)
{
    m_time += dt;
    const cChipMixerSettings* s = Singletone<cChipMixerSettings>::instance();
    const float m = world_scale::g_MetersToPixels;
    const float attraction = s->m_attractionTime.value();
    const cVector3d centre = m_bodies.empty() ? cVector3d() : m_bodies.front();
    for (sFragmentChipMixerParam& p : m_pieces) {
        if (m_time < attraction) {
            const float r = p.radius;
            const float theta = p.polarAngle;
            // The larger of |sin| and |cos| is 1 on the axes and about 0.71 on the diagonals, so
            // with a positive degree the pieces on the diagonals are drawn in more slowly.
            const float corner = std::pow(std::max(std::fabs(std::sin(theta)), std::fabs(std::cos(theta))),
                                          s->m_attractionCurveDegree.value());
            p.radius = std::max(kMinRadius, r - dt * r * s->m_attractionRadiusFactor.value() * corner);
            // Dividing by the radius turns pieces near the centre faster, and kMinRadius keeps the
            // divisor from reaching zero. The turn builds up with time: half of its strength at
            // half the attraction time.
            p.polarAngle = theta + dt * (m_time / attraction) * m * s->m_attractionAngularFactor.value() / std::max(kMinRadius, r);
        } else if (p.colour.a > kFragmentAlive) {
            // Taken before the step, so a piece is shown on its target for one update before it
            // fades. The exact comparison works because the std::min calls below set radius and
            // angle to the very target values.
            const bool landed = p.radius == p.targetRadius && p.polarAngle == p.targetPolarAngle;
            if (p.radius != p.targetRadius)
                p.radius += dt * std::max((p.targetRadius - p.radius) * s->m_setUpRadiusFactor.value(),
                                          m * s->m_setUpMinRadiusSpeed.value());
            if (p.polarAngle != p.targetPolarAngle) {
                // Both angles are brought back into one turn on each update, since the target may
                // have been raised by a turn the last time. From 6.0 to 0.5 the target becomes
                // about 6.78, leaving 0.78 to go.
                p.polarAngle = Normalised(p.polarAngle);
                p.targetPolarAngle = Normalised(p.targetPolarAngle);
                // Always counter-clockwise, by less than a full turn.
                if (p.targetPolarAngle < p.polarAngle)
                    p.targetPolarAngle += kTwoPi;
                p.polarAngle += dt * std::max((p.targetPolarAngle - p.polarAngle) * s->m_setUpAngularFactor.value(), 0.01f);
            }
            p.polarAngle = std::min(p.polarAngle, p.targetPolarAngle);
            // Also puts a piece that is still outside its target radius onto it in one step, as
            // the movement in this phase only goes outwards.
            p.radius = std::min(p.radius, p.targetRadius);
            if (landed)
                p.colour.a = 0.f;
        }
        p.position = centre + cVector3d(p.radius * std::cos(p.polarAngle), p.radius * std::sin(p.polarAngle), 0.f);
        p.angle += p.spin * dt;
        if (p.chip != nullptr)
            p.chip->geometry().SetLocalMatrix(cMatrix4x4(p.position));
        p.age += dt;
    }
}

// Landed pieces stay in the list with an alpha of 0, so they have to be counted out here.
unsigned cFragmentChipMixerSimultor::LiveCount() const
{
    return static_cast<unsigned>(std::count_if(m_pieces.begin(), m_pieces.end(), [](const sFragmentChipMixerParam& p) {
        return p.colour.a > kFragmentAlive;
    }));
}

// ---------------------------------------------------------------------------
// cChipMixer

void cChipMixer::Init(cGameField* field)
{
    m_field = field;
    m_timer = 0.f;
    cBoard* board = field != nullptr ? field->GetBoard() : nullptr;
    if (board == nullptr)
        return;
    m_clip = board->GetEffectRoot()->children().FindChild("cells_clip");
    const bool small = Singletone<PlatformManager>::instance()->IsSmallScreen();
    const sCell* a = field->GetCell(3, 3);
    // The centre is the midpoint of two cells: column 3.5, row 3.5 on the large field, column 3,
    // row 2.5 on the small one. If either cell is missing, m_center stays as it was.
    const sCell* b = small ? field->GetCell(3, 2) : field->GetCell(4, 4);
    if (a != nullptr && b != nullptr)
        m_center = (a->m_center + b->m_center) * 0.5f;
    GetSimulator();
}

cFragmentChipMixerSimultor* cChipMixer::GetSimulator() const
{
    cBoard* board = m_field != nullptr ? m_field->GetBoard() : nullptr;
    cFragmentAnimator* front = board != nullptr ? board->GetFrontFragments() : nullptr;
    return front != nullptr ? front->GetSimulator<cFragmentChipMixerSimultor>("chipmixer") : nullptr;
}

void cChipMixer::Mix()
{
    if (m_mixing || m_field == nullptr)
        return;
    // The chips on the field dealt into an empty grid image without lines.
    cChipMixerAlg alg;
    const int width = m_field->GetWidth();
    const int height = m_field->GetHeight();
    alg.Init(width, height);
    for (const sCell& cell : m_field->GetCells())
        if (cell.m_chip != nullptr) {
            sChip chip;
            chip.m_color = cell.m_chip->GetColor();
            chip.m_blocked = cell.m_chip->IsBlocked() ? 1 : 0;
            // The source cell travels with the chip through the deal, which is how the result can
            // be traced back to real chips.
            chip.m_sourceColumn = cell.m_column;
            chip.m_sourceRow = cell.m_row;
            alg.AddToPool(chip);
        }
    alg.Run();
    // Indexed by the target cell, holding the index of the source cell, or -1 for a cell that gets
    // nothing. With a width of 8, a chip from column 2, row 3 is entered as 2 + 3 * 8 = 26.
    std::vector<int> sources(static_cast<std::size_t>(width * height), -1);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            const sChip& dealt = alg.Cell(x, y);
            if (dealt.m_color != CHIP_EMPTY)
                sources[static_cast<std::size_t>(x + y * width)] = dealt.m_sourceColumn + dealt.m_sourceRow * width;
        }
    MixTo(sources);
}

void cChipMixer::MixTo(const std::vector<int>& sources)
{
    cFragmentChipMixerSimultor* sim = GetSimulator();
    // A mix under way is not restarted. GetSimulator also returns null without a field, so m_field
    // can be used from here on.
    if (m_mixing || sim == nullptr)
        return;
    m_mixing = true;
    sim->m_time = 0.f;
    sim->Clear();
    m_timer = kMixTime;
    sim->m_bodies.assign(1, m_center);

    // Every cell locked, its chip lifted off (no body while it flies).
    std::vector<sCell>& cells = m_field->GetCells();
    // All chips are lifted before any is set down; otherwise a chip placed early would overwrite
    // one that has not moved yet.
    std::vector<cChip*> lifted(cells.size(), nullptr);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i].m_locked = true;
        lifted[i] = cells[i].m_chip;
        cells[i].m_chip = nullptr;
        if (lifted[i] != nullptr)
            lifted[i]->EnablePhysics(false);
    }
    // Column by column, each chip into its new cell and into the air.
    const int width = m_field->GetWidth();
    const int height = m_field->GetHeight();
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            const std::size_t target = static_cast<std::size_t>(x + y * width);
            const int source = target < sources.size() ? sources[target] : -1;
            if (source < 0 || static_cast<std::size_t>(source) >= lifted.size() || lifted[source] == nullptr)
                continue;
            cChip* chip = lifted[static_cast<std::size_t>(source)];
            // Emptied so that a source named twice yields its chip only once, and so that what
            // remains in the list was dealt nowhere.
            lifted[static_cast<std::size_t>(source)] = nullptr;
            sCell& cell = cells[target];
            cell.m_chip = chip;
            chip->SetCell(&cell);
            sFragment piece;
            // The flight starts from where the chip is drawn now, which need not be the centre of
            // its old cell.
            piece.position = chip->geometry().GetLocalMatrix().GetTranslation();
            sim->AttachFragment(piece);
            sFragmentChipMixerParam& p = sim->Pieces().back();
            p.chip = chip;
            Polar(m_center, piece.position, p.radius, p.polarAngle);
            Polar(m_center, cell.m_center, p.targetRadius, p.targetPolarAngle);
        }
    // A chip dealt nowhere (a deal that leaves one out) stays where it was.
    for (std::size_t i = 0; i < lifted.size(); ++i)
        if (lifted[i] != nullptr && cells[i].m_chip == nullptr) {
            cells[i].m_chip = lifted[i];
            lifted[i]->EnablePhysics(true);
        }
    if (BaseApp* app = GetApplication())
        app->ResetTime();
}

void cChipMixer::Update(float dt)
{
    if (!m_mixing)
        return;
    cFragmentChipMixerSimultor* sim = GetSimulator();
    if (sim == nullptr || sim->LiveCount() == 0)
        Finish();
    m_timer -= dt;
    // m_mixing is asked again because Finish may just have cleared it. The timer is the upper
    // limit for pieces that have not landed by themselves.
    if (m_mixing && m_timer <= 0.f) {
        LandAll();
        Finish();
    }
}

// Cuts the flight short: each chip jumps to the centre of the cell MixTo gave it. Runs before
// Finish, so the chips are in place when their physics comes back.
void cChipMixer::LandAll()
{
    cFragmentChipMixerSimultor* sim = GetSimulator();
    if (sim == nullptr)
        return;
    for (sFragmentChipMixerParam& p : sim->Pieces())
        if (p.chip != nullptr && p.chip->GetCell() != nullptr)
            p.chip->geometry().SetLocalMatrix(cMatrix4x4(p.chip->GetCell()->m_center));
    sim->Clear();
}

void cChipMixer::Finish()
{
    for (sCell& cell : m_field->GetCells()) {
        cell.m_locked = false;
        if (cChip* chip = cell.m_chip) {
            chip->EnablePhysics(true);
            if (cChipModel* model = chip->GetModel())
                model->SetTracking(false);
        }
    }
    m_mixing = false;
}

// Drops a mix without landing the chips or unlocking the cells. cGameField::Reset empties and
// unlocks every cell afterwards.
void cChipMixer::Reset()
{
    if (cFragmentChipMixerSimultor* sim = GetSimulator()) {
        sim->m_time = 0.f;
        sim->Clear();
    }
    m_mixing = false;
}
