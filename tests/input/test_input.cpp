#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "input.h"

namespace {

class InputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        in = Singletone<cInput>::instance();
        in->Reset();
    }
    void TearDown() override { in->Reset(); }

    void Q(int type, int id, float x = 0.f, float y = 0.f, float z = 0.f)
    {
        in->HandleInputEvent(sInputEvent(type, id, std::wstring(), x, y, z));
    }
    void Text(const std::wstring& t) { in->HandleInputEvent(sInputEvent(KEY_CHAR, 0, t)); }
    void Frame() { EXPECT_TRUE(in->Update(0.016f)); }

    void ExpectPointer(float x, float y, float z)
    {
        const cVector3d& p = in->GetPointerPosition();
        EXPECT_FLOAT_EQ(p.x, x);
        EXPECT_FLOAT_EQ(p.y, y);
        EXPECT_FLOAT_EQ(p.z, z);
    }

    cInput* in = nullptr;
};

// Flags of one key in one frame: went down, held, went up.
struct Flags {
    bool down, held, up;
};

struct FlagCase {
    const char* name;
    std::vector<std::vector<char>> frames;  // 'd' press, 'u' release, per frame
    std::vector<Flags> expected;            // after each frame
};

// The same press/release rules apply to keyboard keys, the keys of device 1
// and pointer buttons.
TEST_F(InputTest, WentDownHeldWentUpAcrossFrames)
{
    const FlagCase cases[] = {
        {"press, hold, release",
         {{'d'}, {}, {}, {'u'}, {}},
         {{true, false, false}, {false, true, false}, {false, true, false}, {false, false, true},
          {false, false, false}}},
        // A key changes once per frame: the second change waits.
        {"press and release in one frame",
         {{'d', 'u'}, {}, {}},
         {{true, false, false}, {false, false, true}, {false, false, false}}},
        {"two taps in one frame",
         {{'d', 'u', 'd', 'u'}, {}, {}, {}, {}},
         {{true, false, false}, {false, false, true}, {true, false, false}, {false, false, true},
          {false, false, false}}},
        {"release then press in one frame",
         {{'d'}, {}, {'u', 'd'}, {}, {}},
         {{true, false, false}, {false, true, false}, {false, false, true}, {true, false, false},
          {false, true, false}}},
    };
    struct Source {
        const char* name;
        int device, key, id, downType, upType;  // id: what the event carries
    };
    const Source sources[] = {
        {"keyboard", DEVICE_KEYBOARD, 53, 53, KEY_DOWN, KEY_UP},
        {"device 1", DEVICE_BUTTONS, 1, 0x101, KEY_DOWN, KEY_UP},
        {"pointer", DEVICE_POINTER, 1, 1, MOUSE_DOWN, MOUSE_UP},
    };
    for (const Source& s : sources)
        for (const FlagCase& c : cases)
        {
            SCOPED_TRACE(std::string(s.name) + ": " + c.name);
            in->Reset();
            for (size_t f = 0; f < c.frames.size(); ++f)
            {
                SCOPED_TRACE(f);
                for (char op : c.frames[f])
                    Q(op == 'd' ? s.downType : s.upType, s.id, 5.f, 6.f);
                Frame();
                EXPECT_EQ(in->IsPressed(s.device, s.key), c.expected[f].down);
                EXPECT_EQ(in->IsHeld(s.device, s.key), c.expected[f].held);
                EXPECT_EQ(in->IsReleased(s.device, s.key), c.expected[f].up);
                // Neighbouring entries stay clear.
                EXPECT_FALSE(in->IsPressed(s.device, s.key + 1) || in->IsHeld(s.device, s.key + 1));
            }
        }
    // The key-code form reaches the same tables.
    in->Reset();
    Q(KEY_DOWN, input_const::KEY_ESCAPE);
    Q(MOUSE_DOWN, 0);
    Frame();
    EXPECT_TRUE(in->IsPressed(input_const::KEY_ESCAPE));
    EXPECT_TRUE(in->IsPressed(input_const::POINTER_BUTTON_0));
    EXPECT_FALSE(in->IsPressed(input_const::KEY_NONE));
    EXPECT_EQ(in->GetLastKey(), 53);
}

