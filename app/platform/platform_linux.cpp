/*
 * Answers the engine's questions about the Linux host: where user data and resources live, which
 * OS version runs, and which device it passes for. The two folders are settled lazily: a value
 * given through a setter wins, otherwise the first getter call works one out from the environment
 * and keeps it. Each folder has its own mutex, while the Resolve functions take no lock and keep
 * no state, so they can be called on their own.
 */
#include "platform.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform_linux.h"
#include "singleton.h"

namespace {

// Turns "/home/a//" into "/home/a", and a lone "/" into an empty string; callers that append
// "/..." still get an absolute path from that.
std::string StripTrailingSlashes(std::string path)
{
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

// A variable set to nothing counts as unset. The pointer belongs to the environment, so callers
// copy the text at once.
const char* NonEmptyEnv(const char* name)
{
    const char* value = std::getenv(name);
    return (value != nullptr && value[0] != '\0') ? value : nullptr;
}

std::string HomeFromPasswordDatabase()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no figure; that, or a figure above 1 MiB, is replaced by 16
    // KiB.
    if (size <= 0 || size > (1 << 20))
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry;
    passwd* result = nullptr;
    // A user without an entry gives 0 with a null result, so both are tested. pw_dir points into
    // buffer, and the returned string is a copy made before buffer goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && result->pw_dir[0] != '\0')
        return result->pw_dir;
    return std::string();
}

struct UserDirectoryState {
    std::mutex lock;
    bool set = false;
    std::string path;
};

// Both made on first use (valid for callers in static initialisers) and
// never destroyed (valid for singletons torn down at exit).
UserDirectoryState& UserDir()
{
    static cProcessLifetime<UserDirectoryState> state;
    return *state;
}

DeviceInfo& Device()
{
    static cProcessLifetime<DeviceInfo> device(DeviceModels::Unknown);
    return *device;
}

}  // namespace

// Adds no line end of its own, so the caller's text must bring one.
void AddTextToLog(const char* text)
{
    if (text == nullptr)
        return;
    // One write per line keeps lines of different threads apart.
    std::fputs(text, stderr);
    std::fflush(stderr);
}

// The first usable source wins: ENGINE_USER_DIR, an absolute XDG_DATA_HOME (a relative one is
// passed over), then ".local/share" under the home folder. HOME "/home/u/" gives
// "/home/u/.local/share"; with no home at all the current folder serves.
std::string ResolveUserDirectory()
{
    if (const char* dir = NonEmptyEnv("ENGINE_USER_DIR"))
        return StripTrailingSlashes(dir);
    if (const char* xdg = NonEmptyEnv("XDG_DATA_HOME")) {
        if (xdg[0] == '/')
            return StripTrailingSlashes(xdg);
    }
    std::string home;
    if (const char* h = NonEmptyEnv("HOME"))
        home = h;
    else
        home = HomeFromPasswordDatabase();
    if (home.empty())
        return ".";
    return StripTrailingSlashes(home) + "/.local/share";
}

void SetUserDirectory(const std::string& path)
{
    UserDirectoryState& state = UserDir();
    std::lock_guard<std::mutex> guard(state.lock);
    state.path = StripTrailingSlashes(path);
    // A flag rather than an empty path marks the choice, so even an empty path set here stops the
    // later lookup.
    state.set = true;
}

const std::string& GetUserDirectory()
{
    UserDirectoryState& state = UserDir();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.set) {
        state.path = ResolveUserDirectory();
        state.set = true;
    }
    return state.path;
}

// Reads "6.1.0-18-amd64" as major 6, minor 1, scale 10, hence 6.1; "5.15" has scale 100 and gives
// 5.15. Text that doesn't start with a digit gives 0.
float ParseOsVersion(const char* release)
{
    if (release == nullptr || !std::isdigit(static_cast<unsigned char>(release[0])))
        return 0.0f;
    // Only "digits[.digits]" is read, so suffixes like "-18-amd64" do not
    // matter and the result does not depend on the locale.
    double major = 0.0;
    size_t i = 0;
    for (; std::isdigit(static_cast<unsigned char>(release[i])); ++i)
        major = major * 10.0 + (release[i] - '0');
    double minor = 0.0;
    double scale = 1.0;
    if (release[i] == '.') {
        for (++i; std::isdigit(static_cast<unsigned char>(release[i])); ++i) {
            minor = minor * 10.0 + (release[i] - '0');
            scale *= 10.0;
        }
    }
    return static_cast<float>(major + minor / scale);
}

float GetOsVersion()
{
    utsname name;
    if (uname(&name) != 0)
        return 0.0f;
    return ParseOsVersion(name.release);
}

// Overwrites the one shared object in place, so references handed out earlier by GetPlatformType
// show the new device.
void SetPlatformType(const DeviceInfo& device) { Device() = device; }

const DeviceInfo& GetPlatformType() { return Device(); }

bool IsIPhoneAppOnIPad() { return false; }

namespace {

std::string& ResourceFolder()
{
    static std::string folder;
    return folder;
}

std::mutex& ResourceFolderLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

// Climbs from the executable's folder through at most kBundleSearchDepth parents. For
// "/opt/game/bin/app" it tries "/opt/game/bin/bundle", then "/opt/game/bundle", and so on; a
// folder counts only if it holds "data". Without a match the current directory is the answer.
std::string ResolveResourceDirectory(const std::string& executable)
{
    if (const char* dir = NonEmptyEnv("ENGINE_RESOURCE_DIR"))
        return StripTrailingSlashes(dir);
    std::string folder = executable;
    for (int level = 0; level <= kBundleSearchDepth; ++level) {
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos)
            break;
        folder.erase(slash);
        const std::string bundle = (folder.empty() ? std::string() : folder) + "/bundle";
        struct stat info;
        if (stat((bundle + "/data").c_str(), &info) == 0)
            return bundle;
    }
    char buffer[4096];
    return getcwd(buffer, sizeof(buffer)) != nullptr ? buffer : ".";
}

void SetResourceFilePath(const std::string& path)
{
    std::string folder = path;
    // Unlike StripTrailingSlashes this keeps a lone "/", because an empty folder means "not
    // settled yet" to GetResourceFilePath.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::lock_guard<std::mutex> guard(ResourceFolderLock());
    ResourceFolder() = folder;
}

std::string GetResourceFilePath()
{
    std::lock_guard<std::mutex> guard(ResourceFolderLock());
    std::string& folder = ResourceFolder();
    if (folder.empty()) {
        char buffer[4096];
        // readlink writes no terminating zero, so the string is built from the returned length.
        const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        folder = ResolveResourceDirectory(n > 0 ? std::string(buffer, size_t(n)) : std::string());
    }
    return folder;
}
