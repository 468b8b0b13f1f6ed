#pragma once
// KGUtils: the device facts and property-list rules the shell and the
// platform functions share (device model, suffixes of device-specific
// files, orientations, the app's store id), and DefaultsManager, the two
// user defaults of the leaderboard dashboard.  The app's settings file
// stands for the property list and the user defaults (the dashboard style
// is the setting "leaderboards.dashboard_style" that SetOnlineDashboardType
// writes).
//
//     KGUtils::Init();                          // start-up, before the window
//     if (KGUtils::IsDeviceiPad()) ...
//     int mask = KGUtils::getOrientationMaskFromSettings();
//
// The machine has no device of the phone's table: unless the setting
// "device.idiom" names one ("tablet" or "phone", with "device.scale" and
// "device.machine" for the rules below), Init keeps the model 19 (no known
// device), which the game maps to its 1024 x 768 target.
//
// Model rules (ModelFor): a tablet is 13 with a scale above 1 and
// "IsiPadRetinaSupported" true, else 11; a phone with a scale above 1 and
// "IsRetinaSupported" true is 8 when the feature "iPhone5" is supported and
// the machine name holds "iPod5", "iPhone5", "iPhone6" or "iPhone7", 6 when
// it holds "iPod4", "iPhone4" or "iPhone3", else 12; every other case 5.
#include <string>

struct sDeviceFacts {
    bool tablet = false;
    float scale = 1.f;
    std::string machine;
    bool retinaSupported = false;      // "IsRetinaSupported"
    bool iPadRetinaSupported = false;  // "IsiPadRetinaSupported"
    bool tallPhoneFeature = false;     // feature "iPhone5"
};

namespace KGUtils {
int ModelFor(const sDeviceFacts& facts);
// Sets the process-wide device record (GetPlatformType) and its screen
// size (settings "window.width" and "window.height", 1024 x 768 by default)
// and logs the device type.
void Init();
// 1 for model 5, 2 for 6, 3 for 11, 4 for a device type 4 above model 11,
// otherwise 5.
int GetDeviceType();
bool IsDeviceiPad();
bool IsDeviceWithRetinaScreen();
bool IsTallPhone();  // model 8 that is not of device type 4
// "@2x", "~ipad", "-568h@2x" or "" (in that order of tests).
std::string getDeviceSuffix();
// "~ipad" for device type 4 or model 8, otherwise "".
std::string getDeviceSuffixWithout2x();

// Orientation names of the property list: Portrait 1, PortraitUpsideDown 2,
// LandscapeLeft 4, LandscapeRight 3, anything else 1.
int convertToEnumUIInterfaceOrientation(const std::string& name);
// The engine's orientation bit of an interface orientation: 1 -> 4, 2 -> 8,
// 3 -> 2, 4 -> 1, any other value 2.
int DeviceOrientationFor(int interfaceOrientation);
int getInitialIntefaceOrientation();
bool isOrientationSupported(int interfaceOrientation);
// The platform's mask form: the OR of 1 << each supported orientation.
int getSupportedOrientations();
// The engine's mask: the OR of DeviceOrientationFor of every entry of
// "UISupportedInterfaceOrientations", else the bit of
// "UIInterfaceOrientation", else 0.
int getOrientationMaskFromSettings();

// Reachability status 1 (reachable, not cellular) only.
bool isInternetConnectionExists();
std::string GetUdId();
// "apple_app_id" when set and not empty, otherwise "mdot_appid".
std::string GetAppID();
}  // namespace KGUtils

namespace DefaultsManager {
bool isOpenFeintInterfaceStyleChosen();
void setIsOpenFeintInterfaceStyleChosen(bool chosen);
bool openFeintInterfaceStyle();
void setOpenFeintInterfaceStyle(bool style);
}  // namespace DefaultsManager

// The local date as "YYYY-MM-DD".
void GetCurrentDate(std::string& date);
// The same for a given time (seconds since the epoch), in local time.
std::string FormatLocalDate(long long secondsSinceEpoch);
