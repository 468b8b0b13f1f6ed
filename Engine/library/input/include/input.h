#pragma once
// The input state of the game and the queue that feeds it.
//
// The platform shell turns touches and typed characters into sInputEvent
// records and hands them to cInput::HandleInputEvent (main thread). Once per
// frame the game thread calls cInput::Update, which drains the queue into
// frame-stable state: per device the keys/buttons held, went down this frame
// and went up this frame, the typed text, the pointer position and its
// movement, the touches down and a two-touch pointer. Everything else reads
// that state during the frame.
//
// Went down and went up hold for exactly the frame that drained the event;
// held follows one frame after went down. A key or button changes at most
// once per frame: a release drained in the same frame as its press (or a
// press in the same frame as its release) waits for the next frame,
// together with the events queued after it, so a quick tap is one frame
// pressed at the press point and one frame released at the lift point.
#include <deque>
#include <map>
#include <string>

#include "math_lib.h"
#include "singleton.h"
#include "thread.h"

namespace input_const
{
// A key code names a device (bits 8 to 11) and a key of that device (bits 0
// to 7); device 15 means "no key".
enum enKeyCode : int
{
    KEY_CLOSE = 4,         // closes menus and prompts
    KEY_PASTE = 0x09,      // pressed with KEY_PASTE_CHORD held: paste
    KEY_DIGIT_1 = 18,
    KEY_DELETE = 0x33,
    KEY_ESCAPE = 53,
    KEY_END = 119,
    KEY_HOME = 115,
    KEY_F1 = 122,
    KEY_LEFT = 123,
    KEY_RIGHT = 124,
    KEY_CONFIRM = 0x100,      // device 1, key 0
    KEY_PASTE_CHORD = 0x102,  // device 1, key 2
    POINTER_BUTTON_0 = 0x200, // the first pointer button (also the first touch)
    POINTER_BUTTON_1 = 0x201,
    KEY_NONE = 0xF00,
};

inline int KeyCodeDevice(int code) { return (code >> 8) & 0xF; }
inline int KeyCodeKey(int code) { return code & 0xFF; }
inline int MakeKeyCode(int device, int key) { return ((device & 0xF) << 8) | (key & 0xFF); }
}  // namespace input_const

enum enInputEventType : int
{
    MOUSE_DOWN = 1,  // pointer button `id` went down at (x, y, z)
    MOUSE_UP = 2,    // pointer button `id` went up at (x, y, z)
    MOUSE_MOVE = 3,  // pointer moved to (x, y, z)
    TOUCH_DOWN = 4,  // a finger with the new id `id` touched the screen
    TOUCH_MOVE = 5,  // touch `id` moved
    TOUCH_UP = 6,    // touch `id` ended (or was cancelled)
    KEY_DOWN = 7,    // key code `id` (a keyboard key, or a key of device 1) went down;
                     // `text` is typed text
    KEY_UP = 8,      // key code `id` went up
    KEY_CHAR = 9,    // `text` was typed (U+0008 deletes backwards)
};

enum enInputDevice : int
{
    DEVICE_KEYBOARD = 0,  // indexed by input_const::enKeyCode
    DEVICE_BUTTONS = 1,   // 4 buttons (key codes 0x100 to 0x103; 0x100 confirms)
    DEVICE_POINTER = 2,   // mouse buttons; button 0 is also the first finger
    DEVICE_AUX_0 = 3,
    DEVICE_AUX_1 = 4,
    DEVICE_AUX_2 = 5,
    DEVICE_AUX_3 = 6,
    DEVICE_MULTITOUCH = 7,  // the two-finger pointer
    DEVICE_COUNT = 8,
};

// One input event as the producer fills it.
struct sInputEvent
{
    int type = 0;       // enInputEventType; other values are ignored
    int id = 0;         // touch id, button index or key code; 0 otherwise
    std::wstring text;  // characters of a text or key event
    float x = 0.f;      // screen pixels, origin top left, y down
    float y = 0.f;
    float z = 0.f;      // 0 from touch screens

    sInputEvent() = default;
    sInputEvent(int type_, int id_, const std::wstring& text_ = std::wstring(), float x_ = 0.f,
                float y_ = 0.f, float z_ = 0.f)
        : type(type_), id(id_), text(text_), x(x_), y(y_), z(z_)
    {
    }
};

class cInput : public Singletone<cInput>
{
public:
    // One finger down, with the last position reported for it.
    struct sTouchState
    {
        int id = 0;
        float x = 0.f;
        float y = 0.f;
        float z = 0.f;
    };

    // A flag in the key tables is 128 when set, 0 when clear.
    static constexpr unsigned char FLAG_SET = 128;
    static constexpr int TABLE_SIZE = 256;

