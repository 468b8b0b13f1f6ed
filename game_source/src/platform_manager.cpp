/*
 * Picks the target the game runs as and derives video mode, video size, resource prefix and short
 * name from it. The constructor asks ChosenTarget first and falls back to SelectTargetPlatform
 * with the device's data. The resulting number is the row index into both kTargets and kSuffixes,
 * so the two tables must keep the same order.
 */
#include "platform_manager.h"

#include <cstdlib>

#include "log.h"
#include "platform.h"

namespace {

struct sTargetRow {
    const char* prefix;
    int modeWidth;
    int modeHeight;
    int sizeWidth;
    int sizeHeight;
};

const sTargetRow kTargets[PlatformManager::kTargetCount] = {
    {"", 1024, 768, 1024, 768},         {"iphone_", 480, 320, 960, 640}, {"iphoner_", 960, 640, 960, 640},
    {"ipad_", 1024, 768, 1024, 768},    {"ipadr_", 2048, 1536, 1024, 768}, {"iphoner_", 1136, 640, 1136, 640},
    {"", 480, 320, 960, 640},           {"", 800, 480, 1066, 640},
};

const char* const kSuffixes[PlatformManager::kTargetCount] = {
    "_mac", "_iphone", "_retina", "_ipad", "_ipad_retina", "_retina", "_android_s_pvr", "_android_m_dxt",
};

int ClampTarget(int target) { return target >= 0 && target < PlatformManager::kTargetCount ? target : 0; }

// The target the app's settings ask for, or -1.
int ChosenTarget()
{
    const std::string text = GetAppSetting("target_platform");
    if (text.empty())
        return -1;
    char* end = nullptr;
    const long target = std::strtol(text.c_str(), &end, 10);
    // Refuses text without digits, text with a tail such as "3x", and numbers outside the table. A
    // number too long for strtol comes back as the limit of long and fails the range test as well.
    if (end == text.c_str() || *end != '\0' || target < 0 || target >= PlatformManager::kTargetCount) {
        LOG_WARNING("PlatformManager: target_platform \"%s\" is not a target 0..%d; the device decides",
                    text.c_str(), PlatformManager::kTargetCount - 1);
        return -1;
    }
    return static_cast<int>(target);
}

}  // namespace

// The first matching test wins, so model 5 gives 1 whatever the type, unless platform is 2. A type
// 4 device with model 12 gets 4, or 2 when it runs the phone app. No branch gives 6; that target
// comes only from the setting.
int PlatformManager::SelectTargetPlatform(const DeviceInfo& device, bool phone_app_on_tablet)
{
    const int platform = device.GetPlatform();
    const int type = device.GetDeviceType();
    const int model = static_cast<int>(device.GetDeviceModel());
    if (platform == 2)
        return 0;
    if (model == 5)
        return 1;
    if (type == 3 && (model == 6 || model == 7))
        return 2;
    if (type == 3 && model > 7)
        return 5;
    if (type == 4 && model <= 11)
        return phone_app_on_tablet ? 1 : 3;
    if (type == 4 && model > 11)
        return phone_app_on_tablet ? 2 : 4;
    if (type == 5)
        return 7;
    return 0;
}

const char* PlatformManager::GetShortNameSuffix(int target)
{
    // Target 4 takes the suffix of target 3, so both have the same short name; a target outside
    // the table counts as 0.
    target = ClampTarget(target);
    return kSuffixes[target == 4 ? 3 : target];
}

bool PlatformManager::IsSmallScreenTarget(int target) { return target == 1 || target == 2 || target >= 5; }

PlatformManager::PlatformManager()
{
    const int chosen = ChosenTarget();
    m_target = chosen >= 0 ? chosen : SelectTargetPlatform(GetPlatformType(), IsIPhoneAppOnIPad());
    const sTargetRow& row = kTargets[m_target];
    m_videoMode.width = row.modeWidth;
    m_videoMode.height = row.modeHeight;
    m_videoSize.width = row.sizeWidth;
    m_videoSize.height = row.sizeHeight;
    LOG_MESSAGE("PlatformManager: platformType:%d", m_target);
    LOG_MESSAGE("PlatformManager: resources prefix %s", row.prefix);
}

const std::string& PlatformManager::GetPackingPrefix() const
{
    // One static string is rewritten on each call, so a reference kept from before shows the
    // latest prefix.
    static std::string prefix;
    prefix = kTargets[ClampTarget(m_target)].prefix;
    return prefix;
}

const std::string& PlatformManager::GetShortName() const
{
    static const std::string name = std::string("iRelicsOfZentakora3") + GetShortNameSuffix(m_target);
    return name;
}

std::string PlatformManager::GetWorkingDir() const { return GetResourceFilePath(); }
