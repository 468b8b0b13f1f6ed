// A board record in a live board: any bytes loaded into the level form built
// from the shipped packs (its chips taken from the board's pools by colour,
// its bonuses made by name and level through the bonus factory), then a
// second of play, frame by frame, with the field falling, matching and
// refilling and the bonuses firing.  The board stays whole: every chip on
// the grid sits on its own cell with a colour of the list, and a record the
// field took is written back and read again the same.
// Seeds: the level files the level writer makes of data/levels, and a field
// with a bonus of every kind on it.
// The packs come from the bundle folder of the fuzz build (build/fuzz/bundle).
// fuzz-libs: game_main levelwriter_lib
// fuzz-options: -rss_limit_mb=3072
#include <string>
#include <vector>

#include "board.h"
#include "board_level_parts.h"
#include "board_seams.h"
#include "bonus.h"
#include "chip.h"
#include "framework_utils.h"
#include "fuzz_support.h"
#include "game_magic_emitter.h"
#include "game_scene.h"
#include "game_seams.h"
#include "graphics.h"
#include "level_writer.h"
#include "log.h"
#include "platform.h"
#include "profile.h"
#include "resource_manager.h"
#include "screen_seams.h"
#include "shader_resource.h"
#include "sound_device.h"
#include "stream.h"
#include "text_manager.h"
#include "webm_movie_manager.h"
#include "xml_parameters.h"

namespace {

void AddCompiled(cFuzzSeeds& seeds, const std::string& name, const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (CompileLevelDescription(text, bytes, &error))
        seeds.Add(name, bytes);
}

// The level form of the packs, in play on a timed level (made once).
cBoard* LiveBoard()
{
    static cBoard* const board = []() -> cBoard* {
        if (!FuzzDevice())
            return nullptr;
        cGraphics* g = Singletone<cGraphics>::instance();
        g->Lock();
        if (g->IsShadersOn())
            cShaderResource::Register();
        Singletone<MessageManager>::instance();
        cGameScene* scene = Singletone<cGameScene>::instance();
        Singletone<cTextManager>::instance();
        Singletone<cSnd>::instance();
        RegisterMagicParticles();
        WebmMovieManager::Initialize(0.f, false);
        cResourceManager* resources = Singletone<cResourceManager>::instance();
        resources->RegisterExtension("m3_lvl", "data");
        InstallScreenSeams();
        InstallBoardSeams();
        for (enStartUpSingleton step : {STARTUP_SCREEN_TYPES, STARTUP_LAYER_HEIGHT, STARTUP_MASK,
                                        STARTUP_MATCH3_SETTINGS, STARTUP_BONUS_FACTORY, STARTUP_CHIP_MIXER})
            RunStartUpSeam(step);
        resources->SetResourceRoot(GetResourceFilePath());
        if (!resources->LoadFile("data") || !resources->LoadFile(GetCurrentLocalizationFilename("")) ||
            !resources->LoadFile("dataAudio")) {
            LOG_ERROR("board_live: no packs in %s", GetResourceFilePath().c_str());
            return nullptr;
        }
        framework_utils::Initialize("mobile");
        XmlParameters* params = Singletone<XmlParameters>::instance();
        params->Load("game_params", "");
        params->Load("puzzle_levels", "");

        Profile* profile = new Profile();
        Profile::m_active = profile;
        // Every tutorial seen: no window holds the level.
        for (const char* id : {"tutor_match3", "tutor_match4", "tutor_match5", "tutor_bonus", "tutor_totem",
                               "tutor_crystal", "tutor_time", "tutor_hint", "tutor_shuffle", "tutor_puzzle"})
            profile->SetHelpShown(id, true);
        profile->GetLevel().SetUpTimed(3);
        cGameObject* camera = scene->GetCamera();
        HelpManager* help = static_cast<HelpManager*>(GameSeams().help_manager(camera));
        cBoard* made = new cBoard("main_scene", camera);
        GameSeams().board.set_help_manager(made, help);
        made->SetVisible(true);
        made->Run();
        scene->Update(0.f);
        return made;
    }();
    return board;
}

void Frames(cBoard* board, int count)
{
    const float dt = 1.f / 30.f;
    cGameScene* scene = Singletone<cGameScene>::instance();
    for (int i = 0; i < count && cBoard::sm_this == board; ++i) {
        board->GetPhysScene().Update(dt);
        scene->Update(dt);
    }
}

}  // namespace

FUZZ_SEEDS(seeds)
{
    for (const auto& file : FuzzSourceFiles("data/levels", ".level"))
        AddCompiled(seeds, file.first + ".m3_lvl", file.second);
    std::string rows;
    for (int y = 0; y < 8; ++y)
        rows += y % 2 == 0 ? "row r g b o y p w s\n" : "row g b o y p w s r\n";
    const char* const kinds[] = {"hint_bonus", "dynamite_bonus", "linear_explosion_bonus", "color_discard_bonus",
                                 "time_adder_bonus", "score_multiplier_bonus"};
    std::string bonuses;
    int n = 0;
    for (const char* kind : kinds) {
        bonuses += "bonus " + std::to_string(n % 8) + " " + std::to_string(n / 8 + 2) + " " + kind + " " +
                   std::to_string(1 + n % 4) + "\n";
        ++n;
    }
    AddCompiled(seeds, "bonuses.m3_lvl", rows + bonuses + "blocked 3 3\n");
    for (const char* kind : kinds)
        seeds.Word(kind);
}

FUZZ_TARGET(data, size)
{
    cBoard* board = LiveBoard();
    if (board == nullptr || cBoard::sm_this != board)
        return;
    Profile* profile = Profile::m_active;
    // A fresh timed level in play, the field empty.
    profile->GetLevel().SetUpTimed(3);
    board->Kill();
    board->m_state = BS_PLAYING;
    cMemoryStream input = FuzzStream(data, size);
    if (!board_parts::LoadField(*board, &input))
        return;
    cMemoryStream taken;
    board_parts::SaveField(*board, &taken);

    Frames(board, 30);
    FuzzCheck(cBoard::sm_this == board, "the board lives on");
    for (sCell& cell : board->GetGameField().GetCells()) {
        cChip* chip = cell.m_chip;
        if (chip == nullptr)
            continue;
        FuzzCheck(chip->GetCell() == &cell, "a chip sits on its own cell");
        FuzzCheck(chip->GetColor() >= CHIP_RED && chip->GetColor() <= CHIP_STEEL, "a chip of a colour of the list");
    }
    // What the field took reads again into the same field.
    board->Kill();
    taken.seek(0, SEEK_OFFSET_BEGIN);
    FuzzCheck(board_parts::LoadField(*board, &taken), "the field's own record reads");
    cMemoryStream again;
    board_parts::SaveField(*board, &again);
    FuzzCheck(again.size() == taken.size() &&
                  std::string(reinterpret_cast<const char*>(again.data()), again.size()) ==
                      std::string(reinterpret_cast<const char*>(taken.data()), taken.size()),
              "the field's own record reads unchanged");
    board->Kill();
}
