/*
 * Puts a real board into a test scene, fills it with chips written as letters, and drives it with
 * pointer events and frames. A test can then compare the field, read back in the same letters,
 * with what it expects. A recorder sits in front of the board's effect parts and the recording
 * bonus writes to it too, so calls from both land in one list in the order they happened. Set-up
 * changes process-wide state (settings, hooks, active profile), which tear-down puts back for the
 * next case.
 */
#include "support_board.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdio>

#include "app_settings.h"
#include "board_seams.h"
#include "bonus_factory.h"
#include "game_core_hooks.h"
#include "game_seams.h"
#include "input.h"
#include "xml_parameters.h"

namespace {

// One building per bonus the board reads the level of.
void CityBuildings(std::vector<sCityBuildingInfo>& out)
{
    // Each bonus gets a building named after it: "level_time" yields "level_time_building".
    for (const char* bonus : {"level_time", "score_frenzy", "crystal_count", "dynamite_bonus", "color_discard_bonus",
                              "time_adder_bonus", "hint_bonus", "linear_explosion_bonus", "score_multiplier_bonus"})
        out.push_back(sCityBuildingInfo{std::string(bonus) + "_building", bonus});
}

}  // namespace

void BoardTest::SetBonusStars(const std::string& bonus, int stars) { profile->setBonusStars(bonus, stars); }

void BoardTest::SetUp()
{
    // Zero leaves the setting alone; another value must be stored before the base set-up runs.
    if (TargetPlatform() != 0)
        cAppSettings::Shared().Set("target_platform", std::to_string(TargetPlatform()));
    GameBundleTest::SetUp();
    // A fatal assertion in the base set-up only returns from that function, so the failure has to
    // be checked here.
    if (HasFatalFailure())
        return;
    InstallBoardSeams();
    GetGameCoreHooks().city_buildings = &CityBuildings;
    // The game's tuning, as the start-up loads it.
    XmlParameters* params = Singletone<XmlParameters>::instance();
    // The parameters are a singleton and outlive a case; finding this one key means an earlier
    // case has already loaded them.
    if (params->Find("match3/crystalMultiplier/l2") == nullptr)
        params->Load("game_params", "");
    Singletone<cBonusFactory>::instance()->RegisterClass<cRecordingBonus>();
    cRecordingBonus::sm_recorder = &parts;
    profile.reset(new Profile());
    Profile::m_active = profile.get();
    cGameObject* camera = m_scene->GetCamera();
    help = static_cast<HelpManager*>(GameSeams().help_manager(camera));
    board = new cBoard("main_scene", camera);
    GameSeams().board.set_help_manager(board, help);
    // The board's own parts are saved before being replaced; in the other order the recorder would
    // forward to itself without end.
    parts.next = board->GetParts();
    board->GetParts() = sBoardParts{&parts, &parts, &parts};
    // Shown, not run: no level starts.
    board->SetVisible(true);
    m_scene->Update(0.f);
}

void BoardTest::TearDown()
{
    // Effects started in the case's last frame reach the board first (the
    // scene's queue), so that they go with it.
    if (m_scene != nullptr)
        m_scene->Update(0.f);
    cGameObject::Delete(board);
    board = nullptr;
    cGameObject::Delete(help);
    help = nullptr;
    GameBundleTest::TearDown();
    // Cleared before the profile is freed, so the global pointer never dangles.
    Profile::m_active = nullptr;
    profile.reset();
    cRecordingBonus::sm_recorder = nullptr;
    GameSeams() = sGameSeams();
    GetGameCoreHooks() = sGameCoreHooks();
    cAppSettings::Shared().Erase("target_platform");
}

cChip* BoardTest::PutChip(int x, int y, eChipColor colour, bool crystal)
{
    sCell* cell = Field().GetCell(x, y);
    if (cell == nullptr)
        return nullptr;
    cChip* chip = Pool<cChipKey>().Create(cChipKey(board, colour, crystal));
    if (chip == nullptr)
        return nullptr;
    // Cell and chip must point at each other. The cell's previous pointer is simply overwritten,
    // which is why Layout resets the cell first.
    cell->m_chip = chip;
    chip->SetCell(cell);
    chip->geometry().SetLocalMatrix(cMatrix4x4(cell->m_center));
    chip->EnablePhysics(true);
    return chip;
}

namespace {

// A letter's position is its eChipColor value: 'R' is 0, 'B' is 2, 'W' is 7.
const char kLetters[] = "RGBOYPWS";

}  // namespace

