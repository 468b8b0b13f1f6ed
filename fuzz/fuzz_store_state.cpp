// fuzz-libs: game_store game_gui game_screenplay game_core
// The star store on any player: any bytes read as the game record, then
// the store (the store tests' small store) opened, presses of its items'
// plus and minus buttons between frames, its close, and one round of a
// one-reel mini game (which always wins a star).  Stars are never made or
// lost: the free stars and the stars in the buildings add up to what they
// were, and to one more after the mini game's win (unless the free stars
// stand at the largest count); every item's stars, the
// ones shown and the ones counting those in flight, stay between 0 and its
// cap, and no cap is below 0.
// The last bytes of the input choose the presses.
// Seeds: the records of a new player, of one who has played a while, and
// of damaged counts (a million free and new stars, the largest count, a
// negative one, stars in a building above its cap).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "game_camera.h"
#include "game_scene.h"
#include "game_variables.h"
#include "gscene.h"
#include "minigame.h"
#include "profile.h"
#include "profile_manager.h"
#include "profile_record.h"
#include "resource_manager.h"
#include "screenplay_start_up.h"
#include "store_form.h"
#include "store_item.h"
#include "support_store_files.h"

namespace {

const float kStep = 1.f / 30.f;
const char* const kKeys[] = {"red_totem", "dynamite_bonus", "blue_totem"};

// One reel without motions: it rests where it is told to stop, and one
// reel always shows "all different".
const char kMinigame[] = "<minigame><object name=\"spinner_1\"/><button name=\"button\"/>"
                         "<object name=\"button_text\"/></minigame>";

void Prepare()
{
    static const bool done = [] {
        const std::string root = FuzzScratch() + "/store";
        std::filesystem::create_directories(root + "/res");
        std::vector<std::pair<std::string, std::string>> files;
        std::string error;
        if (!StoreFixtureFiles(files, &error))
            FuzzCheck(false, "the store's model compiles");
        files.emplace_back("minigame.rscene", kMinigame);
        for (const auto& file : files)
            std::ofstream(root + "/res/" + file.first, std::ios::binary) << file.second;
        Singletone<cGameVariables>::instance()->m_properties.Set("engine_directory", FuzzScratch());
        cProfileManager::ResetProfilesDir();
        Singletone<cGameScene>::instance()->GetCamera()->SetTakesInput(false);
        cGSceneResource::Register();
        cResourceManager* resources = Singletone<cResourceManager>::instance();
        resources->SetResourceRoot(root);
        FuzzCheck(resources->LoadFile("res"), "the store's folder mounts");
        InstallScreenplayServices();
        return true;
    }();
    (void)done;
}

// Free stars and the stars in every building, counted without overflow.
int64_t AllStars(const Profile& player)
{
    int64_t total = player.GetFreeStars();
    for (const auto& building : player.GetBuildings())
        total += building.second.stars;
    return total;
}

void Frames(int n)
{
    cGameScene* scene = Singletone<cGameScene>::instance();
    for (int i = 0; i < n; ++i)
        scene->Update(kStep);
}

void CheckItems(const StoreForm& store)
{
    for (const char* key : kKeys) {
        const StoreItem* item = store.FindItem(key);
        if (item == nullptr)
            continue;
        const int cap = item->GetTopStars();
        FuzzCheck(cap >= 0, "no cap below 0");
        FuzzCheck(item->GetStars() >= 0 && item->GetStars() <= cap, "an item shows 0 to its cap");
        FuzzCheck(item->GetRealStars() >= 0 && item->GetRealStars() <= cap,
                  "an item holds 0 to its cap, stars in flight counted");
    }
}

std::string Record(const sProfileGameRecord& record)
{
    cMemoryStream out;
    WriteGameRecord(&out, record);
    return std::string(reinterpret_cast<const char*>(out.data()), out.size());
}

}  // namespace

FUZZ_SEEDS(seeds)
{
    // What presses the last bytes choose: plus, minus and frames on each item.
    const std::string presses("\x00\x04\x09\x0d\x12\x16\x38\x00\x01", 9);
    seeds.Add("new_player", Record(sProfileGameRecord()) + presses);

    sProfileGameRecord played;
    played.freeStars = 9;
    played.buildings["shrine"] = sBuilding{"shrine", 3, 2};
    played.buildings["forge"] = sBuilding{"forge", 1, 1};
    played.storeState.value = 2;
    played.storeState.caps = {{"red_totem", 2}, {"dynamite_bonus", 1}, {"blue_totem", 0}};
    played.playedSections = {"intro"};
    seeds.Add("played", Record(played) + presses);

    sProfileGameRecord damaged = played;
    damaged.freeStars = 1000000;
    damaged.storeState.value = 1000000;
    seeds.Add("a_million_stars", Record(damaged) + presses);
    damaged.freeStars = std::numeric_limits<int32_t>::max();
    damaged.storeState.value = std::numeric_limits<int32_t>::max();
    seeds.Add("the_largest_count", Record(damaged) + presses);
    damaged.freeStars = -5;
    damaged.buildings["shrine"] = sBuilding{"shrine", 1, 6};
    damaged.buildings["well"] = sBuilding{"well", 9, -3};
    damaged.storeState.caps = {{"red_totem", 6}, {"dynamite_bonus", -2}, {"blue_totem", 1000}};
    seeds.Add("damaged_counts", Record(damaged) + presses);
    seeds.Word(std::string("\xff\xff\xff\x7f", 4));
    seeds.Word(std::string("\x40\x42\x0f\x00", 4));
}

FUZZ_TARGET(data, size)
{
    Prepare();
    Profile player;
    cMemoryStream input = FuzzStream(data, size);
    player.Load(&input, 0);
    Profile::m_active = &player;
    const int64_t before = AllStars(player);

    cGameObject* camera = Singletone<cGameScene>::instance()->GetCamera();
    StoreForm* store = new StoreForm("store_form", camera);
    store->Run();
    Frames(1);
    CheckItems(*store);
    // Up to sixteen presses from the input's end: the item, plus or minus,
    // and the frames after it.
    const size_t presses = size < 16 ? size : 16;
    for (size_t i = size - presses; i < size; ++i) {
        const uint8_t b = data[i];
        StoreItem* item = store->FindItem(kKeys[b % 3]);
        if (item != nullptr && item->GetBar() != nullptr) {
            ItemStarBar* bar = item->GetBar();
            bar->OnButtonClicked((b & 4) != 0 ? bar->GetMinus() : bar->GetPlus());
        }
        FuzzCheck(AllStars(player) == before, "a press moves stars, it makes or loses none");
        CheckItems(*store);
        Frames((b >> 3) & 15);
        CheckItems(*store);
    }
    Frames(40);  // every flight lands
    CheckItems(*store);
    FuzzCheck(AllStars(player) == before, "the store makes or loses no star");
    store->Stop();
    Frames(30);
    cGameObject::Delete(store);
    Frames(1);

    // A bank at the largest count takes no star more.
    const int64_t paid = player.GetFreeStars() < std::numeric_limits<int>::max() ? 1 : 0;
    Minigame* game = new Minigame("", camera);
    game->m_bDeleteOnStop = true;
    game->Run();
    Frames(1);
    game->OnButtonClicked(nullptr);  // the reel starts
    Frames(2);
    game->OnButtonClicked(nullptr);  // and is told to stop
    Frames(30);
    FuzzCheck(AllStars(player) == before + paid, "the mini game's win pays one star");
    Frames(2);

    Profile::m_active = nullptr;
}
