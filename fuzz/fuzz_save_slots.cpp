// libFuzzer harness over the shipped save slots: the input is the data
// resource "saveslots" (no envelope) of a mounted scratch folder, read as the
// list of slots; the same bytes are the data of the slot "a", loaded into
// the active profile when the list names it.
// Seeds: slot lists ("PRFL", version, game id 5, names) naming "a".
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "file.h"
#include "cheat_manager.h"
#include "game_variables.h"
#include "profile_manager.h"
#include "resource_manager.h"
#include "stream.h"

namespace {

class FuzzProfile : public cProfileBase {
public:
    void Save(cStream* stream) override { stream->put(m_record); }
    void Load(cStream* stream, int) override { stream->get(m_record); }

private:
    std::string m_record;
};

cProfileBase* MakeProfile() { return new FuzzProfile; }

}  // namespace

FUZZ_SEEDS(seeds)
{
    // Slot lists: "PRFL", version, game id 5, the names ("a" among them).
    for (const std::vector<std::wstring>& names : {std::vector<std::wstring>{L"a"},
                                                   std::vector<std::wstring>{L"first", L"a", L"third"}}) {
        cMemoryStream list;
        list.put(cProfileManager::kMagic);
        list.put(uint32_t(100));
        list.put(uint32_t(5));
        list.put(uint32_t(names.size()));
        for (const std::wstring& name : names)
            list.put(name);
        seeds.Add("slots_" + std::to_string(names.size()), list);
    }
}

FUZZ_TARGET(data, size)
{
    static std::string slots;
    static std::string slot_a;
    static cProfileManager* profiles = nullptr;
    if (profiles == nullptr) {
        char pattern[] = "/tmp/fuzz_save_slots_XXXXXX";
        slots = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        Singletone<cGameVariables>::instance()->m_properties.Set("engine_directory", slots);
        cProfileManager::ResetProfilesDir();
        // A valid empty list, so the slots count as loaded from the start,
        // and the data of a slot named "a".
        cMemoryStream list;
        list.put(cProfileManager::kMagic);
        list.put(uint32_t(100));
        list.put(uint32_t(5));
        list.put(uint32_t(0));
        SaveFileReplacing(slots + "/saveslots", list.data(), list.size());
        slot_a = slots + "/" + cProfileManager::GetFileName(L"a", false);
        SaveFileReplacing(slot_a, "", 0);
        Singletone<cResourceManager>::instance()->LoadFile(slots);
        Singletone<cCheatManager>::instance()->SetCheats(true, false, false);
        profiles = Singletone<cProfileManager>::instance();
        profiles->Initialize(&MakeProfile, nullptr, 5, 0);
        profiles->CreateNew(L"fuzz");
        profiles->Select(L"fuzz", false);
    }
    // The resources load their files afresh at their first reference.
    SaveFileReplacing(slots + "/saveslots", data, size);
    SaveFileReplacing(slot_a, data, size);
    if (profiles->LoadSaveSlots()) {
        std::vector<std::wstring> names;
        profiles->GetSaveSlotsNames(names);
        profiles->LoadFromSaveSlot(L"a");
    }
}
