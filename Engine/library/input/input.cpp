/*
 * Turns queued input events into per-frame key, pointer, touch and text state. A producer thread
 * only appends to the locked queue; Update swaps that queue out and feeds the events one at a time
 * through ChangesKeyAgain and Handle, and all other state is touched without the lock, so it
 * belongs to the game thread. Update first ages last frame's flags, then drains, then derives
 * pointer movement and the two-touch position, and each step relies on the one before. Touches
 * drive button 0 of the pointer device, so readers see a finger and a mouse through the same
 * tables.
 */
#include "input.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "log.h"

namespace
{
// Buttons per device; the keyboard has 255 (not 256).
const int kDeviceCounts[DEVICE_COUNT] = {255, 4, 5, 15, 15, 15, 15, 255};

// Lets the table getters return a readable TABLE_SIZE buffer instead of null for a bad device.
const unsigned char kZeroTable[cInput::TABLE_SIZE] = {};
const cVector3d kZeroVector;

bool ValidDevice(int device)
{
    return device >= 0 && device < DEVICE_COUNT;
}

// Checks against the table size, not the device's own count, so it guards memory bounds only.
bool ValidKey(int key)
{
    return key >= 0 && key < cInput::TABLE_SIZE;
}

bool IsPointerMove(int type)
{
    return type == MOUSE_MOVE || type == TOUCH_MOVE;
}
}  // namespace

// ---------------------------------------------------------------------------
// cInput

cInput::cInput() : m_devices(new sDevice[DEVICE_COUNT])
{
    // sDevice holds only byte arrays and an int, so a memset is a valid clear. It wipes count as
    // well, which is why the counts are filled in afterwards.
    std::memset(m_devices, 0, sizeof(sDevice) * DEVICE_COUNT);
    for (int i = 0; i < DEVICE_COUNT; ++i)
        m_devices[i].count = kDeviceCounts[i];
}

cInput::~cInput()
{
    delete[] m_devices;
}

bool cInput::Initialize(bool)
{
    return true;
}

void cInput::HandleInputEvent(const sInputEvent& e)
{
    cCriticalSectionLock lock(m_queueLock);
    if (IsPointerMove(e.type))
    {
        // Only the newest pending move of a pointer or finger matters: each
        // event carries its full position. Presses, releases, key strokes and
        // typed characters are never merged, so two equal characters typed
        // within one frame both arrive.
        m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                     [&e](const sInputEvent& q) {
                                         // The old move is dropped and the new one goes to the
                                         // back, so it can pass events queued between them: move
                                         // A, press, move B becomes press, move B. The press still
                                         // lands correctly because it carries its own position.
                                         return q.type == e.type && q.id == e.id && q.text == e.text;
                                     }),
                      m_queue.end());
    }
    m_queue.push_back(e);
}

// Ages one device by a frame: the up flags expire, and a key that went down last frame becomes
// held. A key released since then is not promoted, because its release already cleared down.
void cInput::PromoteHeld(sDevice& d)
{
    std::memset(d.up, 0, sizeof(d.up));
    for (int k = 0; k < d.count && k < TABLE_SIZE; ++k)
    {
        if (d.held[k] == 0 && d.down[k] != 0)
            d.held[k] = FLAG_SET;
    }
    std::memset(d.down, 0, sizeof(d.down));
}