// Only keys below a device's count become held (the keyboard has 255, the
// pointer 5, device 1 four), key codes of device 1 reach its table, and
// out-of-range ids are dropped without touching memory.
TEST_F(InputTest, HeldOnlyBelowTheCountAndBadIdsIgnored)
{
    Q(KEY_DOWN, 254);
    Q(KEY_DOWN, 255);
    Q(MOUSE_DOWN, 4);
    Q(MOUSE_DOWN, 5);
    Q(KEY_DOWN, input_const::KEY_CONFIRM);
    Q(KEY_DOWN, 0x104);
    Q(KEY_DOWN, 0x200);  // a pointer button is no key
    Q(KEY_DOWN, 0x1000);
    Q(KEY_DOWN, -1);
    Q(MOUSE_UP, 1000);
    Q(42, 1);  // unknown type
    Frame();
    Frame();
    EXPECT_TRUE(in->IsHeld(DEVICE_KEYBOARD, 254));
    EXPECT_FALSE(in->IsHeld(DEVICE_KEYBOARD, 255));
    EXPECT_TRUE(in->IsHeld(DEVICE_POINTER, 4));
    EXPECT_FALSE(in->IsHeld(DEVICE_POINTER, 5));
    EXPECT_TRUE(in->IsHeld(input_const::KEY_CONFIRM));
    EXPECT_FALSE(in->IsHeld(DEVICE_BUTTONS, 4));
    EXPECT_FALSE(in->IsHeld(DEVICE_POINTER, 0));
    EXPECT_FALSE(in->IsHeld(DEVICE_KEYBOARD, 0));
    EXPECT_EQ(in->GetKeyCount(DEVICE_KEYBOARD), 255);
    EXPECT_EQ(in->GetKeyCount(DEVICE_POINTER), 5);
    EXPECT_EQ(in->GetKeyCount(DEVICE_MULTITOUCH), 255);
    EXPECT_EQ(in->GetHeldTable(99)[0], 0);
}

// Equal characters typed within one frame (two "a", two backspaces) all
// arrive, in order, together with the text of key-down events.
TEST_F(InputTest, TypedTextKeepsEveryCharacterInOrder)
{
    Text(L"a");
    Text(L"a");
    Text(L"\b");
    Text(L"\b");
    in->HandleInputEvent(sInputEvent(KEY_DOWN, 11, L"b"));
    Text(L"\x00e9\x4e2d");
    Text(L"a");
    EXPECT_EQ(in->GetQueuedCount(), 7);
    Frame();
    std::wstring text;
    EXPECT_TRUE(in->GetPressedKeys(text));
    EXPECT_EQ(text, L"aa\b\bb\x00e9\x4e2d" L"a");
    EXPECT_EQ(in->GetQueuedCount(), 0);
    Frame();
    EXPECT_TRUE(in->GetPressedKeys(text));
    EXPECT_EQ(text, L"");
}

