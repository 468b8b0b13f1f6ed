/*
 * Gathers counts of chips, bonuses and crystals while a computation is open and turns them into
 * points when the outermost one closes. Score works out the sum, applies the multipliers, adds the
 * points to the active profile's level and, outside puzzle levels, shows a text. The counts,
 * multiplier and text position are cleared by the outermost BeginCompute, so they must be set
 * after it. Streaks, quick-match times and double-match ids last from one computation to the next,
 * until a feat uses them or ResetAll clears them.
 */
#include "scorer.h"

#include <cmath>
#include <string>

#include "board.h"
#include "converter.h"
#include "game_effect.h"
#include "game_field.h"
#include "game_text.h"
#include "layer_height.h"
#include "match3_level.h"
#include "math_lib.h"
#include "object_property.h"
#include "platform_manager.h"
#include "profile.h"
#include "scene_resource.h"
#include "text_manager.h"
#include "text_render.h"
#include "xml_parameters.h"

namespace {

int Param(const std::string& key) { return Singletone<XmlParameters>::instance()->GetInt(key); }

// Without an active profile the level counts as a normal one, so texts are still shown.
bool IsPuzzle()
{
    return Profile::m_active != nullptr && Profile::m_active->GetLevel().m_mode == Match3Level::MODE_PUZZLE;
}

float LevelTime() { return Profile::m_active != nullptr ? Profile::m_active->GetLevel().m_elapsedTime : 0.f; }

void AddScore(int points)
{
    if (Profile::m_active != nullptr)
        Profile::m_active->AddLevelScore(points);
}

// A pooled animation of a whole scene, loaded into itself, or null without
// a board.
cGameEffectAnimation* TakeAnimation(cBoard* board, const std::string& scene)
{
    // The board owns the object manager that hands out the effects, so without one there is
    // nothing to take from.
    if (board == nullptr)
        return nullptr;
    res_ptr<cSceneResource> resource(scene);
    return board->GetObjectsManager()
        .GetKeyObjectManager<cKeyObjectManager<cGameEffectAnimationKey>>()
        .Create(cGameEffectAnimationKey(board, resource, true));
}

void Place(cGameEffectAnimation* effect, float x, float y, float z)
{
    effect->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(x, y, z), cVector3d(1.f, 1.f, 0.01f)));
}

void SetText(cGameObject* root, const char* child, const std::string& text)
{
    if (cGameObject* object = root->children().FindChildRec(child))
        object->properties().SetVariable("text", text);
}

}  // namespace

// The text's size is one more than the number of thresholds reached: 1049 points give size 1, 1050
// give size 2 and 12050 give size 7.
const int Scorer::kSizeThresholds[7] = {1050, 2050, 3050, 5050, 8050, 12050, 2147483647};

Scorer::Scorer()
{
    ResetAll();
    // One place more than is kept, because SetDoubleMatch3 adds the new id before it trims.
    m_doubleMatchIds.reserve(kDoubleMatchIdsKept + 1);
}

void Scorer::ResetAll()
{
    // The depth is left alone, so a computation open during the reset can still be closed by its
    // own EndCompute.
    m_chips = m_bonuses = m_crystals = m_matchCellCount = 0;
    m_bonusStreak = m_crystalStreak = 0;
    m_multiplier = 1;
    m_multiplierShown = 0;
    m_positionSet = false;
    m_quickMatches.Clear();
    m_doubleMatchIds.clear();
}

void Scorer::BeginCompute()
{
    // Nested computations must not clear anything, as their counts belong to the outermost one.
    if (m_depth == 0) {
        m_chips = m_bonuses = m_crystals = m_matchCellCount = 0;
        m_multiplier = 1;
        m_multiplierShown = 0;
        m_positionSet = false;
    }
    ++m_depth;
}

void Scorer::EndCompute(const cVector3d& at)
{
    // Scores before lowering the depth, so a computation opened during scoring would count as
    // nested and not score by itself. Calls must pair with BeginCompute, or the depth would not
    // return to 0 for the next one.
    if (m_depth == 1)
        Score(at);
    --m_depth;
}

void Scorer::SetMultiplier(int multiplier)
{
    m_multiplier = multiplier;
    // Makes Score show the multiplied sum in place of the plain text, even for a factor of 1.
    m_multiplierShown = 1;
}

void Scorer::SetPosition(const cVector3d& position)
{
    m_textPosition = position;
    m_positionSet = true;
}