bool cInput::Update(float)
{
    // Typed text lasts one frame; characters put back by the drain are appended by the Update that
    // finally handles them.
    m_text.clear();
    const cVector3d old = m_position[DEVICE_POINTER];
    cVector3d position = old;
    if (!m_touchDown && m_justReleased)
    {
        position = cVector3d(-1.f, -1.f, 0.f);
        m_justReleased = false;
    }
    // Kept across the drain so touch and pointer events can move it.
    m_position[DEVICE_POINTER] = position;

    // Must run before the drain, or this frame's presses would turn into held at once and lose
    // their down flag. Clearing up and down here also means the first queued event can never be
    // deferred, so each Update with a non-empty queue handles at least one event.
    PromoteHeld(m_devices[DEVICE_KEYBOARD]);
    PromoteHeld(m_devices[DEVICE_BUTTONS]);
    PromoteHeld(m_devices[DEVICE_POINTER]);

    // Take the whole queue in one short locked step; the producer may go on
    // queueing for the next frame while this one is handled.
    std::deque<sInputEvent> events;
    {
        cCriticalSectionLock lock(m_queueLock);
        events.swap(m_queue);
    }
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        // Asked just before each event is handled, since the answer depends on the flags set by
        // the events before it in this drain.
        if (ChangesKeyAgain(events[i]))
        {
            // A key changes once per frame: a release after its press (or a
            // press after its release) and what followed it wait for the
            // next frame, so every reader sees the press (went down, the
            // pointer where it was pressed) in one frame and the release in
            // another.
            cCriticalSectionLock lock(m_queueLock);
            // Goes in at the front, ahead of whatever the producer queued meanwhile, to keep the
            // order. With press, release, character drained, i is 1: the release and the character
            // return to the queue and the press stays handled.
            m_queue.insert(m_queue.begin(), events.begin() + static_cast<std::ptrdiff_t>(i), events.end());
            break;
        }
        Handle(events[i]);
    }

    // Movement of the pointer during this frame (the step to (-1, -1) after
    // the last finger lifted counts too).
    m_movement[DEVICE_POINTER] = m_position[DEVICE_POINTER] - old;
    // Runs after the drain because it copies the final pointer position and reads the final touch
    // list.
    UpdateMultitouchDevice();
    return true;
}

cInput::sDevice* cInput::KeyDevice(int code) const
{
    // KeyCodeDevice masks to four bits, so without this check 0x1005 would pass as key 5 of the
    // keyboard.
    if (code < 0 || code > 0xFFF)
        return nullptr;
    const int device = input_const::KeyCodeDevice(code);
    if (device != DEVICE_KEYBOARD && device != DEVICE_BUTTONS)
        return nullptr;
    return &m_devices[device];
}

// Mirrors the conditions under which Handle sets the up and down flags; a change to one needs the
// same change in the other. Mouse events are not deferred while a finger is down, since Handle
// drops them then.
bool cInput::ChangesKeyAgain(const sInputEvent& e) const
{
    const sDevice& pointer = m_devices[DEVICE_POINTER];
    switch (e.type)
    {
    case MOUSE_DOWN:
        return !m_touchDown && ValidKey(e.id) && pointer.up[e.id] != 0;
    case MOUSE_UP:
        return !m_touchDown && ValidKey(e.id) && pointer.down[e.id] != 0;
    case TOUCH_DOWN:
        return !m_touchDown && pointer.up[0] != 0;  // the new first finger presses button 0
    case TOUCH_UP:
        // Only the primary finger's lift releases button 0, so other fingers may come and go
        // within one frame.
        return m_touchDown && e.id == m_primaryTouch && pointer.down[0] != 0;
    case KEY_DOWN:
    case KEY_UP:
    {
        const sDevice* device = KeyDevice(e.id);
        if (device == nullptr)
            return false;
        const int key = input_const::KeyCodeKey(e.id);
        return (e.type == KEY_DOWN ? device->up[key] : device->down[key]) != 0;
    }
    default:
        return false;
    }
}

