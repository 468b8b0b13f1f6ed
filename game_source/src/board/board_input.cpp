// The level form's input: only in play, and not while a tutorial holds the
// screen; the pointer's light, the developer's touch cheats, the captions of
// the puzzle buttons, then the chips, the field, the panel and the buttons.
#include <algorithm>
#include <climits>

#include "board.h"
#include "board_level_parts.h"
#include "bonus.h"
#include "bonus_factory.h"
#include "chip.h"
#include "input.h"
#include "layer_height.h"
#include "light_manager.h"
#include "platform_manager.h"
#include "profile.h"
#include "profile_manager.h"
#include "scene_host.h"

namespace {

// The touch in screen units, origin at the screen's centre, y up.
cVector3d PointerPoint()
{
    iSceneHost* host = cGameObject::GetSceneHost();
    return host != nullptr ? host->GetCursorRay().origin : cVector3d();
}

bool IsEditorMode(const Profile* profile)
{
    return profile != nullptr && !profile->GetEditorLevelPath().empty() && !profile->IsEditorPlay();
}

}  // namespace

bool cBoard::DoProcessInput()
{
    cLifeGuard life(this);
    Profile* profile = Profile::m_active;
    // The buttons below the board take nothing either (the answer is what
    // the children are handed).
    if (m_state != BS_PLAYING)
        return true;
    if (!IsEditorMode(profile) && m_helpManager != nullptr && m_helpManager->IsHelpHold())
        return true;

    if (profile != nullptr && profile->GetEditorLevelPath().empty() &&
        Singletone<cProfileManager>::instance()->IsCheats() &&
        Singletone<cInput>::instance()->IsPressed(DEVICE_POINTER, 0))
        TouchCheats();

    if (m_light != nullptr) {
        const cVector3d at = PointerPoint();
        m_light->m_position = cVector3d(at.x, at.y, Singletone<cLayerHeight>::instance()->m_input);
        m_light->SetRadius(1.6f * world_scale::g_MetersToPixels);
        m_light->m_diffuse = sColor{0.64f, 0.8f, 0.8f, 1.f};
        m_light->m_specular = sColor{0.64f, 0.8f, 0.8f, 1.f};
    }
    if (profile != nullptr && profile->GetLevel().m_mode == Match3Level::MODE_PUZZLE)
        ShowPuzzleCaptions();

    // A tap on the special-bonus panel is the panel's before the field sees it.
    if (IsRunning())
        m_specialBonusPanel.DoProcessInput();
    for (sCell& cell : m_gameField.GetCells())
        if (cell.m_chip != nullptr) {
            cell.m_chip->DoProcessInput();
            if (!life)
                return true;
        }
    if (IsRunning()) {
        m_gameField.DoProcessInput();
        if (!life)
            return true;
    }
    return cGameForm::DoProcessInput();
}

void cBoard::TouchCheats()
{
    Profile* profile = Profile::m_active;
    Match3Level& level = profile->GetLevel();
    if (board_parts::IsTouched(m_clockPatch)) {
        level.m_elapsedTime = kTimedLevelLength - 2.f;
        return;
    }
    if (board_parts::IsTouched(m_scoresFull)) {
        // Twice the score, at least 100 (and at most what the score holds).
        const long long twice = 2LL * level.m_score;
        level.m_score = twice > 100 ? static_cast<int>(std::min<long long>(twice, INT_MAX)) : 100;
        return;
    }
    // The two boxes in the screen's top left corner, each a tenth of the
    // screen across and down.
    const PlatformManager::sRectI& screen = Singletone<PlatformManager>::instance()->GetVideoSize();
    const float w = static_cast<float>(screen.width);
    const float h = static_cast<float>(screen.height);
    const cVector3d at = PointerPoint();
    const float fromLeft = (at.x + 0.5f * w) / w;
    const float fromTop = (0.5f * h - at.y) / h;
    if (fromTop < 0.f || fromTop > 0.1f || fromLeft < 0.f || fromLeft > 0.2f)
        return;
    sCell* cell = m_gameField.GetSelectedCell();
    if (cell == nullptr || cell->m_chip == nullptr)
        return;
    cChip* chip = cell->m_chip;
    if (fromLeft <= 0.1f) {
        // The next bonus kind of the factory's list (the first after none,
        // none after the last).
        const std::vector<std::string>& kinds = Singletone<cBonusFactory>::instance()->GetOfferedNames();
        std::string next;
        if (chip->GetBonus() == nullptr) {
            if (!kinds.empty())
                next = kinds.front();
        } else {
            auto it = std::find(kinds.begin(), kinds.end(), chip->GetBonus()->GetName());
            if (it != kinds.end() && it + 1 != kinds.end())
                next = *(it + 1);
        }
        chip->RemoveBonus();
        if (!next.empty())
            chip->CreateBonus(next);
        return;
    }
    // The next colour, again while it would complete a line.
    auto& chips = m_objectsManager.GetKeyObjectManager<cKeyObjectManager<cChipKey>>();
    const bool crystal = chip->HasCrystal();
    int colour = chip->GetColor();
    sMatch match;
    for (int tries = 0; tries < 8; ++tries) {
        colour = (colour + 1) % 8;
        cell->Reset();
        cChip* made = chips.Create(cChipKey(this, static_cast<eChipColor>(colour), crystal));
        if (made == nullptr)
            return;
        cell->m_chip = made;
        made->SetCell(cell);
        made->geometry().SetLocalMatrix(cMatrix4x4(cell->m_center));
        made->EnablePhysics(true);
        match = sMatch();
        if (!m_gameField.GetMatcher().CheckMatch(cell->m_column, cell->m_row, &match))
            break;
    }
}

void cBoard::ShowPuzzleCaptions()
{
    static const struct {
        const char* button;
        const char* caption;
        const char* show;
    } kCaptions[] = {{"back", "caption_back", "show_hint_button_back"},
                     {"restart", "caption_restart", "show_hint_button_restart"},
                     {"skip", "caption_skip", "show_hint_button_skip"}};
    static const char kHide[] = "hide_hint_all_buttons";
    for (const auto& c : kCaptions) {
        cGameObject* caption = children().FindChildRec(c.caption);
        if (caption == nullptr)
            continue;
        cGameObjectMotion& motion = caption->motion();
        // How far the caption shows (0 hidden, 1 whole): a motion that takes
        // over starts from there, so that no caption jumps to full strength.
        const float shown = motion.IsSelected(c.show) ? motion.progress(c.show)
                            : motion.IsSelected(kHide) ? 1.f - motion.progress(kHide)
                                                       : 0.f;
        if (board_parts::IsTouched(children().FindChildRec(c.button))) {
            if (!motion.IsSelected(c.show)) {
                motion.Play(c.show);
                motion.SetProgress(c.show, shown);
                caption->animation().Play(c.show);
            }
        } else if (motion.IsSelected(c.show)) {
            // Away from its button a caption hides, once: playing the hide
            // again every frame would hold it at its first pose.
            motion.Play(kHide);
            motion.SetProgress(kHide, 1.f - shown);
            caption->animation().Play(kHide);
        }
    }
}
