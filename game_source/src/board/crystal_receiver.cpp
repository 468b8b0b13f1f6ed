/*
 * Collects crystals on a progress bar and raises the score multiplier as the bar fills. A crystal
 * flies in through AnimateCrystal, or is added directly, and joins the m_arrived queue. Update
 * takes waiting crystals from that queue one at a time, moves them to m_shelf or discards them,
 * and starts the move that makes room for the next. Init must come first, since it finds the bar's
 * ends and builds the markers; Reset then empties the bar and shows the markers the current level
 * can use.
 */
#include "crystal_receiver.h"

#include <cmath>
#include <string>

#include "board.h"
#include "chip_desc.h"
#include "game_core_hooks.h"
#include "game_geometry.h"
#include "game_magic_emitter.h"
#include "game_scene.h"
#include "layer_height.h"
#include "levels.h"
#include "phys_engine2d.h"
#include "profile.h"
#include "scene_resource.h"
#include "sound_manager.h"
#include "xml_parameters.h"

namespace {

// The depth of crystals in flight.
constexpr float kFlightDepth = -600.f;
// Markers stand this much nearer than the bar.
constexpr float kMarkerLift = 50.f;

// Motion and animation are separate tracks under one name, so they are started together here and
// stopped together in StopBoth.
void PlayBoth(cGameObject* object, const std::string& name)
{
    object->motion().Play(name);
    object->animation().Play(name);
}

void StopBoth(cGameObject* object, const std::string& name)
{
    object->motion().Stop(name);
    object->animation().Stop(name);
}

cMatrix4x4 Translation(const cVector3d& at) { return cMatrix4x4(at); }

// The caller passes in its own "chips" handle and keeps it while using the returned template. Null
// means that the colour, its model name, the resource or the template is missing.
const sObjectTemplate* CrystalTemplate(const res_ptr<cSceneResource>& chips, eChipColor colour)
{
    const sChipDesc* desc = Singletone<cChipDesc>::instance()->Find(colour);
    if (desc == nullptr || desc->m_crystalModel.empty() || chips.empty() || chips->get() == nullptr)
        return nullptr;
    return chips->get_by_name("chips/" + desc->m_crystalModel, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// The shelf's animations

cSimpleAnimator& cCrystalReceiver::cAnimations::Start(cGameObject* target)
{
    cSimpleAnimator& a = Add().m_animator;
    a.m_matrixMode = cSimpleAnimator::MATRIX_SET;
    a.m_target = target;
    a.m_playing = true;
    return a;
}

// ---------------------------------------------------------------------------
// Set-up

void cCrystalReceiver::Init(cBoard* board, cGameObject* receiver)
{
    m_board = board;
    m_receiver = receiver;
    m_gemOut = "gemout";
    m_gemBar = "gembar";
    m_multiplierSound = "multiplier";
    if (receiver != nullptr) {
        m_progress = receiver->children().FindChild("progress");
        if (m_progress != nullptr)
            m_barStart = m_progress->geometry().GetLocalMatrix().GetTranslation();
        m_multiplierBar = receiver->children().FindChild("multiply_progress");
        if (cGameObject* end = receiver->children().FindChild("progress_end"))
            m_barEnd = end->geometry().GetLocalMatrix().GetTranslation();
    }
    for (std::vector<cGameObject*>* list : {&m_markers, &m_badges}) {
        for (cGameObject* object : *list)
            cGameObject::Delete(object);
        list->clear();
    }
    res_ptr<cSceneResource> effects("crystal_receiver_effects");
    if (receiver == nullptr || effects.empty() || effects->get() == nullptr)
        return;
    cGameScene* scene = Singletone<cGameScene>::instance();
    const int L = BonusLevel();
    for (int m = 2; m <= kTopMarker; ++m) {
        // The first multiplier without a crystal count ends the list, so the markers run without
        // gaps from x2 upwards and index i stands for multiplier i + 2.
        const int k = Need(m - L);
        if (k == 0)
            break;
        const std::string n = std::to_string(m);
        const sObjectTemplate* degree = effects->get_by_name("crystal_receiver_effects/degree_parent/degree" + n, nullptr);
        const sObjectTemplate* badge = effects->get_by_name("crystal_receiver_effects/multiply_parent_x" + n, nullptr);
        cGameObject* marker = degree != nullptr ? scene->CreateObject(degree, receiver) : nullptr;
        cGameObject* multiply = badge != nullptr ? scene->CreateObject(badge, receiver) : nullptr;
        // A marker and its badge are kept only as a pair. m_markers and m_badges therefore stay
        // equally long, which PlaceMarker and Reset rely on when they use one index for both.
        if (marker == nullptr || multiply == nullptr) {
            cGameObject::Delete(marker);
            cGameObject::Delete(multiply);
            break;
        }
        m_markers.push_back(marker);
        m_badges.push_back(multiply);
        PlaceMarker(m_markers.size() - 1, k);
    }
}

// Moves marker and badge i to the bar point for count crystals. Both share x and y, but the
// marker's depth follows the bar while the badge's comes from the layer table. Only the
// translation changes, so rotation and scale survive.
void cCrystalReceiver::PlaceMarker(std::size_t i, int count)
{
    const cVector3d at = BarPoint(count);
    cMatrix4x4 m = m_markers[i]->geometry().GetLocalMatrix();
    m.SetTranslation(cVector3d(at.x, at.y, at.z - kMarkerLift));
    m_markers[i]->geometry().SetLocalMatrix(m);
    cMatrix4x4 b = m_badges[i]->geometry().GetLocalMatrix();
    b.SetTranslation(cVector3d(at.x, at.y, Singletone<cLayerHeight>::instance()->m_crystalReceiver));
    m_badges[i]->geometry().SetLocalMatrix(b);
    // Their motions play about where they stand.
    m_markers[i]->motion().ResetOriginalMatrix(false);
    m_badges[i]->motion().ResetOriginalMatrix(false);
}

void cCrystalReceiver::Reset()
{
    // The shelf animations hold pointers to the crystals as targets, so they go before the
    // crystals are deleted.
    m_animations.Clear();
    m_processed = 0;
    for (cGameObject* crystal : m_arrived)
        if (crystal != nullptr)
            crystal->DeleteLater();
    for (cGameObject* crystal : m_shelf)
        if (crystal != nullptr)
            crystal->DeleteLater();
    m_arrived.clear();
    m_shelf.clear();
    for (std::size_t i = 0; i < m_markers.size(); ++i) {
        m_markers[i]->SetVisible(false);
        m_badges[i]->SetVisible(false);
    }
    const int L = BonusLevel();
    if (!IsPuzzle()) {
        const int top = GetMaxCrystalMultiplier();
        // Shows only the multipliers still to be earned, and places them again because the bonus
        // level and the bar's capacity affect their positions. With L = 1 and top = 4, i runs over
        // 1 and 2: the x3 marker stands at Need(2) and the x4 marker at Need(3).
        for (int i = L; i + 1 < top && i >= 0 && static_cast<std::size_t>(i) < m_markers.size(); ++i) {
            PlaceMarker(static_cast<std::size_t>(i), Need(i + 2 - L));
            m_markers[static_cast<std::size_t>(i)]->SetVisible(true);
            m_badges[static_cast<std::size_t>(i)]->SetVisible(true);
        }
    }
    // The bonus level is a head start: with L = 1 play begins at x2.
    m_multiplier = L + 1;
}

// ---------------------------------------------------------------------------
// Rules

int cCrystalReceiver::BonusLevel() const
{
    return m_board != nullptr ? m_board->GetSpecialBonusPanel().GetBonusLevel(SpecialBonusType::SCORE_MULTIPLIER) : 0;
}

// Crystals needed for multiplier k before the bonus level is added. Callers subtract the bonus
// level first and treat 0 as no such step.
int cCrystalReceiver::Need(int k) { return Singletone<XmlParametersCache>::instance()->GetCrystalCountByMultiplier(k); }

bool cCrystalReceiver::IsPuzzle() const
{
    return Profile::m_active != nullptr && Profile::m_active->GetLevel().m_mode == Match3Level::MODE_PUZZLE;
}

// The base limit comes from the profile's "level_time" bonus, 0 when there is no profile, and the
// board's bonus level is added on top. A bonus of 2 reads "level_time/mult_l2". A value outside 0
// to 4 gives 0.
int cCrystalReceiver::GetMaxCrystalMultiplier() const
{
    const int b = Profile::m_active != nullptr ? Profile::m_active->bonusLevel("level_time") : 0;
    if (b < 0 || b > 4)
        return 0;
    return Singletone<XmlParameters>::instance()->GetInt("level_time/mult_l" + std::to_string(b)) + BonusLevel();
}

// Climbs one step at a time from L + 1 while count covers the next step's need. With L = 0,
// Need(2) = 5 and Need(3) = 10, a count of 7 passes the first test and fails the second, giving 2.
int cCrystalReceiver::GetCrystalMultiplier(int count) const
{
    const int L = BonusLevel();
    const int top = GetMaxCrystalMultiplier();
    int m = L + 1;
    for (;;) {
        const int k = Need(m - L + 1);
        if (k == 0 || count < k)
            break;
        ++m;
        if (!(m < top))
            break;
    }
    return m;
}

// In state 1 the new multiplier is known but the bar's animation has not reached its marker yet,
// so the previous one is reported: 2 while m_multiplier is already 3.
int cCrystalReceiver::GetCurrentMultiplier() const { return m_multiplierState == 1 ? m_multiplier - 1 : m_multiplier; }

int cCrystalReceiver::GetTotalCrystals() const
{
    if (Profile::m_active == nullptr)
        return 0;
    const Match3Level& level = Profile::m_active->GetLevel();
    // A timed level has no target of its own; its total is the count that earns the highest
    // multiplier.
    if (level.m_mode == Match3Level::MODE_TIMED)
        return Need(GetMaxCrystalMultiplier() - BonusLevel());
    return level.m_crystalsTarget;
}

bool cCrystalReceiver::IsFinished() const
{
    // m_processed covers crystals that have left the queue, shelved or discarded, as well as those
    // without a picture. Adding the queue counts the one that stays waiting at the bar's start, so
    // it need not be shelved for the level to finish.
    return static_cast<int>(m_arrived.size()) + m_processed >= GetTotalCrystals() && !IsAnimationPlaying();
}

int cCrystalReceiver::Cap() const { return std::min(GetTotalCrystals(), m_visibleCap); }

// Maps a crystal count to a position along the bar, where 1 is the end. The half places the point
// midway between two crystals: with a cap of 10, count 10 gives 9.5 / 9.5 = 1 and count 1 gives
// 0.5 / 9.5, about 0.05. StartSlideAnim uses the same divisor, so crystals and markers stay in
// step.
float cCrystalReceiver::Fraction(int count) const
{
    return (static_cast<float>(count) - 0.5f) / (static_cast<float>(Cap()) - 0.5f);
}

cVector3d cCrystalReceiver::BarPoint(int count) const { return m_barStart + (m_barEnd - m_barStart) * Fraction(count); }

void cCrystalReceiver::Play(const res_ptr<cSoundResource>& sound)
{
    if (!sound.empty())
        Singletone<cSoundManager>::instance()->PlaySound(sound, false, 0.f, 1.f);
}

// ---------------------------------------------------------------------------
// Crystals coming in

cGameObject* cCrystalReceiver::CreateCrystal(eChipColor colour)
{
    res_ptr<cSceneResource> chips("chips");
    const sObjectTemplate* t = CrystalTemplate(chips, colour);
    if (t == nullptr || m_board == nullptr)
        return nullptr;
    cGameGeometry* crystal = new cGameGeometry("crystal", m_board);
    crystal->Load(t);
    return crystal;
}

// Sends a crystal and its trail along a curve to the bar's start. Without a template the crystal
// stays null but the flight still runs, and its arrival is counted by AddCrystal.
void cCrystalReceiver::AnimateCrystal(eChipColor colour, const cMatrix4x4& from)
{
    if (m_board == nullptr)
        return;
    cGameObject* crystal = nullptr;
    {
        res_ptr<cSceneResource> chips("chips");
        if (const sObjectTemplate* t = CrystalTemplate(chips, colour)) {
            cGameGeometry* geometry = new cGameGeometry("crystal", m_board->GetEffectRoot());
            geometry->Load(t);
            crystal = geometry;
        }
    }
    cGameMagicEmitter* trail = new cGameMagicEmitter("emitter", m_board);
    trail->SetResource("cometpoint");
    if (const sChipDesc* desc = Singletone<cChipDesc>::instance()->Find(colour))
        trail->render().ReplaceTexture(desc->m_crystalPointTexture, 0);
    trail->animation().Play("emitter");
    trail->geometry().SetLocalMatrix(from);

    cMatrix4x4 start = from;
    // Start and end share one depth, so the whole curve stays in a plane of constant z.
    start.m[14] = kFlightDepth;
    const cVector3d end(m_barStart.x, m_barStart.y, kFlightDepth);
    const cVector3d s = start.GetTranslation();
    const cVector3d d = end - s;
    const float D = d.Length();
    // A start almost on top of the end would divide by a length near zero, so the tiny vector is
    // used unscaled.
    const cVector3d u = D > 0.00001f ? d * (1.f / D) : d;
    const float side = (math_lib::rand() & 1) == 0 ? 1.f : -1.f;
    // The perpendicular of the flight direction, a tenth of the distance long, on a random side.
    // Flying from (0, 0) to (100, 0) with side = 1 gives (0, -10), so the control points are (33,
    // -10) and (66, -10).
    const cVector3d offset = cVector3d(u.y, -u.x, 0.f) * (0.1f * D * side);

    sSplineAnimatorCalcRandomRot path;
    path.from = start;
    path.to = Translation(end);
    path.speed = Singletone<XmlParameters>::instance()->GetFloat("match3/crystalFlySpeed") * world_scale::g_MetersToPixels;
    path.control1 = s + d * 0.33f + offset;
    path.control2 = s + d * 0.66f + offset;

    sFlyObjectDesc flight;
    flight.object = crystal;
    flight.trail = trail;
    flight.onArrival = MakeCallback(this, &cCrystalReceiver::OnAnimationEnd);
    flight.faceFlight = true;
    m_board->GetFlyAnimator().Animate(flight, path);
    Play(m_gemOut);
}

void cCrystalReceiver::OnAnimationEnd(sFlyObjectDesc& flight)
{
    AddCrystal(flight.object);
    // The receiver's queue holds the crystal from here on, so the flight gives up its pointer.
    flight.object = nullptr;
}

void cCrystalReceiver::AddCrystal(cGameObject* crystal)
{
    if (crystal == nullptr) {
        // Nothing to show: the crystal still counts.
        ++m_processed;
        return;
    }
    // Each crystal already held brings the new one 0.01 nearer, so crystals at the same spot do
    // not share a depth. With seven held, the lift is 0.07.
    const float lift = 0.01f * static_cast<float>(m_arrived.size() + m_shelf.size());
    crystal->geometry().SetLocalMatrix(Translation(cVector3d(m_barStart.x, m_barStart.y, m_barStart.z - lift)));
    m_arrived.push_back(crystal);
    Play(m_gemBar);
}

void cCrystalReceiver::AddCrystal(eChipColor colour)
{
    // Only shelved crystals count against the cap here; those waiting in m_arrived do not.
    if (static_cast<int>(m_shelf.size()) >= Cap())
        return;
    AddCrystal(CreateCrystal(colour));
}

// Restores a set of collected crystals without flights or sounds. It appends to the lists without
// clearing them, so it expects an empty receiver.
void cCrystalReceiver::LoadCrystals(const std::vector<eChipColor>& colours)
{
    const cVector3d span = m_barEnd - m_barStart;
    for (std::size_t k = 0; k < colours.size(); ++k) {
        cGameObject* crystal = CreateCrystal(colours[k]);
        if (crystal == nullptr)
            continue;
        const int cap = Cap();
        const float q = static_cast<float>(static_cast<int>(m_shelf.size()) < cap ? cap : static_cast<int>(m_shelf.size()));
        const float f = q > 0.f ? static_cast<float>(k) / q : 0.f;
        crystal->geometry().SetLocalMatrix(Translation(
            cVector3d(m_barStart.x + f * span.x, m_barStart.y + f * span.y, m_barStart.z - 0.01f * static_cast<float>(k))));
        m_shelf.push_back(crystal);
    }
    if (!m_shelf.empty()) {
        m_arrived.push_back(m_shelf.back());
        m_shelf.pop_back();
    }
    // Crystals without a picture count as collected as well.
    m_processed = static_cast<int>(colours.size() - m_arrived.size());
}

// ---------------------------------------------------------------------------
// Per frame

void cCrystalReceiver::Update(float dt)
{
    m_animations.Update(dt);
    if (!IsPuzzle()) {
        const int L = BonusLevel();
        // The extra one is the crystal waiting at the bar's start, which is not on the shelf yet.
        const int m = GetCrystalMultiplier(static_cast<int>(m_shelf.size()) + 1);
        if (m != m_multiplier) {
            if (m_multiplierBar != nullptr)
                PlayBoth(m_multiplierBar, "progress_multiply");
            m_multiplier = m;
            m_multiplierState = 1;
        }
        // The point on the bar where multiplier m is earned, used below as a progress value of the
        // bar's animation.
        const float f = Fraction(Need(m - L));
        const float p = m_multiplierBar != nullptr ? std::max(m_multiplierBar->motion().progress("progress_multiply"),
                                                              m_multiplierBar->animation().progress("progress_multiply"))
                                                   : 0.f;
        // The animation has reached the marker: it is pinned there, stopped and replaced by the
        // hiding one. State 2 then keeps the badge, shake, sound and trophy check from repeating
        // on later frames.
        if (p >= f && m_multiplierState == 1) {
            if (m_multiplierBar != nullptr) {
                m_multiplierBar->motion().SetProgress("progress_multiply", f);
                m_multiplierBar->animation().SetProgress("progress_multiply", f);
                StopBoth(m_multiplierBar, "progress_multiply");
                PlayBoth(m_multiplierBar, "hide_progress_multiply");
            }
            // Badges start at x2, so multiplier m uses index m - 2; x1 has none.
            if (m - 2 >= 0 && static_cast<std::size_t>(m - 2) < m_badges.size()) {
                PlayBoth(m_badges[static_cast<std::size_t>(m - 2)], "show_multiplier");
                if (m_board != nullptr)
                    m_board->AddShake(10);
                Play(m_multiplierSound);
                CheckWinTrophyGreater("multiplier_per_level", m);
            }
            m_multiplierState = 2;
        }
    }

    // At most one waiting crystal, between shelf moves; the newest waits at
    // the bar's start.
    if (IsAnimationPlaying() || m_arrived.size() < 2)
        return;
    cGameObject* c = m_arrived.front();
    m_arrived.pop_front();
    ++m_processed;
    const int total = GetTotalCrystals();
    const int cap = Cap();
    // Thins out the crystals when the total exceeds the cap, so that the shelf fills at the same
    // pace as the collection. With a total of 20 and a cap of 10, the first is kept (0 against 0),
    // the second dropped (0.05 < 0.1) and the third kept (0.1 against 0.1). The tests for zero
    // come first to guard the divisions.
    if (total <= 0 || cap <= 0 ||
        static_cast<float>(m_processed - 1) / static_cast<float>(total) <
            static_cast<float>(m_shelf.size()) / static_cast<float>(cap)) {
        c->DeleteLater();
        return;
    }
    m_shelf.push_back(c);
    // Below the cap the row just moves along; at the cap another step would push it past the end,
    // so it is spread over the bar instead.
    if (static_cast<int>(m_shelf.size()) < cap)
        StartSlideAnim();
    else
        StartCompressAnim();
}

// Moves the entire shelf, newest crystal included, one step towards the end, which frees the start
// for the next. Update calls this only with a shelf smaller than the cap, so the cap is at least 2
// and q at least 1.5. The step has no z part, so the crystals keep their depth order.
void cCrystalReceiver::StartSlideAnim()
{
    const float T = IsPuzzle() ? 0.2f : 0.5f;
    const float q = static_cast<float>(Cap()) - 0.5f;
    const cVector3d step((m_barEnd.x - m_barStart.x) / q, (m_barEnd.y - m_barStart.y) / q, 0.f);
    for (cGameObject* crystal : m_shelf) {
        const cMatrix4x4 at = crystal->geometry().GetLocalMatrix();
        cMatrix4x4 to = at;
        to.SetTranslation(at.GetTranslation() + step);
        cSimpleAnimator& a = m_animations.Start(crystal);
        a.m_keys.push_back(sSimpleAnimatorKey(0.f, at));
        a.m_keys.push_back(sSimpleAnimatorKey(T, to));
    }
}

// Spreads the shelf evenly, with the oldest crystal at the bar's end. With ten crystals the
// fractions run 1.0, 0.9 and so on down to 0.1, so the start stays free for the waiting one. Each
// crystal keeps its own z.
void cCrystalReceiver::StartCompressAnim()
{
    const float n = static_cast<float>(m_shelf.size());
    const cVector3d span = m_barEnd - m_barStart;
    for (std::size_t i = 0; i < m_shelf.size(); ++i) {
        cGameObject* crystal = m_shelf[i];
        const cMatrix4x4 at = crystal->geometry().GetLocalMatrix();
        const float f = 1.f - static_cast<float>(i) / n;
        cMatrix4x4 to = at;
        const cVector3d t = at.GetTranslation();
        to.SetTranslation(cVector3d(m_barStart.x + f * span.x, m_barStart.y + f * span.y, t.z));
        cSimpleAnimator& a = m_animations.Start(crystal);
        a.m_keys.push_back(sSimpleAnimatorKey(0.f, at));
        a.m_keys.push_back(sSimpleAnimatorKey(0.5f, to));
    }
}
