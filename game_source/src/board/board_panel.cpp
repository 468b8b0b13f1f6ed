// The level form's panel and its small services: the texts and the clock,
// the board's text effects, the answers to the score frenzy, the shake of
// the frame, the chips' glint and the report of a puzzle round.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "board.h"
#include "board_level_parts.h"
#include "chip.h"
#include "chip_model.h"
#include "game_effect.h"
#include "game_core_hooks.h"
#include "game_stat.h"
#include "layer_height.h"
#include "object_text.h"
#include "platform_manager.h"
#include "profile.h"
#include "reporting_api.h"
#include "scene_resource.h"
#include "text_manager.h"
#include "xml_parameters.h"

namespace {

bool IsText(const cGameObject* object) { return object != nullptr && object->GetType() == std::string("text"); }

// Writes the text only when it changes (a text object only).
void ShowText(cGameObject* object, const std::wstring& text)
{
    if (IsText(object) && GetObjectText(object) != text)
        SetObjectText(object, text);
}

std::wstring Text(const std::string& id) { return Singletone<cTextManager>::instance()->get_text(id); }

// Widens byte by byte, which suits plain ASCII such as the clock's digits; a multi-byte character
// would come out as several.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

// ---------------------------------------------------------------------------
// Texts and clock

void cBoard::UpdateTexts(float dt)
{
    Profile* profile = Profile::m_active;
    if (profile == nullptr)
        return;
    Match3Level& level = profile->GetLevel();
    // The running crystal count is shown only where the level sets no crystal target; otherwise
    // the text is blanked.
    ShowText(m_crystal, level.m_crystalsTarget != 0 ? std::wstring()
                                                    : std::to_wstring(m_crystalReceiver.GetCollectedCrystals()));
    // Whole seconds; a clock out of the int range (or no number) is held
    // within it before the cast.
    const float elapsed = level.m_elapsedTime;
    int seconds = std::isfinite(elapsed) ? static_cast<int>(std::min(std::max(elapsed, 0.f), 1e9f)) : 0;
    // A timed level counts down from 60: 12.7 elapsed is cut to 12 and gives 48. Past the minute
    // it stays at 0.
    if (level.m_mode == Match3Level::MODE_TIMED)
        seconds = std::max(0, std::min(60, 60 - seconds));
    char clock[32];
    // The precision pads the seconds to two digits, so 125 reads 2:05.
    std::snprintf(clock, sizeof clock, "%d:%.2d", seconds / 60, seconds % 60);
    ShowText(m_time, Wide(clock));

    // Puzzle rounds show moves made against PuzzleRoundCount() in place of a score, and return
    // before the score animator is stepped.
    if (level.m_mode == Match3Level::MODE_PUZZLE) {
        if (m_state == BS_PLAYING || m_state == BS_PUZZLE_INTRO)
            ShowText(m_scoresFull, Text("min_moves") + L" " + std::to_wstring(level.m_movesMade) + L" " + Text("of") +
                                       L" " + std::to_wstring(PuzzleRoundCount()));
        else
            ShowText(m_scoresFull, std::wstring());
        ShowText(m_scoresLeft, std::wstring());
        ShowText(m_scoresRight, std::wstring());
        return;
    }
    // The animator is given only the gap between its target and the level's score: with a target
    // of 300 and a score of 450 it gets 150. Code that raises the score therefore need not touch
    // the animator.
    const int shown = static_cast<int>(m_scoreAnimator.m_target);
    if (shown != level.m_score)
        m_scoreAnimator.AddValue(level.m_score - shown);
    m_scoreAnimator.Update(dt);
    ShowText(m_scoresFull, std::wstring());
    ShowText(m_scoresLeft, Text("count"));
}

// Takes an effect from the board's pool, places it at the field's centre on the text layer and
// starts the motion on the parent. Returns null, with nothing started, when the parent, the scene
// or the pooled effect is missing.
cGameEffectAnimation* cBoard::StartTextEffect(const std::string& scene, cGameObject* parent,
                                              const std::string& motionName, const std::wstring& text)
{
    if (parent == nullptr)
        return nullptr;
    res_ptr<cSceneResource> resource(scene);
    if (resource.empty())
        return nullptr;
    cGameEffectAnimation* effect = m_objectsManager.GetKeyObjectManager<cKeyObjectManager<cGameEffectAnimationKey>>()
                                       .Create(cGameEffectAnimationKey(this, resource, true));
    if (effect == nullptr)
        return nullptr;
    const cVector3d centre = m_gameField.GetCenterOfTheField();
    effect->geometry().SetLocalMatrix(cMatrix4x4(
        cVector3d(centre.x, centre.y, Singletone<cLayerHeight>::instance()->m_levelTexts), cVector3d(1.f, 1.f, 0.01f)));
    // The text is set before the start; an empty one leaves the scene's own text as it is.
    if (!text.empty())
        ShowText(effect->children().FindChild("text"), text);
    effect->Start(parent, motionName);
    return effect;
}

// ---------------------------------------------------------------------------
// The score frenzy

void cBoard::OnSandChangeState(const std::string& state)
{
    Profile* profile = Profile::m_active;
    const bool on = state == "score_frenzy_is_on";
    const bool twice = state == "double_score_frenzy";
    if (state == "score_frenzy_is_off") {
        board_parts::StopSound("score_frenzy_loop");
        return;
    }
    if (!on && !twice)
        return;
    // From rest the first call shakes with size 1, and the next two find the shake playing and
    // raise it to 2 and then 3, the cap in AddShake.
    for (int i = 0; i < 3; ++i)
        AddShake(10);
    res_ptr<cSceneResource> scene(on ? "score_frenzy_text_effect" : "double_score_frenzy_text_effect");
    cGameEffectAnimation* effect = nullptr;
    if (!scene.empty())
        effect = m_objectsManager.GetKeyObjectManager<cKeyObjectManager<cGameEffectAnimationKey>>().Create(
            cGameEffectAnimationKey(this, scene, true));
    if (effect != nullptr) {
        const sCell* cell = m_gameField.GetCell(4, 5);
        const cVector3d at = cell != nullptr ? cell->m_center : m_gameField.GetCenterOfTheField();
        effect->geometry().SetLocalMatrix(cMatrix4x4(
            cVector3d(at.x, at.y, Singletone<cLayerHeight>::instance()->m_levelTexts), cVector3d(1.f, 1.f, 0.01f)));
        // Update and TestLevelEnd ask the field about effects by this same number, 10, before they
        // let a level end.
        effect->m_tag = 10;
    }
    if (on) {
        if (effect != nullptr) {
            effect->Start(this, "effect");
            effect->m_tag = 10;
        }
        if (profile != nullptr)
            profile->GetStat().AddScoreFrenzyCount();
        board_parts::PlaySoundOnce("scorefrenzy");
        board_parts::PlaySoundLooped("score_frenzy_loop", 1.f);
        return;
    }
    char key[64];
    // The bonus level ends the key, so level 2 reads double_score_frenzy_score/l2; without a
    // profile level 0 is read.
    std::snprintf(key, sizeof key, "double_score_frenzy_score/l%i",
                  profile != nullptr ? profile->bonusLevel("score_frenzy") : 0);
    const int bonus = Singletone<XmlParameters>::instance()->GetInt(key);
    if (effect != nullptr) {
        ShowText(effect->children().FindChild("text"),
                 Text("double_score_frenzeffect") + L"\n+ " + Wide(TextNumberAnimator::FormatNumber(bonus)));
        effect->Start(this, "effect");
        effect->m_tag = 10;
    }
    // Added straight to the level's score; UpdateTexts finds the difference later and animates it.
    if (profile != nullptr)
        profile->GetLevel().m_score += bonus;
    // Testing for equality asks for the trophy at the count of two and not again at three.
    if (++m_doubleFrenzyCount == 2)
        WinTrophy("double_score_frenzy", 1);
    board_parts::PlaySoundOnce("double_score_frenzy");
}

// ---------------------------------------------------------------------------
// Shake, glint, report

void cBoard::AddShake(int strength)
{
    if (Singletone<PlatformManager>::instance()->GetTargetPlatform() == 6 || m_frameParent == nullptr)
        return;
    if (!m_simpleAnimator.m_playing)
        m_shakeSteps = 0;
    else if (m_shakeSteps < strength)
        ++m_shakeSteps;
    const float a = std::min(3.f, 1.f + static_cast<float>(m_shakeSteps));
    m_simpleAnimator.Clear();
    m_simpleAnimator.m_matrixMode = cSimpleAnimator::MATRIX_SET;
    m_simpleAnimator.m_target = m_frameParent;
    // The first key is the frame's present matrix, so a shake that interrupts another goes on from
    // where the frame stands.
    m_simpleAnimator.m_keys.push_back(sSimpleAnimatorKey(0.f, m_frameParent->geometry().GetLocalMatrix()));
    for (int k = 1; k <= 14; ++k) {
        const float t = 0.04f * static_cast<float>(k);
        // Separate locals fix the order of the random draws, size then sign for x and then for y.
        // Written as arguments of one call, their order would be left open by C++.
        const float u1 = math_lib::frand();
        const float sx = (math_lib::rand() & 1) != 0 ? 1.f : -1.f;
        const float u2 = math_lib::frand();
        const float sy = (math_lib::rand() & 1) != 0 ? 1.f : -1.f;
        // The offsets shrink in a straight line: about 0.93 of full size at the first key (0.04)
        // and about 0.07 at the last (0.56).
        const float fade = 1.f - t / 0.6f;
        m_simpleAnimator.m_keys.push_back(sSimpleAnimatorKey(
            t, cMatrix4x4(cVector3d(sx * (a + 0.5f * a * u1) * fade, sy * (a + 0.5f * a * u2) * fade, 0.f))));
    }
    // The shake ends on the identity matrix, not on the matrix it began with.
    m_simpleAnimator.m_keys.push_back(sSimpleAnimatorKey(0.6f, cMatrix4x4::Identity));
    m_simpleAnimator.m_playing = true;
    m_simpleAnimator.Update(0.f);
}

// Starts a glint on a random share of the chips, delayed by distance so that it spreads over the
// field as a wave, either from cell 0,0 or from the middle.
void cBoard::StartIdleEffect(int fromCentre)
{
    res_ptr<cSceneResource> scene("chips_idle");
    if (scene.empty())
        return;
    auto& pool = m_objectsManager.GetKeyObjectManager<cKeyObjectManager<cGameEffectAnimationKey>>();
    const cGameEffectAnimationKey key(this, scene, "chips_idle/chip_idle_parent", true);
    std::vector<sCell>& cells = m_gameField.GetCells();
    // The step is 1 or 2, so the first cell is always looked at and no two neighbours in the list
    // are both passed over.
    for (std::size_t i = 0; i < cells.size(); i += 1 + (static_cast<unsigned>(math_lib::rand()) & 1u)) {
        const sCell& cell = cells[i];
        // The glint is started on the chip's model, so a cell without a chip or a model is
        // skipped.
        if (cell.m_chip == nullptr || cell.m_chip->GetModel() == nullptr)
            continue;
        cGameEffectAnimation* glint = pool.Create(key);
        if (glint == nullptr)
            continue;
        const float x = static_cast<float>(cell.m_column) - (fromCentre != 0 ? 3.5f : 0.f);
        const float y = static_cast<float>(cell.m_row) - (fromCentre != 0 ? 3.5f : 0.f);
        glint->geometry().SetLocalMatrix(cMatrix4x4::Identity);
        // This comes to 0.1 per cell of distance: column 3, row 4 lies 5 away from the corner and
        // waits 0.5.
        glint->m_delay = std::sqrt(x * x + y * y) / 7.f * 0.7f;
        glint->Start(cell.m_chip->GetModel(), "chips_idle");
    }
}

void cBoard::ReportMinigame(int result)
{
    const int level = Profile::m_active != nullptr ? Profile::m_active->GetLevel().m_levelNumber : 0;
    ReportingEvent event("Minigames block " + std::to_string(level) + " stats");
    static const char* const kResults[3] = {"Minigame block skipped", "Minigame completed", "Minigame failed"};
    // TestLevelEnd passes 1 for a won round and 2 for a failed one. A number outside the table
    // leaves the value off the event.
    if (result >= 0 && result < 3)
        event.SetValue("Minigame results", kResults[result]);
}
