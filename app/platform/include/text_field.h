#pragma once
// The native text field of the text entry window on this platform: an edit
// buffer of the engine fed with typed text.  ShowTextField opens it over a
// text object, starting with that object's current "text" (the entry
// window's start value); typed characters are appended when the object's
// font can draw them, Backspace (8) deletes the last character, Return (a
// line feed, 10) closes the field, and HideTextField closes it from the
// game.  GetUserProfileName reads the text and whether the field is closed.
//
//     // the event loop: QueueTextInputEvent (text_input.h) hands SDL's typed
//     // text to the open field instead of the game's input queue, so the
//     // shell calls nothing more; another source of typed text would call
//     FeedTextField(typed);
//
//     // tests:
//     ShowTextField(editObject);
//     FeedTextField(L"Anna\n");
//     std::wstring text; bool closed;
//     GetUserProfileName(text, closed);   // L"Anna", true
//
// The object's text and the test of a character against its font come from
// the engine (SetTextFieldObjectAccess, declared in platform.h); without
// them the field starts empty and keeps every character from the space on.  The field keeps at most
// kTextFieldMaxLength characters.
//
// Threads: every function takes the field's lock, so the event loop feeds
// it while the game thread reads it.
#include <cstddef>
#include <string>

constexpr std::size_t kTextFieldMaxLength = 16;

// Applies typed text to the open field, in order (nothing while it is
// closed).  Answers whether the field took the text (it was open).
bool FeedTextField(const std::wstring& typed);

// Whether the field is open for editing.
bool IsTextFieldOpen();

// Closes the field and forgets its object and text (tests, shutdown).
void ResetTextField();