void cInput::Handle(const sInputEvent& e)
{
    sDevice& pointer = m_devices[DEVICE_POINTER];
    cVector3d& position = m_position[DEVICE_POINTER];

    switch (e.type)
    {
    case MOUSE_DOWN:
    case MOUSE_UP:
    case MOUSE_MOVE:
        if (m_touchDown)
            return;  // a finger owns the pointer
        if (e.type != MOUSE_MOVE)
        {
            if (!ValidKey(e.id))
            {
                LOG_WARNING("cInput: pointer button %d out of range", e.id);
                return;
            }
            if (e.type == MOUSE_DOWN)
            {
                pointer.down[e.id] = FLAG_SET;
            }
            else
            {
                pointer.up[e.id] = FLAG_SET;
                // Clearing held with the release keeps a button from reading as held and released
                // in the same frame.
                pointer.held[e.id] = 0;
                pointer.down[e.id] = 0;
            }
        }
        position = cVector3d(e.x, e.y, e.z);
        return;

    case TOUCH_DOWN:
    {
        sTouchState t;
        t.id = e.id;
        t.x = e.x;
        t.y = e.y;
        t.z = e.z;
        m_touches.push_back(t);
        // The first finger becomes primary and the next one secondary; further fingers are only
        // listed in m_touches.
        if (!m_touchDown)
        {
            m_primaryTouch = e.id;
            m_touchDown = true;
        }
        else if (!m_secondTouch)
        {
            m_secondaryTouch = e.id;
            m_secondTouch = true;
        }
        if (e.id == m_primaryTouch)
        {
            pointer.down[0] = FLAG_SET;
            position = cVector3d(e.x, e.y, e.z);
        }
        return;
    }

    case TOUCH_MOVE:
    {
        auto it = FindTouch(e.id);
        // A move for a finger that is not down is dropped, so it cannot create a touch.
        if (it == m_touches.end())
            return;
        it->x = e.x;
        it->y = e.y;
        it->z = e.z;
        if (m_touchDown && e.id == m_primaryTouch)
            position = cVector3d(e.x, e.y, e.z);
        return;
    }

    case TOUCH_UP:
    {
        auto it = FindTouch(e.id);
        if (it == m_touches.end())
            LOG_ERROR("TOUCH_UP appeared befor TOUCH_DOWN for id: %d", e.id);
        else
            m_touches.erase(it);

        if (m_touchDown && e.id == m_primaryTouch)
        {
            // Button 0 is released even when another finger remains. That finger takes over the
            // pointer without a new press, and the position stays at the lift point until it
            // moves.
            pointer.up[0] = FLAG_SET;
            pointer.held[0] = 0;
            pointer.down[0] = 0;
            position = cVector3d(e.x, e.y, 0.f);
            if (m_secondTouch)
            {
                m_primaryTouch = m_secondaryTouch;
                m_secondTouch = false;
            }
            else
            {
                m_touchDown = false;
                // The position stays at the lift point for this frame; the next Update moves it
                // away. A lift at (100, 50) thus gives a movement of (-101, -51) one frame later.
                m_justReleased = true;
            }
        }
        else if (m_secondTouch && e.id == m_secondaryTouch)
        {
            m_secondTouch = false;
            position.z = 0.f;
        }
        return;
    }

    case KEY_DOWN:
    case KEY_UP:
    {
        sDevice* device = KeyDevice(e.id);
        if (device == nullptr)
        {
            LOG_WARNING("cInput: key %d out of range", e.id);
            return;
        }
        const int key = input_const::KeyCodeKey(e.id);
        // Recorded only for codes that passed the device check, so a rejected code leaves the last
        // key unchanged.
        m_lastKey = e.id;
        if (e.type == KEY_DOWN)
        {
            m_text += e.text;
            device->down[key] = FLAG_SET;
        }
        else
        {
            device->up[key] = FLAG_SET;
            device->held[key] = 0;
            device->down[key] = 0;
        }
        return;
    }

    case KEY_CHAR:
        m_text += e.text;
        return;

    default:
        return;  // unknown types are ignored
    }
}

void cInput::UpdateMultitouchDevice()
{
    cVector3d& multi = m_position[DEVICE_MULTITOUCH];
    // With fewer than two tracked fingers this device simply follows the pointer.
    multi = m_position[DEVICE_POINTER];
    if (!(m_touchDown && m_secondTouch))
        return;
    auto first = FindTouch(m_primaryTouch);
    auto second = FindTouch(m_secondaryTouch);
    if (first == m_touches.end() || second == m_touches.end())
    {
        multi = cVector3d(0.f, 0.f, 0.f);
        return;
    }
    const float dx = second->x - first->x;
    const float dy = second->y - first->y;
    const float dz = second->z - first->z;
    // Fingers at (100, 100) and (400, 500) with z 0 give the midpoint (250, 300) and a z of 500.
    multi = cVector3d((first->x + second->x) * 0.5f, (first->y + second->y) * 0.5f,
                      std::sqrt(dz * dz + dx * dx + dy * dy));
}

