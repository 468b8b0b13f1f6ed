// The logo sequence and loading picture (states, fades, taps, the engine's
// progress and stop) and the device and property-list rules behind the
// platform functions.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app_settings.h"
#include "kg_utils.h"
#include "logo_images.h"
#include "platform.h"
#include "platform_linux.h"
#include "utils.h"

namespace {

// Keeps the calls in arrival order, so one comparison with an expected list catches a missing
// call, a repeated one or a wrong order.
class Recorder : public LogoImagesViewController::iDelegate {
public:
    void onLogosEnded() override { calls.push_back("logos ended"); }
    void onOpenModalVC() override { calls.push_back("open"); }
    void onCloseModalVC() override { calls.push_back("close"); }
    std::vector<std::string> calls;
};

// Steps the controller as the shell's timer does, `seconds` long.
void Step(LogoImagesViewController& logos, float seconds)
{
    // Adding 0.5 before the cast rounds to the nearest count, so a product just under a whole
    // number does not lose a step: 0.6 s gives 60 steps, 0.01 s gives one.
    for (int i = 0; i < static_cast<int>(seconds * 100.f + 0.5f); ++i) {
        // Asked again on every step because the sequence can end midway. animate() runs
        // regardless: the loading picture brought back after the logos fades while isWorking() is
        // false.
        if (logos.isWorking())
            logos.update(0.01f);
        logos.animate(0.01f);
    }
}

}  // namespace

TEST(LogoSequence, TheImageListTakesExtraLogosUpToTheFirstMissingOne)
{
    // Row two lacks index 1, so the search stops there and duzir_logo_2 is left out although the
    // bundle has it. In row three index 0 exists only with the suffix and index 1 only without it,
    // and each is listed under the name that was found. The tall flag changes the two fixed logos
    // but not the loading picture.
    const struct Case {
        std::set<std::string> bundle;
        std::string suffix;
        bool tall;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, "", false, {"logo_ombrix", "logo_davozovi", "MainWinRes.bundle/loading.png"}},
        {{"duzir_logo_0", "duzir_logo_2"}, "", false,
         {"duzir_logo_0", "logo_ombrix", "logo_davozovi", "MainWinRes.bundle/loading.png"}},
        {{"duzir_logo_0~ipad", "duzir_logo_1"}, "~ipad", false,
         {"duzir_logo_0~ipad", "duzir_logo_1", "logo_ombrix", "logo_davozovi", "MainWinRes.bundle/loading.png"}},
        {{}, "", true, {"logo_ombrix-568h", "logo_davozovi-568h", "MainWinRes.bundle/loading.png"}},
    };
    for (const Case& c : cases) {
        LogoImagesViewController logos(
            nullptr, [&](const std::string& n) { return c.bundle.count(n) != 0; }, c.suffix, c.tall);
        EXPECT_EQ(logos.images(), c.expected);
        EXPECT_EQ(logos.currentImage(), c.expected.front());
    }
}

