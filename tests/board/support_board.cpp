#include "support_board.h"

#include <cmath>
#include <cstdio>

#include "app_settings.h"
#include "board_seams.h"
#include "bonus_factory.h"
#include "game_core_hooks.h"
#include "game_seams.h"
#include "input.h"

void BoardTest::SetUp()
{
    if (TargetPlatform() != 0)
        cAppSettings::Shared().Set("target_platform", std::to_string(TargetPlatform()));
    GameBundleTest::SetUp();
    if (HasFatalFailure())
        return;
    InstallBoardSeams();
    Singletone<cBonusFactory>::instance()->RegisterClass<cRecordingBonus>();
    cRecordingBonus::sm_recorder = &parts;
    profile.reset(new Profile());
    Profile::m_active = profile.get();
    cGameObject* camera = m_scene->GetCamera();
    help = static_cast<HelpManager*>(GameSeams().help_manager(camera));
    board = new cBoard("main_scene", camera);
    GameSeams().board.set_help_manager(board, help);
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
    cell->m_chip = chip;
    chip->SetCell(cell);
    chip->geometry().SetLocalMatrix(cMatrix4x4(cell->m_center));
    chip->EnablePhysics(true);
    return chip;
}

cVector3d BoardTest::CellCenter(int x, int y)
{
    const sCell* cell = Field().GetCell(x, y);
    return cell != nullptr ? cell->m_center : cVector3d();
}

void BoardTest::Frames(int count, float dt)
{
    for (int i = 0; i < count; ++i) {
        if (cPhysScene* physics = GameSeams().board.physics(board))
            physics->Update(dt);
        m_scene->Update(dt);
    }
}

void BoardTest::Pointer(int type, const cVector3d& at)
{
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
    std::snprintf(text, sizeof(text), "%d %d", static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
    return text;
}

void cBoardPartsRecorder::AnimateCrystal(eChipColor colour, const cMatrix4x4& from)
{
    calls.push_back("fly " + std::to_string(colour) + " " + At(from.GetTranslation()));
}

void cBoardPartsRecorder::Burst(const std::string& set, const cVector3d& at, const std::string& settings,
                                const cVector3d& centre)
{
    calls.push_back("sand " + set + " " + settings + " " + At(at) + (centre == at ? "" : " from " + At(centre)));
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
    Remove();
}
