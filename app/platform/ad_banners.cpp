// Advertising banners.  No ad network serves this build: the platform keeps
// the banners the game asks for, writes each request to the log and lets
// tests read what is shown.
#include <map>
#include <mutex>

#include "log.h"
#include "platform.h"
#include "platform_linux.h"

namespace {

std::mutex g_lock;
std::map<int, sRect> g_banners;

}  // namespace

void ShowAdInRect(int id, sRect rect)
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_banners[id] = rect;
    }
    LOG_MESSAGE("ad banner %d shown at %d, %d, %d x %d", id, rect.left, rect.top, rect.right, rect.bottom);
}

void HideAd(int id)
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_banners.erase(id) == 0)
            return;
    }
    LOG_MESSAGE("ad banner %d hidden", id);
}

std::map<int, sRect> GetShownAdBanners()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_banners;
}
