// The platform's full-screen movies: the playing flag and the names the
// player is never asked for; the player itself is the shell's.
#include <atomic>
#include <mutex>

#include "kg_utils.h"
#include "platform.h"
#include "platform_linux.h"

namespace {

std::mutex g_playerLock;
iFullScreenMoviePlayer* g_player = nullptr;
std::atomic<bool> g_moviePlaying{false};

}  // namespace

void SetFullScreenMoviePlayer(iFullScreenMoviePlayer* player)
{
    std::lock_guard<std::mutex> guard(g_playerLock);
    g_player = player;
}

void FullScreenMovieStopped() { g_moviePlaying.store(false); }

bool IsMovieEnableOnDevice()
{
    {
        std::lock_guard<std::mutex> guard(g_playerLock);
        if (g_player == nullptr)
            return false;
    }
    // The device rules of the phone; a first-generation device never runs here.
    const int type = KGUtils::GetDeviceType();
    if (type == 2 || type == 4 || type == 5)
        return true;
    return (type == 1 || type == 3) && GetOsVersion() >= 4.0f;
}

bool IsMoviePlaying() { return g_moviePlaying.load(); }

void PlayMovieWithName(const std::string& name)
{
    // The form phases' names never name a movie.
    if (name == "appear" || name == "working" || name == "disappear")
        return;
    std::lock_guard<std::mutex> guard(g_playerLock);
    if (!g_player || g_moviePlaying.load())
        return;
    g_moviePlaying.store(true);
    if (!g_player->Show(name))
        g_moviePlaying.store(false);
}
