#include "support_board.h"

#include "app_settings.h"
#include "board_seams.h"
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
    profile.reset(new Profile());
    Profile::m_active = profile.get();
    cGameObject* camera = m_scene->GetCamera();
    help = static_cast<HelpManager*>(GameSeams().help_manager(camera));
    board = new cBoard("main_scene", camera);
    GameSeams().board.set_help_manager(board, help);
    // Shown, not run: no level starts.
    board->SetVisible(true);
    m_scene->Update(0.f);
}

void BoardTest::TearDown()
{
    cGameObject::Delete(board);
    board = nullptr;
    cGameObject::Delete(help);
    help = nullptr;
    GameBundleTest::TearDown();
    Profile::m_active = nullptr;
    profile.reset();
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
    return chip;
}

cVector3d BoardTest::CellCenter(int x, int y)
{
    const sCell* cell = Field().GetCell(x, y);
    return cell != nullptr ? cell->m_center : cVector3d();
}

void BoardTest::Frames(int count, float dt)
{
    for (int i = 0; i < count; ++i)
        m_scene->Update(dt);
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