// Pending moves of the same finger (or the mouse) collapse into the newest;
// moves of different fingers and all other events stay.
TEST_F(InputTest, OnlyPointerMovesCoalesce)
{
    struct Ev {
        int type, id;
        float x;
    };
    struct Case {
        const char* name;
        std::vector<Ev> events;
        int queued;
    };
    const Case cases[] = {
        {"three moves of one finger", {{TOUCH_MOVE, 1, 1}, {TOUCH_MOVE, 1, 2}, {TOUCH_MOVE, 1, 3}}, 1},
        {"moves of two fingers", {{TOUCH_MOVE, 1, 1}, {TOUCH_MOVE, 2, 2}, {TOUCH_MOVE, 1, 3}}, 2},
        {"mouse moves", {{MOUSE_MOVE, 0, 1}, {MOUSE_MOVE, 0, 2}}, 1},
        {"equal key presses", {{KEY_DOWN, 3, 0}, {KEY_UP, 3, 0}, {KEY_DOWN, 3, 0}}, 3},
        {"equal mouse presses", {{MOUSE_DOWN, 0, 1}, {MOUSE_UP, 0, 1}, {MOUSE_DOWN, 0, 1}}, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        in->Reset();
        for (const Ev& e : c.events)
            Q(e.type, e.id, e.x, e.x);
        EXPECT_EQ(in->GetQueuedCount(), c.queued);
    }

    // The finger ends at the newest position; the movement covers the frame.
    in->Reset();
    Q(TOUCH_DOWN, 1, 10, 10);
    Frame();
    Q(TOUCH_MOVE, 1, 20, 25);
    Q(TOUCH_MOVE, 1, 30, 35);
    Q(TOUCH_MOVE, 1, 40, 45);
    Frame();
    ExpectPointer(40, 45, 0);
    EXPECT_FLOAT_EQ(in->GetPointerMovement().x, 30);
    EXPECT_FLOAT_EQ(in->GetPointerMovement().y, 35);
    ASSERT_EQ(in->GetTouchCount(), 1);
    EXPECT_FLOAT_EQ(in->GetTouches()[0].x, 40);
}

// A tap drained within one frame is seen as a press at the touch point in
// that frame and as a release at the lift point in the next; the events
// queued after the release wait with it, in order.
TEST_F(InputTest, TapWithinOneFrameIsPressedThenReleasedThenPointerLeaves)
{
    Q(TOUCH_DOWN, 7, 50, 60);
    Q(TOUCH_UP, 7, 52, 61);
    Text(L"x");
    Frame();
    EXPECT_TRUE(in->IsPressed(DEVICE_POINTER, 0));
    EXPECT_FALSE(in->IsReleased(DEVICE_POINTER, 0));
    ExpectPointer(50, 60, 0);
    EXPECT_EQ(in->GetTouchCount(), 1);
    EXPECT_TRUE(in->IsTouchDown());
    EXPECT_EQ(in->GetPressedKeys(), L"");
    EXPECT_EQ(in->GetQueuedCount(), 2);

    Frame();
    EXPECT_TRUE(in->IsReleased(DEVICE_POINTER, 0));
    EXPECT_FALSE(in->IsPressed(DEVICE_POINTER, 0));
    EXPECT_FALSE(in->IsHeld(DEVICE_POINTER, 0));
    ExpectPointer(52, 61, 0);  // a release over a button is seen there
    EXPECT_EQ(in->GetTouchCount(), 0);
    EXPECT_FALSE(in->IsTouchDown());
    EXPECT_EQ(in->GetPressedKeys(), L"x");

    Frame();
    ExpectPointer(-1, -1, 0);
    EXPECT_FALSE(in->IsReleased(DEVICE_POINTER, 0));
    EXPECT_FLOAT_EQ(in->GetPointerMovement().x, -53);
    Frame();
    ExpectPointer(-1, -1, 0);
    EXPECT_FLOAT_EQ(in->GetPointerMovement().x, 0);
}

TEST_F(InputTest, TwoFingersDriveTheTwoTouchPointer)
{
    Q(TOUCH_DOWN, 1, 100, 100);
    Frame();
    EXPECT_TRUE(in->IsPressed(DEVICE_POINTER, 0));
    Q(TOUCH_DOWN, 2, 200, 100);
    Frame();
    // The second finger does not press button 0 again.
    EXPECT_FALSE(in->IsPressed(DEVICE_POINTER, 0));
    EXPECT_TRUE(in->IsHeld(DEVICE_POINTER, 0));
    EXPECT_EQ(in->GetTouchCount(), 2);
    ExpectPointer(100, 100, 0);
    const cVector3d& multi = in->GetMultitouchPosition();
    EXPECT_FLOAT_EQ(multi.x, 150);
    EXPECT_FLOAT_EQ(multi.y, 100);
    EXPECT_FLOAT_EQ(multi.z, 100);

    // Spread: 3-4-5 triangle.
    Q(TOUCH_MOVE, 2, 130, 140);
    Frame();
    EXPECT_FLOAT_EQ(in->GetMultitouchPosition().x, 115);
    EXPECT_FLOAT_EQ(in->GetMultitouchPosition().y, 120);
    EXPECT_FLOAT_EQ(in->GetMultitouchPosition().z, 50);
    ExpectPointer(100, 100, 0);  // only the primary moves the pointer

    // The mouse has no say while a finger is down.
    Q(MOUSE_MOVE, 0, 5, 5);
    Q(MOUSE_DOWN, 1, 5, 5);
    Frame();
    ExpectPointer(100, 100, 0);
    EXPECT_FALSE(in->IsPressed(DEVICE_POINTER, 1));

    // Lifting the first finger releases button 0; the second takes over.
    Q(TOUCH_UP, 1, 101, 102);
    Frame();
    EXPECT_TRUE(in->IsReleased(DEVICE_POINTER, 0));
    EXPECT_TRUE(in->IsTouchDown());
    EXPECT_FALSE(in->IsSecondTouch());
    EXPECT_EQ(in->GetPrimaryTouchId(), 2);
    ExpectPointer(101, 102, 0);
    EXPECT_FLOAT_EQ(in->GetMultitouchPosition().x, 101);  // one finger: follows the pointer
    Q(TOUCH_MOVE, 2, 300, 310);
    Frame();
    ExpectPointer(300, 310, 0);
    EXPECT_FLOAT_EQ(in->GetPointerMovement().x, 199);

    Q(TOUCH_UP, 2, 300, 310);
    Frame();
    Frame();
    ExpectPointer(-1, -1, 0);
    EXPECT_EQ(in->GetTouchCount(), 0);

    // With no finger down, the mouse drives the pointer again.
    Q(MOUSE_DOWN, 0, 7, 8, 1);
    Frame();
    EXPECT_TRUE(in->IsPressed(DEVICE_POINTER, 0));
    ExpectPointer(7, 8, 1);
}

TEST_F(InputTest, TouchUpWithoutTouchDownLogsAndKeepsTheList)
{
    Q(TOUCH_DOWN, 1, 10, 10);
    Frame();
    Q(TOUCH_MOVE, 9, 70, 70);  // unknown finger: silently ignored
    Q(TOUCH_UP, 9, 70, 70);
    testing::internal::CaptureStderr();
    Frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("TOUCH_UP appeared befor TOUCH_DOWN for id: 9"), std::string::npos) << err;
    ASSERT_EQ(in->GetTouchCount(), 1);
    EXPECT_EQ(in->GetTouches()[0].id, 1);
    EXPECT_TRUE(in->IsHeld(DEVICE_POINTER, 0));
    EXPECT_FALSE(in->IsReleased(DEVICE_POINTER, 0));
    ExpectPointer(10, 10, 0);
}

