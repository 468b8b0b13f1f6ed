// Typed text from SDL: text events, Backspace and Return become the input
// queue's text events in order; other events pass; the keyboard switch
// follows ShowSoftKeyboard.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "input.h"
#include "platform.h"
#include "text_input.h"

namespace {

// Builds a text event as SDL would deliver it. The event is zeroed first and at most size - 1
// bytes are copied, so the text stays terminated even if the argument fills the buffer.
SDL_Event Typed(const char* utf8)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    return e;
}

SDL_Event Key(SDL_Keycode key, Uint32 type = SDL_KEYDOWN)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = type;
    e.key.keysym.sym = key;
    return e;
}

TEST(TextInputTest, TextEventsReachTheInputQueueInOrder)
{
    cInput* input = Singletone<cInput>::instance();
    // The input object is a singleton shared by the tests in this process, so text left by another
    // test has to go first.
    input->Reset();
    const struct {
        SDL_Event event;
        bool taken;
    } events[] = {
        {Typed("h\xC3\xA9"), true},          // "hé"
        {Key(SDLK_BACKSPACE), true},
        {Key(SDLK_a), false},                 // the letter comes as text
        {Key(SDLK_BACKSPACE, SDL_KEYUP), false},
        {Typed("!"), true},
        {Key(SDLK_RETURN), true},
        {Key(SDLK_KP_ENTER), true},
    };
    for (const auto& e : events)
        EXPECT_EQ(QueueTextInputEvent(e.event), e.taken);
    // Update makes the queued text readable through GetPressedKeys. The two UTF-8 bytes of the
    // accented letter arrive as one wide character, and both Enter keys arrive as a newline.
    input->Update(0.f);
    EXPECT_EQ(input->GetPressedKeys(), std::wstring(L"h\x00E9\b!\n\n"));
    input->Update(0.f);
    EXPECT_EQ(input->GetPressedKeys(), L"") << "one frame's text";
}

TEST(TextInputTest, TheKeyboardSwitchStartsAndStopsSDLsTextInput)
{
    ShowSoftKeyboard(true);
    EXPECT_TRUE(IsSoftKeyboardShown());
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // Starting SDL's video can switch text input on by itself; stopping it here means the active
    // state checked next comes from ApplySoftKeyboardState.
    SDL_StopTextInput();
    ApplySoftKeyboardState();
    EXPECT_TRUE(SDL_IsTextInputActive());
    ShowSoftKeyboard(false);
    EXPECT_FALSE(IsSoftKeyboardShown());
    ApplySoftKeyboardState();
    EXPECT_FALSE(SDL_IsTextInputActive());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