// Row 0 is y = 0. With "Rb.", cell (0,0) gets colour 0, (1,0) a blocked chip of colour 2, and
// (2,0) keeps what it had. An unknown letter returns false, leaving the chips placed so far.
bool BoardTest::Layout(const std::vector<std::string>& rows)
{
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
        for (int x = 0; x < static_cast<int>(rows[static_cast<std::size_t>(y)].size()); ++x) {
            const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            sCell* cell = Field().GetCell(x, y);
            if (c == '.' || cell == nullptr)
                continue;
            cell->Reset();
            const char* letter = std::strchr(kLetters, std::toupper(static_cast<unsigned char>(c)));
            if (letter == nullptr)
                return false;
            cChip* chip = PutChip(x, y, static_cast<eChipColor>(letter - kLetters));
            if (chip == nullptr)
                return false;
            chip->EnablePhysics(true);
            if (std::islower(static_cast<unsigned char>(c)))
                chip->SetBlocked(true);
        }
    return true;
}

// Reverses Layout, but '.' stands both for an empty cell and for one outside the field.
char BoardTest::At(int x, int y)
{
    const sCell* cell = Field().GetCell(x, y);
    if (cell == nullptr || cell->m_chip == nullptr)
        return '.';
    const int colour = cell->m_chip->GetColor();
    const char letter = colour >= 0 && colour < 8 ? kLetters[colour] : '?';
    return cell->m_chip->IsBlocked() ? static_cast<char>(std::tolower(letter)) : letter;
}

std::string BoardTest::Letters()
{
    std::string out;
    for (int y = 0; y < Field().GetHeight(); ++y) {
        for (int x = 0; x < Field().GetWidth(); ++x)
            out += At(x, y);
        out += '\n';
    }
    return out;
}

std::vector<std::string> BoardTest::RowsWithoutMoves()
{
    std::vector<std::string> rows;
    for (int y = 0; y < 8; ++y) {
        std::string row;
        // Row 0 is RGBORGBO and row 1 GBORGBOR, so equal letters in a line are four apart.
        // Swapping two neighbours lines up at most two alike.
        for (int x = 0; x < 8; ++x)
            row += "RGBO"[(x + y) % 4];
        rows.push_back(row);
    }
    return rows;
}

cVector3d BoardTest::CellCenter(int x, int y)
{
    const sCell* cell = Field().GetCell(x, y);
    return cell != nullptr ? cell->m_center : cVector3d();
}

void BoardTest::Frames(int count, float dt)
{
    for (int i = 0; i < count; ++i) {
        // Physics steps before the scene in each frame; a board without a physics scene skips that
        // step.
        if (cPhysScene* physics = GameSeams().board.physics(board))
            physics->Update(dt);
        m_scene->Update(dt);
    }
}

void BoardTest::Pointer(int type, const cVector3d& at)
{
    // Scene coordinates have their origin mid-screen with y up, so (10, 20) becomes 10 pixels
    // right of and 20 above the centre. The zero time step delivers the event without advancing
    // the clock.
    cInput* input = Singletone<cInput>::instance();
    // Screen pixels: origin top left, y down.
    input->HandleInputEvent(sInputEvent(type, 0, std::wstring(), at.x + kWidth / 2, kHeight / 2 - at.y));
    input->Update(0.f);
    m_scene->ProcessInput();
}

void BoardTest::Press(const cVector3d& at) { Pointer(MOUSE_DOWN, at); }

void BoardTest::Hold(const cVector3d& at) { Pointer(MOUSE_MOVE, at); }

void BoardTest::Release(const cVector3d& at) { Pointer(MOUSE_UP, at); }

// ---------------------------------------------------------------------------
// cBoardPartsRecorder

std::string cBoardPartsRecorder::At(const cVector3d& p)
{
    char text[48];
    // Rounding keeps float noise out of the compared text: 99.98 is written as 100.
    std::snprintf(text, sizeof(text), "%d %d", static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
    return text;
}

void cBoardPartsRecorder::AnimateCrystal(eChipColor colour, const cMatrix4x4& from)
{
    calls.push_back("fly " + std::to_string(colour) + " " + At(from.GetTranslation()));
    if (next.crystals != nullptr)
        next.crystals->AnimateCrystal(colour, from);
}

void cBoardPartsRecorder::Burst(const std::string& set, const cVector3d& at, const std::string& settings,
                                const cVector3d& centre)
{
    // The centre is added only when it differs from the burst's position.
    calls.push_back("sand " + set + " " + settings + " " + At(at) + (centre == at ? "" : " from " + At(centre)));
    if (next.sand != nullptr)
        next.sand->Burst(set, at, settings, centre);
}

// ---------------------------------------------------------------------------
// cRecordingBonus

const char cRecordingBonus::sm_typeKey[] = "recording_bonus";
cBoardPartsRecorder* cRecordingBonus::sm_recorder = nullptr;

void cRecordingBonus::Score(sCell*)
{
    if (sm_recorder != nullptr)
        sm_recorder->calls.push_back("score " + std::to_string(GetLevel()));
}

void cRecordingBonus::Apply(sCell*)
{
    if (sm_recorder != nullptr)
        sm_recorder->calls.push_back("apply " + std::to_string(m_chipColor) + (m_blocking ? " blocking" : ""));
    // The bonus removes itself once applied, having left the cells untouched.
    Remove();
}
