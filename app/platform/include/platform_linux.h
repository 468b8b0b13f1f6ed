#pragma once
// App-layer side of the platform functions: what the shell sets at start-up.
#include <map>
#include <string>

#include "device_info.h"
#include "math_lib.h"

// Where the user's documents folder comes from, first match wins (an empty
// variable counts as unset): $ENGINE_USER_DIR, $XDG_DATA_HOME (absolute
// paths only), $HOME/.local/share, the password database's home directory
// + "/.local/share", ".".  Trailing "/" are removed.  Reads the environment
// on every call.
std::string ResolveUserDirectory();

// Fixes the folder GetUserDirectory() answers (a trailing "/" is removed).
// Without a call, the first GetUserDirectory() fixes ResolveUserDirectory().
void SetUserDirectory(const std::string& path);

// The device identifier's file in the documents folder (GetUDID): "device_id".
// It holds one line of 1 to kDeviceIdMaxLength printable characters (no
// blanks; line ends after it do not count), in a file of at most
// kDeviceIdFileLimit bytes; a file that holds anything else is made again.
extern const char kDeviceIdFile[];
constexpr size_t kDeviceIdMaxLength = 64;
constexpr size_t kDeviceIdFileLimit = 1024;
// The identifier a device_id file's bytes hold; false when they hold none.
bool ParseDeviceId(const std::string& bytes, std::string& id);

// Stores the detected device; GetPlatformType() answers it from then on.
void SetPlatformType(const DeviceInfo& device);

// The app's resource folder, which holds the packs the game mounts, for the
// program at `executable` (an absolute path): $ENGINE_RESOURCE_DIR when set
// (trailing "/" removed); else the first folder named "bundle" that holds
// "data" (a pack or a folder) beside the program or up to
// kBundleSearchDepth folders above it, as the build tree lays out its
// bundle (build/<kind>/bundle, programs in build/<kind>/...); else the
// working directory.  Reads the environment and the disk on every call.
constexpr int kBundleSearchDepth = 4;
std::string ResolveResourceDirectory(const std::string& executable);

// Fixes the folder GetResourceFilePath() answers (a trailing "/" is
// removed).  Without a call, the first GetResourceFilePath() fixes
// ResolveResourceDirectory() of the running program.
void SetResourceFilePath(const std::string& path);

// The kernel release text (uname) read as "major.minor", e.g. "6.1.0-18" -> 6.1;
// 0 when the text has no leading number.
float ParseOsVersion(const char* release);

// What isiPodPlaying() answers.  Linux has no shared audio session that
// reports other programs' audio, so it stays false unless this sets it.
void SetOtherAudioPlaying(bool playing);

// The advertising banners shown (ShowAdInRect) and not yet hidden, by id:
// x, y, width and height in the rectangle's left, top, right and bottom.
std::map<int, sRect> GetShownAdBanners();

// The full-screen movie player behind PlayMovieWithName: the shell installs
// one (none at first: IsMovieEnableOnDevice then answers false).  Show
// starts the movie of that name without waiting and answers whether the
// application has such a movie; when the movie's screen has gone the
// player calls FullScreenMovieStopped().
class iFullScreenMoviePlayer {
public:
    virtual ~iFullScreenMoviePlayer() = default;
    virtual bool Show(const std::string& name) = 0;
};
// Not owned; null takes the player away.
void SetFullScreenMoviePlayer(iFullScreenMoviePlayer* player);
// Clears the playing flag IsMoviePlaying answers.
void FullScreenMovieStopped();
