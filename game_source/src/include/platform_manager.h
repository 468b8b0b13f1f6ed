#pragma once
// PlatformManager: the kind of device the game runs on, reduced to one
// target platform number 0..7 when the singleton is made.  Every
// device-dependent choice reads it: the video mode and logical screen size,
// the prefix of the resource packs, the game's short name (which names the
// settings file and the user folder), the small-screen layout (7 by 7
// board, no yellow chips, portrait forms).
//
//     PlatformManager* pm = Singletone<PlatformManager>::instance();
//     resources->LoadFile(pm->GetPackingPrefix() + "data");
//     if (pm->IsSmallScreen()) ...
//
// On this machine the device is target 0 (1024 x 768, no prefix) unless
// the app setting "target_platform" names another target of the table; the
// small-screen targets stay reachable that way.
//
//   target  pack prefix  short-name suffix   video mode   video size   small
//   0       ""           _mac                1024 x 768   1024 x 768   no
//   1       iphone_      _iphone             480 x 320    960 x 640    yes
//   2       iphoner_     _retina             960 x 640    960 x 640    yes
//   3       ipad_        _ipad               1024 x 768   1024 x 768   no
//   4       ipadr_       _ipad               2048 x 1536  1024 x 768   no
//   5       iphoner_     _retina             1136 x 640   1136 x 640   yes
//   6       ""           _android_s_pvr      480 x 320    960 x 640    yes
//   7       ""           _android_m_dxt      800 x 480    1066 x 640   yes
#include <string>

#include "device_info.h"
#include "singleton.h"

class PlatformManager : public Singletone<PlatformManager> {
public:
    static constexpr int kTargetCount = 8;

    // A rectangle of four int32: x, y, width, height.
    struct sRectI {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // Selects the target from the device (or the setting), fills the
    // rectangles from the table and logs the target and the prefix.
    PlatformManager();

    // The target of a device description, first matching rule wins.
    static int SelectTargetPlatform(const DeviceInfo& device, bool phone_app_on_tablet);
    // The suffix of a target's short name (target 4 takes target 3's).
    static const char* GetShortNameSuffix(int target);
    // Whether a target lays out for a small screen.
    static bool IsSmallScreenTarget(int target);

    int GetTargetPlatform() const { return m_target; }
    const sRectI& GetVideoMode() const { return m_videoMode; }
    const sRectI& GetVideoSize() const { return m_videoSize; }
    // One shared string holding the target's pack prefix, assigned again at
    // every call.
    const std::string& GetPackingPrefix() const;
    // "iRelicsOfZentakora3" + the suffix, made at the first call and kept
    // for the life of the process.
    const std::string& GetShortName() const;
    bool IsSmallScreen() const { return IsSmallScreenTarget(m_target); }
    bool IsIPAD2() const { return false; }
    // The folder of the app's resources.
    std::string GetWorkingDir() const;

private:
    int m_target = 0;
    sRectI m_videoMode;
    sRectI m_videoSize;
};
