// libFuzzer harness over the blocks the service facades keep with the
// profiles (rating prompt, leaderboards, offer rewards, analytics clock):
// the input is loaded as each block in each data version, saved again, and
// the saved form loaded back.  The back ends are off, so the leaderboard's
// resubmissions only queue answers, which are delivered each round.
// Seeds: blocks saved by the facades (tests/framework/test_*_api.cpp).
#include <cstdint>

#include "fuzz_support.h"
#include "app_settings.h"
#include "game_center_api.h"
#include "rate_api.h"
#include "reporting_api.h"
#include "reward_api.h"
#include "service_replies.h"
#include "stream.h"

namespace {

template <class T>
void RoundTrip(const uint8_t* data, size_t size)
{
    T* holder = Singletone<T>::instance();
    for (int version = 0; version <= 2; ++version) {
        cMemoryStream in;
        in.write(data, size);
        in.seek(0, SEEK_OFFSET_BEGIN);
        holder->Load(L"", &in, version);
        cMemoryStream out;
        holder->Save(L"", &out);
        out.seek(0, SEEK_OFFSET_BEGIN);
        holder->Load(L"", &out, T::kHolderVersion);
        holder->CreateNew(L"");
    }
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
    DeliverServiceReplies();
}