TEST(LogoSequence, LogosFadeInAndOutATapSkipsAndTheStopFadesTheLoadingPictureOut)
{
    Recorder delegate;
    // A bundle that has nothing leaves the shortest list: two logos, then the loading picture.
    LogoImagesViewController logos(&delegate, [](const std::string&) { return false; });
    logos.startLogos();
    EXPECT_EQ(logos.state(), LogoImagesViewController::PLAYING);
    EXPECT_TRUE(logos.isModal());

    // 50 steps into a fade-in of one second give an alpha of about 0.5; the tolerance leaves room
    // for a step or two.
    Step(logos, 0.5f);
    EXPECT_EQ(logos.currentImage(), "logo_ombrix");
    EXPECT_NEAR(logos.imageAlpha(), 0.5f, 0.02f);
    Step(logos, 1.0f);  // in over 1 s, now half way out
    EXPECT_NEAR(logos.imageAlpha(), 0.5f, 0.02f);
    // 2.1 s in all, just past the first logo's one second in and one second out.
    Step(logos, 0.6f);
    EXPECT_EQ(logos.currentImage(), "logo_davozovi");

    // A tap skips to the next image: the loading picture with its bar.
    logos.OnImageTouch();
    // A single step is enough to take up the tap, and the loading picture stands at full alpha
    // without a fade-in.
    Step(logos, 0.01f);
    EXPECT_EQ(logos.currentImage(), "MainWinRes.bundle/loading.png");
    EXPECT_TRUE(logos.isProgressBarShown());
    EXPECT_FLOAT_EQ(logos.imageAlpha(), 1.f);
    // A tap on the loading picture does nothing; it stays while playing.
    logos.OnImageTouch();
    // Longer than the two seconds a logo lasts, so a loading picture that timed out by itself
    // would show here.
    Step(logos, 3.f);
    EXPECT_EQ(logos.state(), LogoImagesViewController::PLAYING);

    // The engine's progress shows clamped; its stop fades the screen out.
    for (auto value : {std::pair<float, float>{0.05f, 0.1f}, {0.5f, 0.5f}, {0.95f, 0.9f}}) {
        // Each pair holds the progress given and the bar value expected: 0.05 is raised to 0.1,
        // 0.95 is lowered to 0.9, and 0.5 passes unchanged.
        logos.setLoadingProgress(value.first);
        EXPECT_FLOAT_EQ(logos.progressBarValue(), value.second);
    }
    logos.stopLogos();
    Step(logos, 0.02f);
    EXPECT_TRUE(logos.isFading());
    // The delegate hears of the end only when the fade is over, not when the stop is asked for.
    EXPECT_TRUE(delegate.calls.empty());
    Step(logos, 0.5f);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"logos ended"}));
    EXPECT_EQ(logos.state(), LogoImagesViewController::IDLE);
    EXPECT_FALSE(logos.isWorking());
    EXPECT_FALSE(logos.isModal());
}

TEST(LogoSequence, ProgressOneBeforeTheLoadingPictureEndsTheLogosAtOnceWhenItComes)
{
    Recorder delegate;
    LogoImagesViewController logos(&delegate, [](const std::string&) { return false; });
    logos.startLogos();
    Step(logos, 0.3f);
    logos.setLoadingProgress(1.f);
    // The state changes within the call itself, with no step in between.
    EXPECT_EQ(logos.state(), LogoImagesViewController::FINISHING);
    Step(logos, 3.9f);  // both logos still play through
    // 4.2 s have passed since the start, and the finish asked for at 0.3 s has still not been
    // reported.
    EXPECT_TRUE(delegate.calls.empty());
    Step(logos, 0.2f);  // the picture comes and does not stand
    Step(logos, 0.6f);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"logos ended"}));
}

TEST(LogoSequence, AfterTheLogosProgressBringsTheLoadingPictureBackAndOneTakesItAway)
{
    Recorder delegate;
    LogoImagesViewController logos(&delegate, [](const std::string&) { return false; });
    logos.setLoadingProgress(1.f);  // idle: 1 is ignored
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_FALSE(logos.isModal());

    // Any progress below 1 would do while idle; the delegate is told to open at once, before a
    // step is made.
    logos.setLoadingProgress(0.3f);
    EXPECT_EQ(logos.state(), LogoImagesViewController::LOADING_SCREEN);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"open"}));
    EXPECT_FALSE(logos.isWorking());
    Step(logos, 0.6f);  // faded in
    EXPECT_FLOAT_EQ(logos.viewAlpha(), 1.f);

    bool stopped = false;
    // The callback writes to a local by reference, so that local has to outlive the fade that ends
    // in the call.
    logos.setStopProgressWithDelegate([&] { stopped = true; });
    Step(logos, 0.6f);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"open", "close"}));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(logos.state(), LogoImagesViewController::IDLE);
}