void Scorer::SetDoubleMatch3(int id)
{
    if (id == 0)
        return;
    m_doubleMatchIds.push_back(id);
    // The 101st id drops the oldest 50 and leaves 51, so trimming is needed only now and then.
    if (m_doubleMatchIds.size() > kDoubleMatchIdsKept)
        m_doubleMatchIds.erase(m_doubleMatchIds.begin(), m_doubleMatchIds.begin() + 50);
}

bool Scorer::TakeDoubleMatch()
{
    if (m_doubleMatchIds.size() < 2)
        return false;
    const int last = m_doubleMatchIds.back();
    // Searches all but the last id, which is the one to be paired. Ids 4, 7, 4 become 7, 4 and
    // give true; the newest stays and can pair again.
    for (std::size_t i = 0; i + 1 < m_doubleMatchIds.size(); ++i)
        if (m_doubleMatchIds[i] == last) {
            m_doubleMatchIds.erase(m_doubleMatchIds.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    return false;
}

const char* Scorer::TakeSpecial(bool doubleMatch)
{
    // The order sets the priority, and only the feat returned is used up. A crystal streak of 3
    // that loses to five quick matches stays, and the next match with a crystal makes it 4, hence
    // the tests with >=.
    if (m_quickMatches.GetCount(2.f) >= 5) {
        m_quickMatches.Clear();
        return "enjoy_five_match3_two_seconds";
    }
    if (m_bonusStreak >= 3) {
        m_bonusStreak = 0;
        return "enjoy_three_bonuses";
    }
    if (m_crystalStreak >= 3) {
        m_crystalStreak = 0;
        return "enjoy_three_match_crystals";
    }
    if (m_matchCellCount == 5)
        return "enjoy_five_chips";
    if (m_matchCellCount == 7)
        return "enjoy_seven_chips";
    if (doubleMatch)
        return "enjoy_double_match3";
    if (m_crystals == 3)
        return "enjoy_three_crystals";
    if (m_crystals == 2)
        return "enjoy_two_crystals";
    return nullptr;
}

void Scorer::Score(const cVector3d& at)
{
    const float frenzy = m_field != nullptr && m_field->IsScoreFrenzy()
                             ? Singletone<XmlParameters>::instance()->GetFloat("match3/score/frenzyMultiplier")
                             : 1.f;
    // The sums and products are worked out wide and kept within the int
    // range: tuning far above the game's own, or a long chain of
    // multipliers, tops out instead of wrapping round.
    double base = 0.;
    if (m_matchCellCount != 0) {
        const int combo = m_field != nullptr ? m_field->m_comboLength : 1;
        // The first two chips earn nothing extra, but a match is worth at least one share. With 50
        // per chip and 100 per bonus, five chips and one bonus at combo 2 give (50 * 3 + 100) * 2
        // = 500.
        base = (Param("match3/score/forMatch3") * static_cast<double>(std::max(1, m_chips - 2)) +
                Param("match3/score/forBonus") * static_cast<double>(m_bonuses)) *
               combo;
        // Only matches move the streaks: one without a bonus or crystal ends that streak, while
        // scoring outside a match leaves both alone.
        m_bonusStreak = m_bonuses != 0 ? m_bonusStreak + 1 : 0;
        m_crystalStreak = m_crystals != 0 ? m_crystalStreak + 1 : 0;
        m_quickMatches.AddTime(LevelTime());
    } else {
        base = Param("match3/score/forBonusKillChip") * static_cast<double>(m_chips) +
               Param("match3/score/forBonus") * static_cast<double>(m_bonuses);
    }
    // Crystals are added after the combo, so its length does not multiply them.
    const int sum =
        math_lib::TruncateToInt32(Param("match3/score/forCrystal") * static_cast<double>(m_crystals) + base);
    // The frenzy's factor in single precision, as the game always had it.
    const float scaled = frenzy * static_cast<float>(sum);
    const int crystalMultiplier = m_field != nullptr ? m_field->GetCrystalMultiplier() : 1;
    // The frenzy result loses its fraction before the other factors apply: 333 at 1.5 is 499.5,
    // cut to 499, and a crystal multiplier of 2 makes 998, not 999.
    double product =
        math_lib::TruncateToInt32(static_cast<double>(scaled)) * static_cast<double>(crystalMultiplier) * m_multiplier;
    if (Profile::m_active != nullptr && Profile::ToBool(Profile::m_active->GetVariable("global.doDoubleScore")))
        product *= 2.;
    const int points = math_lib::TruncateToInt32(product);
    AddScore(points);

    int k = 0;
    while (k < 7 && points >= kSizeThresholds[k])
        ++k;
    k += m_textSizeOffset;
    // The offset shifts the size and the result is held between 1 and 7. 3050 points reach three
    // thresholds for size 4; an offset of -1 makes it 3.
    const int size = k < 0 ? 1 : std::min(k + 1, 7);
    const cVector3d text = m_positionSet ? m_textPosition : at;

    if (!IsPuzzle()) {
        if (m_multiplierShown != 0) {
            ShowMultiplied(points, text.x, text.y);
        } else {
            std::string scene = "score_size" + std::to_string(size) + "_text_effect";
            // Only a match may take a pair. It is taken before the feats are ranked, so a higher
            // feat still uses it up.
            const bool doubleMatch = m_matchCellCount != 0 && TakeDoubleMatch();
            std::wstring line;
            int extra = 0;
            if (const char* special = TakeSpecial(doubleMatch)) {
                line = Singletone<cTextManager>::instance()->get_text(special);
                // A feat whose text is empty earns no extra points and keeps the sized scene.
                if (!line.empty()) {
                    line += L"\n+";
                    extra = Param(std::string("enjoy/") + special);
                    scene = "little_bonus_text_effect";
                }
            }
            // The main points have already been added, so only the extra goes in here, untouched
            // by the multipliers. The text shows both as one number.
            AddScore(extra);
            line += converter::to_wide(std::to_string(math_lib::TruncateToInt32(static_cast<double>(points) + extra)));
            ShowText(scene, line, text.x, text.y);
        }
    }
    // Cleared even when no sized text was shown, so an offset affects one scoring at most.
    m_textSizeOffset = 0;
}

void Scorer::ShowMultiplied(int points, float x, float y)
{
    cGameEffectAnimation* effect = TakeAnimation(m_field != nullptr ? m_field->GetBoard() : nullptr,
                                                 "score_multiplier_text_effect");
    // No board means no effect, so past this check the field is known to be set.
    if (effect == nullptr)
        return;
    Place(effect, x, y, Singletone<cLayerHeight>::instance()->m_scoreText);
    // Avoids dividing by zero. 1200 points at multiplier 3 read "400", "3" and "=1200".
    const int multiplier = m_multiplier != 0 ? m_multiplier : 1;
    SetText(effect, "text1", std::to_string(points / multiplier));
    SetText(effect, "text3", std::to_string(m_multiplier));
    SetText(effect, "text4", "=" + std::to_string(points));
    effect->Start(m_field->GetBoard(), "effect");
}

// The text is kept on the screen: each text child that would stick out past
// 5 units inside an edge moves the whole text so that it lies 20 units
// inside.
void Scorer::ShowText(const std::string& scene, const std::wstring& text, float x, float y)
{
    cGameEffectAnimation* effect = TakeAnimation(m_field != nullptr ? m_field->GetBoard() : nullptr, scene);
    if (effect == nullptr)
        return;
    SetVariableRec(effect, "text_id", std::string());
    SetVariableRec(effect, "text", text);
    const float h = static_cast<float>(Singletone<PlatformManager>::instance()->GetVideoSize().height / 2);
    float placed = x;
    for (cGameObject* child : effect->children().GetChildren()) {
        if (child->GetType() != cGameText::sm_typeKey)
            continue;
        cTextRender* render = dynamic_cast<cTextRender*>(child->GetRender());
        if (render == nullptr)
            continue;
        // The layout must be brought up to date first, since the box is measured for the text set
        // above.
        render->UpdateLayout();
        const cBoundingBox& box = render->bboxParsedText();
        // Half the width, as the text is taken to be centred on x.
        const float w = box.IsEmpty() ? 0.f : (box.max.x - box.min.x) * 0.5f;
        if (x - w < -h + 5.f)
            placed += -h - (x - w) + 20.f;
        // With h 384, x 350 and w 60 the right edge is at 410, so the text moves left by 46 to 304
        // and ends at 364.
        if (x + w > h - 5.f)
            placed -= x + w - h + 20.f;
        // The next child is measured from the moved place, so shifts add up without being applied
        // twice.
        x = placed;
    }
    Place(effect, placed, y, Singletone<cLayerHeight>::instance()->m_comboText);
    effect->Start(m_field->GetBoard(), "effect");
}
