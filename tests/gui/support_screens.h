#pragma once
// The fixture of the screens' tests: the shipped packs on the headless
// device (GameBundleTest), the screens' seams and object types installed, a
// fresh profile active, the level list read and the tutorial-hint manager
// under the camera.  A case builds the screen it looks at under the camera
// and drives it with frames and touches.
//
//     class MyScreenTest : public ScreensTest {};
//     TEST_F(MyScreenTest, TheWindowOpens) {
//         cGameForm* w = Hang(new CreditsWindow("credits", nullptr));
//         w->Run();
//         Frames(10);
//         Tap(cVector3d(0, 0, 0));          // a touch down and up, two frames
//         sViewImage frame;
//         Draw(frame, "credits.png");
//     }
#include <memory>
#include <string>
#include <vector>

#include "help_manager.h"
#include "profile.h"
#include "support_game_bundle.h"

// The trophies awarded through the game core's hooks while a case runs.
struct sTrophyLog {
    std::vector<std::string> won;       // "id:level"
    std::vector<std::string> checked;   // "id:value"
    void Install();
    static sTrophyLog* sm_active;
};

class ScreensTest : public GameBundleTest, public cGameObject::iDeletionListener {
protected:
    void SetUp() override;
    void TearDown() override;

    // The object made without a parent hung under the camera (the scene's
    // queue carried out); deleted at the end of the case unless the case
    // deletes it.
    template <class T>
    T* Hang(T* object)
    {
        HangObject(object);
        return object;
    }
    void HangObject(cGameObject* object);

    // Frames of the scene's update of dt seconds each; until the predicate
    // holds (at most `limit` frames; false when it never did).
    void Frames(int count, float dt = 1.f / 30.f);
    template <class F>
    bool FramesUntil(F done, int limit = 600, float dt = 1.f / 30.f)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            Frames(1, dt);
        }
        return done();
    }
    // The pointer at a point of the screen (x right, y up, from the
    // centre): goes down / is held and moved there / goes up; each is one
    // frame's input and update.
    void Press(const cVector3d& at);
    void Hold(const cVector3d& at);
    void Release(const cVector3d& at);
    // A quick tap: down in one frame, up in the next.
    void Tap(const cVector3d& at);
    // A keyboard key going down (and up in the next frame).
    void Key(int code);
    // The screen position of an object.
    static cVector3d At(const cGameObject* object);

    std::unique_ptr<Profile> profile;
    HelpManager* help = nullptr;
    sTrophyLog trophies;  // what the case's screens award

    void OnObjectDeleted(cGameObject* object) override;

private:
    void Pointer(int type, const cVector3d& at);
    std::vector<cGameObject*> m_hung;
};