TEST(LogoSequence, ThePlatformFunctionsPostToTheController)
{
    // These functions share state across the process, so this has to be read before
    // BeginLogoSequence() turns the answer to false.
    EXPECT_TRUE(IsLogosPlayFinished());  // no sequence on this run
    BeginLogoSequence();
    EXPECT_FALSE(IsLogosPlayFinished());
    Recorder delegate;
    LogoImagesViewController logos(&delegate, [](const std::string&) { return false; });
    logos.startLogos();
    SetProgressValue(0.4f);
    StopLogos(true);
    EXPECT_EQ(logos.state(), LogoImagesViewController::PLAYING);  // posted, not yet handed over
    // Both requests arrive in this one call. The first logo is still up, so the stop leads to
    // FINISHING and not straight to a fade.
    DrainLogoRequests(logos);
    EXPECT_FLOAT_EQ(logos.progressBarValue(), 0.4f);
    EXPECT_EQ(logos.state(), LogoImagesViewController::FINISHING);
    // Handing the requests over does not clear the posted progress.
    EXPECT_FLOAT_EQ(GetPostedLoadingProgress(), 0.4f);
    MarkLogosPlayFinished();
    EXPECT_TRUE(IsLogosPlayFinished());
}

// ---------------------------------------------------------------------------
// Device and property-list rules
// ---------------------------------------------------------------------------

