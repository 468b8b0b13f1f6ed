/*
 * Turns the app's settings into the device record and the orientation values that platform code
 * asks for, and formats local dates. Start-up settles one model number, worked out by the model
 * rules or left unknown, and stores it with the screen size through SetPlatformType. The device
 * type, suffix and screen questions read that stored record, so they depend on Init having run.
 * Orientation and dashboard questions keep no state here and go back to cAppSettings on each call.
 */
#include "kg_utils.h"

#include <sys/utsname.h>

#include <cstdio>
#include <ctime>

#include "app_settings.h"
#include "log.h"
#include "platform.h"
#include "platform_linux.h"
#include "utils.h"

namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A property-list switch: present, not empty and true.
bool PropertyOn(const char* key) { return cAppSettings::Shared().GetBool(key, false); }

std::vector<std::string> SupportedNames()
{
    return cAppSettings::Shared().GetList("UISupportedInterfaceOrientations");
}

}  // namespace

namespace KGUtils {

// Decides in a fixed order, tablet first, so the machine name matters only to a phone with a scale
// above 1 and retina support. With tallPhoneFeature off, "iPhone5,1" matches neither list of names
// and gives 12, not 8.
int ModelFor(const sDeviceFacts& f)
{
    if (f.tablet)
        return f.scale > 1.f && f.iPadRetinaSupported ? 13 : 11;
    if (f.scale > 1.f && f.retinaSupported) {
        const std::string& m = f.machine;
        if (f.tallPhoneFeature && (Contains(m, "iPod5") || Contains(m, "iPhone5") || Contains(m, "iPhone6") ||
                                   Contains(m, "iPhone7")))
            return 8;
        if (Contains(m, "iPod4") || Contains(m, "iPhone4") || Contains(m, "iPhone3"))
            return 6;
        return 12;
    }
    return 5;
}

void Init()
{
    cAppSettings& settings = cAppSettings::Shared();
    DeviceModels::en model = DeviceModels::Unknown;
    const std::string idiom = settings.GetText("device.idiom");
    if (idiom == "tablet" || idiom == "phone") {
        sDeviceFacts facts;
        facts.tablet = idiom == "tablet";
        const std::string scale = settings.GetText("device.scale", "1");
        // atof gives 0 for text that holds no number, which fails the "above 1" tests in ModelFor
        // and so counts as a plain screen.
        facts.scale = static_cast<float>(std::atof(scale.c_str()));
        facts.machine = settings.GetText("device.machine");
        // Without a configured name the kernel's hardware name is used. On a 64-bit PC that is
        // "x86_64", which holds none of the names ModelFor looks for, so a retina phone becomes
        // model 12.
        if (facts.machine.empty()) {
            utsname name;
            if (uname(&name) == 0)
                facts.machine = name.machine;
        }
        facts.retinaSupported = PropertyOn("IsRetinaSupported");
        facts.iPadRetinaSupported = PropertyOn("IsiPadRetinaSupported");
        facts.tallPhoneFeature = isFeaturesSupported("iPhone5");
        model = static_cast<DeviceModels::en>(ModelFor(facts));
    } else if (!idiom.empty()) {
        LOG_WARNING("device.idiom \"%s\" is neither \"tablet\" nor \"phone\"", idiom.c_str());
    }
    DeviceInfo device(model);
    int width = settings.GetInt("window.width", 1024);
    int height = settings.GetInt("window.height", 768);
    // One bad side replaces both, so 800 x 0 becomes 1024 x 768 rather than a mix of the two
    // sizes.
    if (width < 1 || width > 16384 || height < 1 || height > 16384) {
        LOG_WARNING("window.width / window.height out of range: 1024 x 768");
        width = 1024;
        height = 768;
    }
    device.SetScreenSize(static_cast<float>(width), static_cast<float>(height));
    // The record has to be stored before the log line, because GetDeviceType reads it back through
    // GetPlatformType.
    SetPlatformType(device);
    LOG_MESSAGE("Device Type Set To %d(1-3g,2-retina,3-ipad,4-ipad retina, 5-iphone5)", GetDeviceType());
}

int GetDeviceType()
{
    const DeviceInfo& d = GetPlatformType();
    const int model = static_cast<int>(d.GetDeviceModel());
    if (model == 5)
        return 1;
    if (model == 6)
        return 2;
    if (model == 11)
        return 3;
    // DeviceInfo's own type is a different number from this function's answer. Model 8 is not
    // above 11, so it falls through to 5 whatever that type is.
    if (d.GetDeviceType() == 4 && model > 11)
        return 4;
    return 5;
}

bool IsDeviceiPad() { return GetDeviceType() == 4; }

bool IsDeviceWithRetinaScreen()
{
    const int model = static_cast<int>(GetPlatformType().GetDeviceModel());
    const int type = GetDeviceType();
    return (type == 4 && model > 11) || (type == 3 && model > 5);
}

bool IsTallPhone() { return GetPlatformType().GetDeviceModel() == 8 && GetDeviceType() != 4; }

std::string getDeviceSuffix()
{
    const int model = static_cast<int>(GetPlatformType().GetDeviceModel());
    const int type = GetDeviceType();
    if (type == 3 && model > 5)
        return "@2x";
    if (type == 4)
        return "~ipad";
    if (model == 8)
        return "-568h@2x";
    return std::string();
}

std::string getDeviceSuffixWithout2x()
{
    const int model = static_cast<int>(GetPlatformType().GetDeviceModel());
    if (GetDeviceType() == 4 || model == 8)
        return "~ipad";
    return std::string();
}

// Names are compared whole and with case, so a misspelt entry counts as Portrait. LandscapeLeft is
// 4 and LandscapeRight 3, as in UIKit's own numbering.
int convertToEnumUIInterfaceOrientation(const std::string& name)
{
    if (name == "UIInterfaceOrientationPortrait")
        return 1;
    if (name == "UIInterfaceOrientationPortraitUpsideDown")
        return 2;
    if (name == "UIInterfaceOrientationLandscapeLeft")
        return 4;
    if (name == "UIInterfaceOrientationLandscapeRight")
        return 3;
    return 1;
}

int DeviceOrientationFor(int interfaceOrientation)
{
    switch (interfaceOrientation) {
    case 1: return 4;
    case 2: return 8;
    case 3: return 2;
    case 4: return 1;
    default: return 2;
    }
}

// An explicit setting wins. Otherwise the lowest supported number is taken, not the first in the
// list: with LandscapeLeft (4) listed before LandscapeRight (3) the answer is 3.
int getInitialIntefaceOrientation()
{
    const std::string initial = cAppSettings::Shared().GetText("UIInterfaceOrientation");
    if (!initial.empty())
        return convertToEnumUIInterfaceOrientation(initial);
    // This test also prevents endless recursion: isOrientationSupported calls back here when the
    // list is empty, so it may be asked only when there are names.
    if (!SupportedNames().empty())
        for (int o = 1; o <= 4; ++o)
            if (isOrientationSupported(o))
                return o;
    return 1;
}

bool isOrientationSupported(int interfaceOrientation)
{
    const std::vector<std::string> names = SupportedNames();
    if (names.empty())
        return interfaceOrientation == getInitialIntefaceOrientation();
    for (const std::string& n : names)
        if (convertToEnumUIInterfaceOrientation(n) == interfaceOrientation)
            return true;
    return false;
}

int getSupportedOrientations()
{
    const std::vector<std::string> names = SupportedNames();
    if (names.empty())
        return 1 << getInitialIntefaceOrientation();
    int mask = 0;
    // LandscapeLeft and LandscapeRight give 1 << 4 | 1 << 3 = 24; a name listed twice changes
    // nothing.
    for (const std::string& n : names)
        mask |= 1 << convertToEnumUIInterfaceOrientation(n);
    return mask;
}

int getOrientationMaskFromSettings()
{
    const std::vector<std::string> names = SupportedNames();
    int mask = 0;
    if (!names.empty()) {
        // The same two landscape names give 1 | 2 = 3 here, as these are the engine's bits and not
        // shifts by the orientation number.
        for (const std::string& n : names)
            mask |= DeviceOrientationFor(convertToEnumUIInterfaceOrientation(n));
        return mask;
    }
    const std::string initial = cAppSettings::Shared().GetText("UIInterfaceOrientation");
    if (!initial.empty())
        return DeviceOrientationFor(convertToEnumUIInterfaceOrientation(initial));
    return 0;
}

bool isInternetConnectionExists() { return IsInternetConnection(); }

std::string GetUdId()
{
    std::string id;
    GetUDID(id);
    return id;
}

std::string GetAppID()
{
    const std::string id = cAppSettings::Shared().GetText("apple_app_id");
    return id.empty() ? cAppSettings::Shared().GetText("mdot_appid") : id;
}

}  // namespace KGUtils

namespace DefaultsManager {

namespace {
void Store(const char* key, bool value)
{
    cAppSettings& s = cAppSettings::Shared();
    s.Set(key, value ? "1" : "0");
    s.Save();
}
}  // namespace

bool isOpenFeintInterfaceStyleChosen()
{
    return cAppSettings::Shared().GetBool("isOpenFeintInterfaceStyleChosen", false);
}
void setIsOpenFeintInterfaceStyleChosen(bool chosen) { Store("isOpenFeintInterfaceStyleChosen", chosen); }
// The key SetOnlineDashboardType writes.
bool openFeintInterfaceStyle() { return cAppSettings::Shared().GetBool("leaderboards.dashboard_style", false); }
void setOpenFeintInterfaceStyle(bool style) { Store("leaderboards.dashboard_style", style); }

}  // namespace DefaultsManager

std::string FormatLocalDate(long long secondsSinceEpoch)
{
    const std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    // tm counts years from 1900 and months from 0: 124, 0 and 5 print as 2024-01-05.
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

void GetCurrentDate(std::string& date) { date = FormatLocalDate(static_cast<long long>(std::time(nullptr))); }
