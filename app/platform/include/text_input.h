#pragma once
// Typed text on this platform: SDL's text events become the input queue's
// text events (cInput, KEY_CHAR), and the "on-screen keyboard" is SDL's text
// input mode.
//
//     SDL_Event e;
//     while (SDL_PollEvent(&e)) {
//         if (QueueTextInputEvent(e))
//             continue;
//         ...touches, window events...
//     }
//     ApplySoftKeyboardState();   // the event loop's thread
//
// While the text field of the text entry window is open (text_field.h), the
// typed text goes to it instead of the queue.  Characters come as they were typed; Backspace (also held, with the
// system's key repeat) is the character 8 and Return or keypad Enter the
// line feed 10, which is how the edit fields read deletion and confirmation.
#include <string>

union SDL_Event;

// The typed text of an event (its characters, Backspace as 8, Return as
// 10); false for every other event.
bool TypedTextOf(const SDL_Event& event, std::wstring& text);

// Typed text on its way to the game: into the text entry window's field
// while it is open, else into cInput's queue.
void QueueTypedText(const std::wstring& text);

// Queues the event's typed text (QueueTypedText); false (nothing queued)
// for every other event.
bool QueueTextInputEvent(const SDL_Event& event);

// What the last ShowSoftKeyboard asked for (false at start).
bool IsSoftKeyboardShown();

// Starts or stops SDL's text input as ShowSoftKeyboard last asked; call it
// on the thread that runs the event loop.  Does nothing without SDL video.
void ApplySoftKeyboardState();
