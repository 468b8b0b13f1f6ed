// The application object the engine runs in: its orientation (with the
// callback that follows it) and the window rectangle the graphics device
// stores through it.
#include <gtest/gtest.h>

#include <vector>

#include "graphics_services.h"
#include "iphone_application.h"

namespace {

struct OrientationListener {
    std::vector<enOrientation> seen;
    void OnOrientation(enOrientation o) { seen.push_back(o); }
};

TEST(Application, OrientationStartsLandscapeAndNotifiesItsCallback)
{
    ciPhoneApplication* app = Singletone<ciPhoneApplication>::instance();
    EXPECT_EQ(app->GetOrientation(), ORIENTATION_LANDSCAPE_RIGHT);
    EXPECT_EQ(GetApplicationOrientation(), 2);

    OrientationListener listener;
    app->SetOrientationCallback(MakeCallback(&listener, &OrientationListener::OnOrientation));
    for (enOrientation o : {ORIENTATION_PORTRAIT, ORIENTATION_LANDSCAPE_LEFT, ORIENTATION_PORTRAIT_UPSIDE_DOWN}) {
        app->SetOrientation(o);
        EXPECT_EQ(GetApplicationOrientation(), static_cast<int>(o));
    }
    EXPECT_EQ(listener.seen, (std::vector<enOrientation>{ORIENTATION_PORTRAIT, ORIENTATION_LANDSCAPE_LEFT,
                                                         ORIENTATION_PORTRAIT_UPSIDE_DOWN}));
    app->SetOrientationCallback(cCallback<enOrientation>());
    app->SetOrientation(ORIENTATION_LANDSCAPE_RIGHT);
    EXPECT_EQ(listener.seen.size(), 3u);
}

TEST(Application, WindowPositionIgnoresTheOriginAndKeepsTheLastFullScreenRect)
{
    ciPhoneApplication* app = Singletone<ciPhoneApplication>::instance();
    const struct {
        int x, y, w, h;
        bool fullscreen;
        int fullW, fullH;  // full-screen rectangle afterwards
    } steps[] = {
        {5, 6, 320, 480, true, 320, 480},
        {1, 1, 640, 960, false, 320, 480},  // windowed: the full-screen rect stays
        {0, 0, 768, 1024, true, 768, 1024},
    };
    for (const auto& s : steps) {
        EXPECT_TRUE(SetApplicationWindowPos(s.x, s.y, s.w, s.h, s.fullscreen));
        EXPECT_EQ(app->IsFullScreen(), s.fullscreen);
        EXPECT_EQ(app->GetWindowRect().x, 0);
        EXPECT_EQ(app->GetWindowRect().y, 0);
        EXPECT_EQ(app->GetWindowRect().width, s.w);
        EXPECT_EQ(app->GetWindowRect().height, s.h);
        EXPECT_EQ(app->GetFullScreenRect().width, s.fullW);
        EXPECT_EQ(app->GetFullScreenRect().height, s.fullH);
    }
}

}  // namespace
