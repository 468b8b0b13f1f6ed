// libFuzzer harness over the profile index reader: the input becomes
// "profiles.data" in a scratch profiles folder and the manager reads it
// (selecting the profile it names), checks the active profile, and writes
// the index back.  An odd first byte wraps the rest in a valid signed
// envelope, so the readers behind the checksum are reached too.
// Seeds: "profiles.data" files the manager wrote, each after a 0 byte.
#include <ftw.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    void Load(cStream* stream, int) override { stream->get(m_record); }

private:
    std::string m_record;
};

cProfileBase* MakeProfile() { return new FuzzProfile; }

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

const std::string& Folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/fuzz_profiles_XXXXXX";
        const std::string made = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        Singletone<cGameVariables>::instance()->m_properties.Set("engine_directory", made);
        cProfileManager::ResetProfilesDir();
        return made;
    }();
    return folder;
}

void WriteInput(const std::string& path, const uint8_t* data, size_t size)
{
    cMemoryStream file;
    if (size > 0 && (data[0] & 1) != 0) {
        cMemoryStream payload;
        payload.write(data + 1, size - 1);
        StreamSigner::WriteToFile(payload, file);
    } else if (size > 0) {
        file.write(data + 1, size - 1);
    }
    SaveFileReplacing(path, file.data(), file.size());
}

}  // namespace

FUZZ_SEEDS(seeds)
{
    // The index the manager writes for two profiles, after a 0 byte.
    const std::string& folder = Folder();
    cProfileManager* profiles = Singletone<cProfileManager>::instance();
    profiles->Initialize(&MakeProfile, nullptr, 5, 0);
    profiles->CreateNew(L"first");
    profiles->CreateNew(L"second \u00e9");
    if (profiles->Save()) {
        cFileStream file(folder + "/profiles.data", FILE_OPEN_EXISTING_ONLY, FILE_ACCESS_READ);
        cMemoryStream bytes(&file);
        seeds.Add("profiles.data", std::string(1, '\0') + std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
}

FUZZ_TARGET(data, size)
{
    const std::string& folder = Folder();
    nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    cFileSystem::CreateDirectory_(folder);
    WriteInput(folder + "/profiles.data", data, size);
    static cGameStatistics* statistics = new EmptyStatistics;
    cProfileManager* profiles = Singletone<cProfileManager>::instance();
    profiles->Initialize(&MakeProfile, statistics, 5, 0);
    profiles->ValidateCurrentProfile();
    profiles->Save();
    profiles->SetActive(nullptr, false, false);
}