TEST(DeviceRules, ModelsFromIdiomScaleMachineAndSwitches)
{
    // Best read in pairs that differ in little. iPhone4,1 is 5 at scale 1 but 6 at scale 2 with
    // the same switches; iPod5,1 moves from 8 to 12 when the last switch is off; x86_64 gives 12
    // where iPhone7,2 with equal facts gives 8.
    const struct Case {
        sDeviceFacts facts;
        int model;
    } cases[] = {
        {{true, 1.f, "", false, false, false}, 11},
        {{true, 2.f, "", false, true, false}, 13},
        {{true, 2.f, "", true, false, false}, 11},
        {{false, 1.f, "iPhone4,1", true, false, false}, 5},
        {{false, 2.f, "iPhone4,1", false, false, false}, 5},
        {{false, 2.f, "iPhone4,1", true, false, false}, 6},
        {{false, 2.f, "iPod5,1", true, false, true}, 8},
        {{false, 2.f, "iPod5,1", true, false, false}, 12},
        {{false, 2.f, "iPhone7,2", true, false, true}, 8},
        {{false, 2.f, "x86_64", true, false, true}, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KGUtils::ModelFor(c.facts), c.model) << c.facts.machine << " scale " << c.facts.scale;
}

TEST(DeviceRules, DeviceTypesAndSuffixesOfEachModel)
{
    // The type alone does not settle the suffix: models 8 and 19 share type 5, yet only 8 has one.
    // Models 12 and 13 are retina, but their suffix carries no "@2x".
    const struct Case {
        int model;
        int type;
        bool iPad, retina;
        const char* suffix;
        const char* suffixWithout2x;
    } cases[] = {
        {5, 1, false, false, "", ""},           {6, 2, false, false, "", ""},
        {8, 5, false, false, "-568h@2x", "~ipad"}, {11, 3, false, true, "@2x", ""},
        {12, 4, true, true, "~ipad", "~ipad"},  {13, 4, true, true, "~ipad", "~ipad"},
        {19, 5, false, false, "", ""},
    };
    for (const Case& c : cases) {
        // The KGUtils getters take no argument and answer for the device set here.
        SetPlatformType(DeviceInfo(static_cast<DeviceModels::en>(c.model)));
        EXPECT_EQ(KGUtils::GetDeviceType(), c.type) << c.model;
        EXPECT_EQ(KGUtils::IsDeviceiPad(), c.iPad) << c.model;
        EXPECT_EQ(KGUtils::IsDeviceWithRetinaScreen(), c.retina) << c.model;
        EXPECT_EQ(KGUtils::getDeviceSuffix(), c.suffix) << c.model;
        EXPECT_EQ(KGUtils::getDeviceSuffixWithout2x(), c.suffixWithout2x) << c.model;
    }
    // Puts the shared device back, so that later tests do not inherit model 19.
    SetPlatformType(DeviceInfo(DeviceModels::Unknown));
}

TEST(DeviceRules, OrientationsFromThePropertyList)
{
    // Indexed by the orientation number: 3 gives 2 and 4 gives 1. The out-of-range 0 and 7 fall
    // back to 2, the same as 3.
    const int expected[] = {2, 4, 8, 2, 1, 2, 2, 2};
    for (int o : {1, 2, 3, 4, 0, 7})
        EXPECT_EQ(KGUtils::DeviceOrientationFor(o), expected[o]) << o;

    cAppSettings& s = cAppSettings::Shared();
    // The platform mask sets bit 1 << orientation, while the engine mask uses the values of
    // DeviceOrientationFor. Landscape left and right (4 and 3) thus give 16 | 8 = 24 and 1 | 2 =
    // 3. The last row shows that the initial orientation is added to the supported ones and that
    // the unknown word "Sideways" is ignored. With neither key set, the platform mask still holds
    // portrait but the engine mask is 0.
    const struct Case {
        const char* supported;
        const char* initial;
        int initialOrientation;
        int platformMask;
        int engineMask;
    } cases[] = {
        {"", "", 1, 1 << 1, 0},
        {"", "UIInterfaceOrientationLandscapeRight", 3, 1 << 3, 2},
        {"UIInterfaceOrientationLandscapeLeft UIInterfaceOrientationLandscapeRight", "", 3, (1 << 4) | (1 << 3),
         1 | 2},
        {"UIInterfaceOrientationPortraitUpsideDown, Sideways", "UIInterfaceOrientationPortrait", 1,
         (1 << 2) | (1 << 1), 8 | 4},
    };
    for (const Case& c : cases) {
        s.Reset();
        s.Load("/nonexistent/app_settings.xml");
        // An empty column leaves the key unset, so the row tests a missing key and not an empty
        // value.
        if (*c.supported)
            s.Set("UISupportedInterfaceOrientations", c.supported);
        if (*c.initial)
            s.Set("UIInterfaceOrientation", c.initial);
        EXPECT_EQ(KGUtils::getInitialIntefaceOrientation(), c.initialOrientation) << c.supported;
        EXPECT_EQ(KGUtils::getSupportedOrientations(), c.platformMask) << c.supported;
        EXPECT_EQ(KGUtils::getOrientationMaskFromSettings(), c.engineMask) << c.supported;
    }
    s.Reset();
}

TEST(DeviceRules, TheStoreIdAndTheDate)
{
    cAppSettings& s = cAppSettings::Shared();
    s.Reset();
    s.Load("/nonexistent/app_settings.xml");
    s.Set("mdot_appid", "m1");
    EXPECT_EQ(KGUtils::GetAppID(), "m1");
    // An empty apple_app_id counts as none, so mdot_appid still answers; once filled in, it wins
    // over mdot_appid.
    s.Set("apple_app_id", "");
    EXPECT_EQ(KGUtils::GetAppID(), "m1");
    s.Set("apple_app_id", "a7");
    EXPECT_EQ(KGUtils::GetAppID(), "a7");
    s.Reset();

    setenv("TZ", "UTC", 1);
    // Makes the C library take up the changed TZ, on which the local dates below depend.
    tzset();
    // This is midnight UTC, so a zone west of it would give the 30th. The day also falls in the
    // first ISO week of 2026, so a week-based year would print 2026.
    EXPECT_EQ(FormatLocalDate(1767139200LL), "2025-12-31");  // the last day of a year
    EXPECT_EQ(FormatLocalDate(0), "1970-01-01");
    std::string today;
    GetCurrentDate(today);
    // The date itself varies, so only the length of YYYY-MM-DD is checked: 4 + 1 + 2 + 1 + 2 = 10.
    EXPECT_EQ(today.size(), 10u);
}