    cInput();
    ~cInput() override;

    // Does nothing; answers true.
    bool Initialize(bool);

    // Any thread. Queues a copy of `e` for the next Update. A pointer move
    // (MOUSE_MOVE, TOUCH_MOVE) replaces a queued move of the same type and
    // id, so a slow frame never works through a backlog of moves; every
    // other event is kept, in order.
    void HandleInputEvent(const sInputEvent& e);

    // Game thread, once per frame before anything reads the state: drains
    // the queue into the state below. `dt` is not used; answers true.
    bool Update(float dt);
    // The last step of Update: recomputes the two-touch pointer.
    void UpdateMultitouchDevice();

    // Copies the text typed during the last Update; answers true.
    bool GetPressedKeys(std::wstring& out) const;
    const std::wstring& GetPressedKeys() const { return m_text; }

    // Key and button state of the last Update. Out-of-range devices or keys
    // read as clear.
    bool IsPressed(int device, int key) const;   // went down this frame
    bool IsHeld(int device, int key) const;      // down since an earlier frame
    bool IsReleased(int device, int key) const;  // went up this frame
    bool IsPressed(input_const::enKeyCode code) const;
    bool IsHeld(input_const::enKeyCode code) const;
    bool IsReleased(input_const::enKeyCode code) const;
    // The raw tables (TABLE_SIZE bytes each); a table of zeros for an
    // out-of-range device.
    const unsigned char* GetHeldTable(int device) const;
    const unsigned char* GetDownTable(int device) const;
    const unsigned char* GetUpTable(int device) const;
    int GetKeyCount(int device) const;
    // Key code of the last KEY_DOWN or KEY_UP drained.
    int GetLastKey() const { return m_lastKey; }

    // Position and movement during the last Update. The pointer is at
    // (-1, -1, 0) when no finger is down (from the frame after the last one
    // lifted); the two-touch device is at the midpoint of the first two
    // fingers with z their distance.
    const cVector3d& GetPosition(int device) const;
    const cVector3d& GetMovement(int device) const;
    const cVector3d& GetPointerPosition() const { return GetPosition(DEVICE_POINTER); }
    const cVector3d& GetPointerMovement() const { return GetMovement(DEVICE_POINTER); }
    const cVector3d& GetMultitouchPosition() const { return GetPosition(DEVICE_MULTITOUCH); }

    // Fingers down, in the order they touched.
    const std::deque<sTouchState>& GetTouches() const { return m_touches; }
    int GetTouchCount() const { return static_cast<int>(m_touches.size()); }
    bool IsTouchDown() const { return m_touchDown; }
    bool IsSecondTouch() const { return m_secondTouch; }
    int GetPrimaryTouchId() const { return m_primaryTouch; }
    int GetSecondaryTouchId() const { return m_secondaryTouch; }

    // Events waiting for the next Update.
    int GetQueuedCount() const;

    // Forgets every queued event, finger, flag and position (as at
    // construction); for a restart of the input state.
    void Reset();

private:
    struct sDevice
    {
        unsigned char held[TABLE_SIZE];
        unsigned char down[TABLE_SIZE];
        unsigned char up[TABLE_SIZE];
        int count;
    };

    void Handle(const sInputEvent& e);
    // The device a key event's code names (the keyboard or device 1), or
    // null for any other code.
    sDevice* KeyDevice(int code) const;
    // Whether the event releases a key or button that went down in this
    // frame's drain, or presses one that went up in it.
    bool ChangesKeyAgain(const sInputEvent& e) const;
    std::deque<sTouchState>::iterator FindTouch(int id);
    void PromoteHeld(sDevice& d);

    std::wstring m_text;
    int m_lastKey = 0;
    sDevice* m_devices;  // DEVICE_COUNT of them, owned
    cVector3d m_movement[DEVICE_COUNT];
    cVector3d m_position[DEVICE_COUNT];
    mutable cCriticalSection m_queueLock;
    std::deque<sInputEvent> m_queue;
    std::deque<sTouchState> m_touches;
    int m_primaryTouch = 0;
    int m_secondaryTouch = 0;
    bool m_touchDown = false;
    bool m_secondTouch = false;
    bool m_justReleased = false;
};

// Filters key releases for screens that must see a release only once. No
// operation adds entries, so IsKeyUp answers false.
class cInputCutOff : public Singletone<cInputCutOff>
{
public:
    struct sKeyState
    {
        bool releasePending = false;
    };

    cInputCutOff() = default;
    ~cInputCutOff() override = default;

    // When `code` has a pending release, clears it and answers true (once per
    // release); otherwise false.
    bool IsKeyUp(input_const::enKeyCode code);

private:
    std::map<input_const::enKeyCode, sKeyState> m_keys;
};