std::deque<cInput::sTouchState>::iterator cInput::FindTouch(int id)
{
    return std::find_if(m_touches.begin(), m_touches.end(),
                        [id](const sTouchState& t) { return t.id == id; });
}

bool cInput::GetPressedKeys(std::wstring& out) const
{
    out = m_text;
    return true;
}

bool cInput::IsPressed(int device, int key) const
{
    return ValidDevice(device) && ValidKey(key) && m_devices[device].down[key] != 0;
}

bool cInput::IsHeld(int device, int key) const
{
    return ValidDevice(device) && ValidKey(key) && m_devices[device].held[key] != 0;
}

bool cInput::IsReleased(int device, int key) const
{
    return ValidDevice(device) && ValidKey(key) && m_devices[device].up[key] != 0;
}

bool cInput::IsPressed(input_const::enKeyCode code) const
{
    // KEY_NONE decodes to device 15, which fails the device check, so it always reads as not
    // pressed.
    return IsPressed(input_const::KeyCodeDevice(code), input_const::KeyCodeKey(code));
}

bool cInput::IsHeld(input_const::enKeyCode code) const
{
    return IsHeld(input_const::KeyCodeDevice(code), input_const::KeyCodeKey(code));
}

bool cInput::IsReleased(input_const::enKeyCode code) const
{
    return IsReleased(input_const::KeyCodeDevice(code), input_const::KeyCodeKey(code));
}

const unsigned char* cInput::GetHeldTable(int device) const
{
    // The pointer refers to the live table, whose contents change with the next Update; copy it to
    // compare frames.
    return ValidDevice(device) ? m_devices[device].held : kZeroTable;
}

const unsigned char* cInput::GetDownTable(int device) const
{
    return ValidDevice(device) ? m_devices[device].down : kZeroTable;
}

const unsigned char* cInput::GetUpTable(int device) const
{
    return ValidDevice(device) ? m_devices[device].up : kZeroTable;
}

int cInput::GetKeyCount(int device) const
{
    return ValidDevice(device) ? m_devices[device].count : 0;
}

const cVector3d& cInput::GetPosition(int device) const
{
    return ValidDevice(device) ? m_position[device] : kZeroVector;
}

const cVector3d& cInput::GetMovement(int device) const
{
    return ValidDevice(device) ? m_movement[device] : kZeroVector;
}

int cInput::GetQueuedCount() const
{
    cCriticalSectionLock lock(m_queueLock);
    return static_cast<int>(m_queue.size());
}

// Only the queue is cleared under the lock, so call this from the thread that runs Update. The
// device array is cleared in place, which keeps table pointers handed out earlier valid.
void cInput::Reset()
{
    {
        cCriticalSectionLock lock(m_queueLock);
        m_queue.clear();
    }
    std::memset(m_devices, 0, sizeof(sDevice) * DEVICE_COUNT);
    for (int i = 0; i < DEVICE_COUNT; ++i)
    {
        m_devices[i].count = kDeviceCounts[i];
        m_movement[i] = cVector3d();
        m_position[i] = cVector3d();
    }
    m_text.clear();
    m_lastKey = 0;
    m_touches.clear();
    m_primaryTouch = 0;
    m_secondaryTouch = 0;
    m_touchDown = false;
    m_secondTouch = false;
    m_justReleased = false;
}

// ---------------------------------------------------------------------------
// cInputCutOff

bool cInputCutOff::IsKeyUp(input_const::enKeyCode code)
{
    // Uses find rather than operator[], so asking about an unknown code does not add an entry.
    auto it = m_keys.find(code);
    if (it == m_keys.end() || !it->second.releasePending)
        return false;
    it->second.releasePending = false;
    return true;
}
