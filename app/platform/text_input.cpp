// Typed text from SDL into the input queue, and the keyboard switch.
#include "text_input.h"

#include <SDL.h>

#include <atomic>
#include <string>

#include "converter.h"
#include "input.h"
#include "platform.h"
#include "text_field.h"

namespace {

std::atomic<bool> g_keyboardWanted{false};

}  // namespace

// An open text field takes the text first; only when it is closed does the text go to cInput as a
// KEY_CHAR event.
void QueueTypedText(const std::wstring& text)
{
    if (text.empty() || FeedTextField(text))
        return;
    Singletone<cInput>::instance()->HandleInputEvent(sInputEvent(KEY_CHAR, 0, text));
}

// SDL reports Backspace and Enter as key presses, not as text, so they become the '\b' and '\n'
// that FeedTextField acts on. When the answer is false, text is unchanged.
bool TypedTextOf(const SDL_Event& event, std::wstring& text)
{
    switch (event.type) {
    case SDL_TEXTINPUT:
        text = converter::to_wide(event.text.text);
        return true;
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_BACKSPACE:
            text.assign(1, L'\b');
            return true;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER:
            text.assign(1, L'\n');
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

bool QueueTextInputEvent(const SDL_Event& event)
{
    std::wstring text;
    if (!TypedTextOf(event, text))
        return false;
    QueueTypedText(text);
    return true;
}

// Only notes the wish, so it needs no SDL call here; ApplySoftKeyboardState carries it out.
void ShowSoftKeyboard(bool show) { g_keyboardWanted.store(show); }

bool IsSoftKeyboardShown() { return g_keyboardWanted.load(); }

void ApplySoftKeyboardState()
{
    // Before SDL's video part is up nothing is done, but the wish stays stored for a later call.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    const bool wanted = g_keyboardWanted.load();
    if (wanted && !SDL_IsTextInputActive())
        SDL_StartTextInput();
    else if (!wanted && SDL_IsTextInputActive())
        SDL_StopTextInput();
}
