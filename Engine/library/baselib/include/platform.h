#pragma once
// Platform functions the engine calls. The engine declares them here; the
// application layer (app/) defines them for the machine it runs on.
#include <string>

#include "device_info.h"
#include "math_lib.h"

class cMemoryStream;

// Writes one console line (the text already ends with "\n").
void AddTextToLog(const char* text);

// The user's documents folder, without a trailing "/"; fixed at the first
// call (or by the app layer at start-up) and never fails.
const std::string& GetUserDirectory();

// The operating system's version as a float (major.minor, e.g. 6.1).
float GetOsVersion();

// The running device; built from DeviceModels::Unknown (19) until the app
// layer sets the detected one.
const DeviceInfo& GetPlatformType();

// Whether a phone-sized app runs on a tablet (never on this machine).
bool IsIPhoneAppOnIPad();

// The folder the app's resources (packs) come from, without a trailing "/":
// what the app layer set at start-up, else the working folder at the first
// call.
std::string GetResourceFilePath();

// ---------------------------------------------------------------------------
// The app's own settings (the property list and user defaults of a phone):
// one settings file of the app layer.

// The value of a setting, or `fallback` when the app's settings have none.
std::string GetAppSetting(const std::string& key, const std::string& fallback = std::string());
// A setting read as a switch ("1", "true", "yes", "on" / "0", "false", "no",
// "off"); `fallback` when missing or another text.
bool GetAppSettingBool(const std::string& key, bool fallback);
// The app's full bundle identifier (setting "bundle_identifier"), and its
// last dot-separated component.
std::string GetFullBundleName();
std::string GetBundleName();
// Whether the outside network may be used (setting "internet", off unless
// set: the outside services have local back ends here).
bool IsInternetConnection();

// ---------------------------------------------------------------------------
// GL view: rendering contexts, the frame's framebuffer, the frame interval.
// The render thread uses the view's context; every other thread that does GL
// work uses a loading context of its own in the view's share group.

// Prepares a loading context beside the view's context (logs "Context
// creation error!" on failure), then makes the view's context current on the
// calling thread (logs "setCurrentContext:g_del->contentView->context error!"
// on failure).
void InitializeEAGL();

// Makes the view's context current on the calling thread (same log on failure).
void MakeCurrentContext();

// Makes the calling thread's loading context current, creating it on first
// use (same API version and share group as the view's context); with `renew`
// the thread's old loading context is released and a new one made first.
// Logs "setCurrentContext:m_loadingContext error!" on failure.  The thread's
// context is released when the thread ends.
void MakeLoadingContext(bool renew);

// Waits until the GL work issued on the calling thread has completed, so the
// objects it created or filled are complete for every context of the share
// group.  A loader calls it before it reports its work done.
void FinishLoadingWork();

// Bind the view's framebuffer (the default target of the frame).
void BeginDraw();
void BindViewFrameBuffer();

// Presents the frame drawn into the view's framebuffer (render thread).
void EndDraw();

// The stored display-link frame interval (0 until one is set).
int GetCADisplayLinkInterval();
// Only while the frame timer exists (it lives with the view): stores the
// interval and, when it is not 0, makes it the timer's frame interval
// (display refreshes per frame).
void SetCADisplayLinkInterval(int interval);

// True when the view runs an OpenGL ES 2 context, false with OpenGL ES 1.1.
bool IsShadersEnable();

// ---------------------------------------------------------------------------
// Sound: the audio session's report about other programs.

// True when another application's audio was playing when the game started or
// last became active; the game's own sound then stays at volume 0.
bool isiPodPlaying();

// ---------------------------------------------------------------------------
// Full-screen movies: the platform's own player over the whole screen.

// Whether this device plays full-screen movies.
bool IsMovieEnableOnDevice();
// Set by PlayMovieWithName when a movie starts, cleared when the player's
// screen has gone.
bool IsMoviePlaying();
// Shows the application's movie file of that name full screen, without
// waiting for it.  The names "appear", "working" and "disappear" and any
// call while a movie plays are ignored; nothing plays on a device that has
// no player; a name without a movie file clears the playing flag again.
void PlayMovieWithName(const std::string& name);

// ---------------------------------------------------------------------------
// Text: system fonts and the keyboard.

// Draws `text` with the system font found by the family name `fontName` at
// `size` pixels, white on a transparent background, in a label `width` x
// `height` pixels: several lines wrapped within the width, or with `isShort`
// one line cut at the width; `alignment` 0 left, 1 centre, any other value
// right.  The label is then fitted to the text, and its picture is written
// into `image` at its position as one PNG file (8-bit RGBA).  Runs on the
// calling thread.
void GetFontImage(cMemoryStream& image, const std::wstring& text, const std::string& fontName, int size,
                  int alignment, bool isShort, int width, int height);

// Shows or hides the on-screen keyboard: on this platform, starts or stops
// taking typed text.  Typed characters reach the input queue as text events.
void ShowSoftKeyboard(bool show);
// Whether more than one touch at a time reaches the input queue (the game
// takes one; on by default).
void EnableMultyTouch(bool enable);
bool IsMultyTouchEnabled();

// ---------------------------------------------------------------------------
// Advertising banners.

// Shows an advertising banner in the rectangle (left, top, right and bottom
// read as x, y, width and height in screen pixels) and remembers it under
// the id.
void ShowAdInRect(int id, sRect rect);
// Hides the banner of that id (nothing when none is shown).
void HideAd(int id);

// ---------------------------------------------------------------------------
// Device identifier.

// Writes the identifier of this device: $ENGINE_DEVICE_ID when it is set,
// otherwise one made for the user folder on first use and kept in its file
// "device_id" (when that cannot be written, the one made stays for the run).
void GetUDID(std::string& out);

// ---------------------------------------------------------------------------
// The native logo sequence and loading picture shown while the engine starts.

// Passes the loading progress (0..1) to the loading picture's progress bar.
void SetProgressValue(float value);
// Asks the platform to finish the logo sequence and the loading picture
// (the flag is not used).
void StopLogos(bool flag);
// True once the logo sequence has ended.
bool IsLogosPlayFinished();

// ---------------------------------------------------------------------------
// The native text field of the text entry window.

class cGameObject;

// Opens the text field over `textObject`, whose text render decides which
// typed characters are kept (those its font can draw).
void ShowTextField(cGameObject* textObject);
// Closes the text field.
void HideTextField();
// Copies the text field's current text (its last text once closed) into
// `text`; `closed` is true when the field is not being edited.
void GetUserProfileName(std::wstring& text, bool& closed);

// What the text field asks of the engine about the object it is shown over:
// its current text (the field starts with it) and whether the font of its
// text render draws a character.  The engine installs both (the scene knows
// texts and fonts); without them the field starts empty and keeps every
// character from the space on.
struct sTextFieldObjectAccess {
    std::wstring (*get_text)(cGameObject* textObject) = nullptr;
    bool (*can_draw)(cGameObject* textObject, wchar_t c) = nullptr;
};
void SetTextFieldObjectAccess(const sTextFieldObjectAccess& access);
