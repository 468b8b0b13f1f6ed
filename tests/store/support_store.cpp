/*
 * Puts a store on screen for a test and works it as a player would. SetUp adds the generated
 * resource files to the story fixture, StartStore starts the story and installs the chip names,
 * and Open builds the form under the scene's camera; the button and lookup helpers then act on the
 * store opened last.
 */
#include "support_store.h"

#include <vector>

#include "game_core_hooks.h"
#include "game_message_box.h"
#include "game_scene.h"
#include "help_manager.h"
#include "support_store_files.h"

namespace {

std::string ChipName(int colour)
{
    static const char* const names[] = {"red", "green", "blue", "orange", "yellow", "purple", "white"};
    return colour >= 0 && colour < 7 ? names[colour] : std::string();
}

}  // namespace

void StoreTest::SetUp()
{
    StoryTest::SetUp();
    std::vector<std::pair<std::string, std::string>> files;
    std::string error;
    ASSERT_TRUE(StoreFixtureFiles(files, &error)) << error;
    for (const auto& file : files)
        AddFile(file.first, file.second);
}

void StoreTest::TearDown()
{
    store = nullptr;
    help = nullptr;
    StoryTest::TearDown();
}

void StoreTest::StartStore()
{
    Start();
    GetGameCoreHooks().chip_name = &ChipName;
}

StoreForm* StoreTest::Open(bool withHints)
{
    cGameObject* camera = Singletone<cGameScene>::instance()->GetCamera();
    // The hint manager is made once and kept, so a second Open in the same test hands the same one
    // to the new store, even without asking for hints.
    if (withHints && help == nullptr)
        help = new HelpManager(camera);
    store = new StoreForm("store_form", camera);
    store->SetHelpManager(help);
    store->Run();
    Frame(kStep);
    return store;
}

StoreItem* StoreTest::Item(const std::string& key) const { return store != nullptr ? store->FindItem(key) : nullptr; }

ItemStarBar* StoreTest::Bar(const std::string& key) const
{
    StoreItem* item = Item(key);
    return item != nullptr ? item->GetBar() : nullptr;
}

void StoreTest::Plus(const std::string& key)
{
    // A fatal assertion leaves only this helper; the calling test carries on.
    ItemStarBar* bar = Bar(key);
    ASSERT_NE(bar, nullptr) << key;
    bar->OnButtonClicked(bar->GetPlus());
}

void StoreTest::Minus(const std::string& key)
{
    ItemStarBar* bar = Bar(key);
    ASSERT_NE(bar, nullptr) << key;
    bar->OnButtonClicked(bar->GetMinus());
}

int StoreTest::CountChildren(const std::string& name) const
{
    int n = 0;
    // Children already marked for deletion are skipped, though they still hang in the list.
    if (store != nullptr)
        for (const cGameObject* child : store->children().GetChildren())
            n += child->GetName() == name && !child->IsDeleteLater() ? 1 : 0;
    return n;
}

cGameMessageBoxYesNo* StoreTest::Question() const
{
    return dynamic_cast<cGameMessageBoxYesNo*>(Singletone<cGameScene>::instance()->GetModalTop());
}
