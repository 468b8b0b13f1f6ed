// libFuzzer harness over the profile file reader: the input becomes one
// profile's file and is read through the envelope and the store record
// (settings block by store version, data-holder blocks, the game's record);
// with bit 1 of the first byte the index read first is of the old unsigned
// form, so the file is also tried in its old raw form.  An odd first byte
// wraps the rest in a valid signed envelope.  With bit 2 the bytes are the
// profile's last good copy instead, beside a damaged file.
// Seeds: profile files the manager wrote, each after a 0 byte.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "file.h"
#include "game_variables.h"
#include "profile_manager.h"
#include "stream.h"
#include "stream_signer.h"

namespace {

class FuzzProfile : public cProfileBase {
public:
    void Save(cStream* stream) override { stream->put(m_record); }
    void Load(cStream* stream, int) override
    {
        stream->get(m_record);
        m_medals = stream->get<int32_t>();
    }
    int GetCompareProfilesValue() const override { return m_medals; }

private:
    std::string m_record;
    int32_t m_medals = 0;
};

cProfileBase* MakeProfile() { return new FuzzProfile; }

const std::string& Folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/fuzz_profile_file_XXXXXX";
        const std::string made = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        Singletone<cGameVariables>::instance()->m_properties.Set("engine_directory", made);
        cProfileManager::ResetProfilesDir();
        return made;
    }();
    return folder;
}

}  // namespace

FUZZ_SEEDS(seeds)
{
    // A profile file the manager writes, after a 0 byte (read as it is).
    const std::string& folder = Folder();
    Singletone<cProfileManager>::instance()->Initialize(&MakeProfile, nullptr, 5, 0);
    FuzzProfile profile;
    const std::string path = folder + "/seed.profile";
    if (profile.SaveToFile(path)) {
        cFileStream file(path, FILE_OPEN_EXISTING_ONLY, FILE_ACCESS_READ);
        cMemoryStream bytes(&file);
        seeds.Add("profile", std::string(1, '\0') + std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    seeds.Add("wrapped", std::string("\x01\x06\x00\x00\x00record\x03\x00\x00\x00", 15));
}

FUZZ_TARGET(data, size)
{
    const std::string& folder = Folder();
    // An empty index of either form (no profile is loaded with it).
    const bool old_index = size > 0 && (data[0] & 2) != 0;
    cMemoryStream index;
    index.put(cProfileManager::kMagic);
    if (!old_index) {
        index.put(uint32_t(107));
        index.put(uint32_t(5));
        index.put(uint32_t(0));
        index.put(uint8_t(0));
    } else {
        index.put(uint32_t(5));  // raw statistics of the built-in store: none
    }
    index.put(uint32_t(0));
    index.put(uint32_t(0));
    cMemoryStream index_file;
    if (old_index)
        index_file = index;
    else
        StreamSigner::WriteToFile(index, index_file);
    SaveFileReplacing(folder + "/profiles.data", index_file.data(), index_file.size());
    cProfileManager* profiles = Singletone<cProfileManager>::instance();
    static bool initialized = false;
    if (!initialized) {
        profiles->Initialize(&MakeProfile, nullptr, 5, 0);
        initialized = true;
    }
    profiles->Load();

    cMemoryStream file;
    if (size > 0 && (data[0] & 1) != 0) {
        cMemoryStream payload;
        payload.write(data + 1, size - 1);
        StreamSigner::WriteToFile(payload, file);
    } else if (size > 0) {
        file.write(data + 1, size - 1);
    }
    const std::string path = folder + "/1.profile";
    const std::string last = cProfileManager::GetLastGoodPath(path);
    // What the last input left: its copy, and a damaged file put aside.
    for (const std::string& left : {last, path + ".bad"})
        unlink(left.c_str());
    if (size > 0 && (data[0] & 4) != 0) {
        SaveFileReplacing(last, file.data(), file.size());
        SaveFileReplacing(path, "damaged", 7);
    } else {
        SaveFileReplacing(path, file.data(), file.size());
    }
    FuzzProfile profile;
    if (profile.LoadFromFile(path))
        profile.SaveToFile(path);
}
