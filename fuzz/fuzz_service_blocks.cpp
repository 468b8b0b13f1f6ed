// libFuzzer harness over the blocks the service facades keep with the
// profiles (rating prompt, leaderboards, offer rewards, analytics clock,
// the cloud option with its compare values):
// the input is loaded as each block in each data version, saved again, and
// the saved form loaded back.  The back ends are off, so the leaderboard's
// resubmissions only queue answers, which are delivered each round.
// Seeds: blocks saved by the facades (tests/framework/test_*_api.cpp).
#include <cstdint>

#include "fuzz_support.h"
#include "app_settings.h"
#include "cloud_api.h"
#include "data_store.h"
#include "game_center_api.h"
#include "rate_api.h"
#include "reporting_api.h"
#include "reward_api.h"
#include "service_replies.h"
#include "stream.h"

namespace {

void RoundTrip(IDataHolder* holder, int holderVersion, const uint8_t* data, size_t size)
{
    for (int version = 0; version <= 2; ++version) {
        cMemoryStream in;
        in.write(data, size);
        in.seek(0, SEEK_OFFSET_BEGIN);
        holder->Load(L"", &in, version);
        cMemoryStream out;
        holder->Save(L"", &out);
        out.seek(0, SEEK_OFFSET_BEGIN);
        holder->Load(L"", &out, holderVersion);
        holder->CreateNew(L"");
    }
}

template <class T>
void RoundTrip(const uint8_t* data, size_t size)
{
    RoundTrip(Singletone<T>::instance(), T::kHolderVersion, data, size);
}

// The cloud facade keeps its holder side private: it is reached through the
// registry it registers with, as the profile manager reaches it.
IDataHolder* CloudHolder()
{
    static ProfileManagerBase* const registry = [] {
        auto* made = new ProfileManagerBase;
        iCloudAPI::CreateFacade();
        return made;
    }();
    return registry->GetHolders(std::wstring()).at(iCloudAPI::kHolderId).holder;
}

}  // namespace

FUZZ_SEEDS(seeds)
{
    // The blocks the facades save when new.
    auto add = [&seeds](const char* name, auto* holder) {
        holder->CreateNew(L"");
        cMemoryStream out;
        holder->Save(L"", &out);
        seeds.Add(name, out);
    };
    add("rate", Singletone<RateAPI>::instance());
    add("leaderboards", Singletone<GameCenterAPI>::instance());
    add("rewards", Singletone<RewardAPI>::instance());
    add("reporting", Singletone<ReportingAPI>::instance());
    // A cloud block that names two profile files.
    iCloudAPI* cloud = Singletone<iCloudAPI>::instance();
    cloud->SetCompareValueForProfile(12, "profile_1");
    cloud->SetCompareValueForProfile(-3, "profile_2.data");
    cMemoryStream block;
    CloudHolder()->Save(L"", &block);
    seeds.Add("cloud", block);
}

FUZZ_TARGET(data, size)
{
    static bool once = [] {
        cAppSettings& settings = cAppSettings::Shared();
        settings.Load("/nonexistent/app_settings.xml");
        for (const char* service : {"analytics", "attribution", "leaderboards"})
            settings.Set(std::string("service.") + service, "off");
        return true;
    }();
    (void)once;
    RoundTrip<RateAPI>(data, size);
    RoundTrip<GameCenterAPI>(data, size);
    RoundTrip<RewardAPI>(data, size);
    RoundTrip<ReportingAPI>(data, size);
    RoundTrip(CloudHolder(), iCloudAPI::kHolderVersion, data, size);
    DeliverServiceReplies();
}
