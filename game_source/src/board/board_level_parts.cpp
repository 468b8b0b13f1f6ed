#include "board_level_parts.h"

#include <utility>

#include "board.h"
#include "chip.h"
#include "matcher.h"
#include "sound_manager.h"
#include "sound_resource.h"

namespace {

cSoundManager* Sounds() { return Singletone<cSoundManager>::instance(); }

// A copy of the field's colours, for trying swaps on it.
struct sColourGrid {
    int GetIndex(int x, int y) const { return x + y * width; }
    cChipType GetType(int index) const { return cChipType(GetColor(index), false); }
    eChipColor GetColor(int index) const { return colours[static_cast<std::size_t>(index)]; }
    int GetMark(int index) const { return marks[static_cast<std::size_t>(index)]; }
    void SetMark(int index, int mark) { marks[static_cast<std::size_t>(index)] = mark; }
    void Prepare() { marks.assign(colours.size(), 0); }
    int GetSizeX() const { return width; }
    int GetSizeY() const { return height; }

    int width = 0;
    int height = 0;
    std::vector<eChipColor> colours;
    std::vector<int> marks;
};

// Whether a chip in the cell may be moved by the player.
bool IsMovable(const sCell* cell)
{
    return cell != nullptr && !cell->m_locked && cell->m_chip != nullptr && !cell->m_chip->IsBlocked();
}

}  // namespace

namespace board_parts {

void PlaySoundOnce(const std::string& name) { Sounds()->PlaySound(res_ptr<cSoundResource>(name), false, 0.f, 1.f); }

void PlaySoundLooped(const std::string& name, float fadeIn)
{
    Sounds()->PlaySound(res_ptr<cSoundResource>(name), true, fadeIn, 1.f);
}

void StopSound(const std::string& name) { Sounds()->StopSound(res_ptr<cSoundResource>(name), 0.f); }

bool IsSoundPlaying(const std::string& name) { return Sounds()->IsPlaying(res_ptr<cSoundResource>(name)); }

void PlayMusic(const std::string& name) { Sounds()->PlayMusic(res_ptr<cSoundResource>(name), 1.f, 1.f, true); }

void StopMusic() { Sounds()->StopMusic(Sounds()->m_musicFadeTime); }

bool IsTouched(const cGameObject* object)
{
    return object != nullptr && object->geometry().collision().IsRayIntersect(object->get_ray());
}

// --- Crystal receiver ------------------------------------------------------------------

void ResetReceiver(cBoard&) { }
void StopReceiver(cBoard&) { }
void UpdateReceiver(cBoard&, float) { }
bool IsReceiverFinished(cBoard&) { return false; }
bool IsReceiverAnimating(cBoard&) { return false; }
int CollectedCrystals(cBoard&) { return 0; }
void LoadCrystals(cBoard&, const std::vector<int32_t>&) { }

// --- Sand ----------------------------------------------------------------------------------

void ClearSand(cBoard&) { }
void DisableFrenzy(cBoard&, bool) { }

// --- Totem board -----------------------------------------------------------------------------

void RunTotems(cBoard&) { }
void ResetTotems(cBoard&) { }
void DeactivateTotems(cBoard&) { }
void HideTotemPictures(cBoard&) { }
void UpdateTotems(cBoard&, float) { }

// --- The field as a whole ----------------------------------------------------------------------

void SaveField(cBoard&, cStream*) { }
bool LoadField(cBoard&, cStream*) { return false; }

void AnimateStartLevel(cBoard&) { }

void AnimateEndLevel(cBoard& board)
{
    for (sCell& cell : board.GetGameField().GetCells())
        if (!cell.m_locked && cell.m_chip != nullptr)
            cell.m_chip->Explode("match3", true);
}

int CountMoves(cBoard& board)
{
    cGameField& field = board.GetGameField();
    sColourGrid grid;
    grid.width = field.GetWidth();
    grid.height = field.GetHeight();
    for (const sCell& cell : field.GetCells())
        grid.colours.push_back(cell.m_locked || cell.m_chip == nullptr ? CHIP_EMPTY : cell.m_chip->GetColor());
    int moves = 0;
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x) {
            const int neighbours[2][2] = {{x + 1, y}, {x, y + 1}};
            for (const auto& n : neighbours) {
                if (!IsMovable(field.GetCell(x, y)) || !IsMovable(field.GetCell(n[0], n[1])))
                    continue;
                const int a = grid.GetIndex(x, y);
                const int b = grid.GetIndex(n[0], n[1]);
                std::swap(grid.colours[static_cast<std::size_t>(a)], grid.colours[static_cast<std::size_t>(b)]);
                cMatcher<sColourGrid> matcher(grid);
                sMatch first;
                sMatch second;
                if (matcher.CheckMatch(x, y, &first) || matcher.CheckMatch(n[0], n[1], &second))
                    ++moves;
                std::swap(grid.colours[static_cast<std::size_t>(a)], grid.colours[static_cast<std::size_t>(b)]);
            }
        }
    return moves;
}

int Shuffle(cBoard&) { return 0; }

bool IsShuffling(cBoard& board)
{
    const iFieldMixer* mixer = board.GetGameField().GetParts().mixer;
    return mixer != nullptr && mixer->IsMixing();
}

void ShowOneHint(cBoard& board)
{
    if (iFieldHints* hints = board.GetGameField().GetParts().hints)
        hints->ShowOneHint();
}

int RequestedHints(cBoard&) { return 0; }

}  // namespace board_parts