// A producer thread queues while the game thread drains frame after frame:
// every character arrives exactly once and in order, and the finger ends
// where it was last reported.
TEST_F(InputTest, QueueFedFromAnotherThread)
{
    const int kChars = 3000;
    std::atomic<bool> done{false};
    Q(TOUCH_DOWN, 1, 0, 0);
    std::thread producer([&] {
        for (int i = 0; i < kChars; ++i)
        {
            Text(std::wstring(1, i % 3 == 0 ? L'x' : L'y'));
            Q(TOUCH_MOVE, 1, static_cast<float>(i), 1.f);
        }
        done = true;
    });
    std::wstring all;
    while (!done)
    {
        Frame();
        all += in->GetPressedKeys();
    }
    producer.join();
    Frame();
    all += in->GetPressedKeys();

    std::wstring expected;
    for (int i = 0; i < kChars; ++i)
        expected += i % 3 == 0 ? L'x' : L'y';
    EXPECT_EQ(all, expected);
    ExpectPointer(kChars - 1, 1, 0);
}

TEST(InputCutOff, NoKeyIsEverReportedUp)
{
    cInputCutOff* cut = Singletone<cInputCutOff>::instance();
    for (input_const::enKeyCode code : {input_const::KEY_CLOSE, input_const::KEY_ESCAPE,
                                        input_const::KEY_CONFIRM, input_const::KEY_NONE})
    {
        EXPECT_FALSE(cut->IsKeyUp(code));
        EXPECT_FALSE(cut->IsKeyUp(code));
    }
}

}  // namespace
