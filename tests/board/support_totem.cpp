/*
 * Sets the totems' levels through the stars of their buildings and waits for what the totems do.
 * SetUp makes the city hook answer one building per colour, and the setters turn levels into stars
 * in the profile before they run the totem board. FillField then supplies chips to strike, Settle
 * waits for the totems and RunEffects for the effects they start.
 */
#include "support_totem.h"

#include "chip_desc.h"
#include "game_core_hooks.h"
#include "xml_parameters.h"

namespace {

void SevenShrines(std::vector<sCityBuildingInfo>& out)
{
    out.clear();
    for (int colour = CHIP_RED; colour < CHIP_COLOR_COUNT; ++colour) {
        // The "_totem" name must match the one SetTotemLevels stores stars under: "red" gives
        // "red_shrine" and "red_totem".
        const std::string name = Singletone<cChipDesc>::instance()->GetName(colour);
        out.push_back(sCityBuildingInfo{name + "_shrine", name + "_totem"});
    }
}

// The stars a building needs for a totem level (0 to 4).
int StarsOfLevel(int level)
{
    // Each entry is the fewest stars that reach the level: 2 and 3 stars both mean level 2, so
    // level 3 starts at 4. A level outside 0 to 4, even a negative one, gets 6 stars.
    static const int kStars[] = {0, 1, 2, 4, 6};
    return level >= 0 && level <= 4 ? kStars[level] : 6;
}

}  // namespace

void TotemTest::SetUp()
{
    BoardTest::SetUp();
    if (HasFatalFailure())
        return;
    GetGameCoreHooks().city_buildings = &SevenShrines;
    // The shipped tuning, as the start-up reads it.
    Singletone<XmlParameters>::instance()->Load("game_params", "");
}

void TotemTest::SetTotemLevels(const std::map<eChipColor, int>& levels)
{
    for (int colour = CHIP_RED; colour < CHIP_COLOR_COUNT; ++colour) {
        const auto it = levels.find(static_cast<eChipColor>(colour));
        profile->setBonusStars(Singletone<cChipDesc>::instance()->GetName(colour) + "_totem",
                               StarsOfLevel(it != levels.end() ? it->second : 0));
    }
    Totems().Run();
}

void TotemTest::SetAllTotemLevels(int level)
{
    std::map<eChipColor, int> levels;
    for (int colour = CHIP_RED; colour < CHIP_COLOR_COUNT; ++colour)
        levels[static_cast<eChipColor>(colour)] = level;
    SetTotemLevels(levels);
}

void TotemTest::FillField()
{
    for (sCell& cell : Field().GetCells())
        if (cell.m_chip == nullptr)
            PutChip(cell.m_column, cell.m_row, static_cast<eChipColor>((cell.m_column + cell.m_row) % 7));
}

bool TotemTest::Settle(float seconds)
{
    // Calm two frames running: the board may update its totem board before
    // the totems' animations in a frame, so a totem whose firing ended in a
    // frame is hidden in the next.
    int calm = 0;
    for (float t = 0.f; t < seconds; t += 1.f / 30.f) {
        bool busy = !Totems().GetQueue().empty();
        for (int colour = CHIP_RED; colour < CHIP_COLOR_COUNT && !busy; ++colour)
            if (const cTotem* totem = Totem(static_cast<eChipColor>(colour)))
                busy = totem->IsAnimating();
        // A busy look sets the count back to 0. Totems that are calm from the start still cost one
        // frame, the one between the two looks.
        calm = busy ? 0 : calm + 1;
        if (calm == 2)
            return true;
        Frames(1);
    }
    return false;
}

bool TotemTest::RunEffects(float seconds)
{
    for (float t = 0.f; t < seconds; t += 1.f / 30.f) {
        if (Field().GetLiveEffects().First() == nullptr)
            return true;
        Frames(1);
    }
    // The last look catches an effect that ended in the final frame, after the loop's own check.
    return Field().GetLiveEffects().First() == nullptr;
}

int TotemTest::LockedCells()
{
    int n = 0;
    for (const sCell& cell : Field().GetCells())
        n += cell.m_locked ? 1 : 0;
    return n;
}

int TotemTest::ChipCount()
{
    int n = 0;
    for (const sCell& cell : Field().GetCells())
        n += cell.m_chip != nullptr ? 1 : 0;
    return n;
}
