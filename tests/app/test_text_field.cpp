// The text entry window's text field: it starts with its object's text,
// keeps the typed characters the object's font draws, deletes with
// Backspace, closes on Return or when the game hides it, and takes typed
// SDL text from the input queue while it is open.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "input.h"
#include "platform.h"
#include "text_field.h"
#include "text_input.h"

namespace {

// The object stands for a text object whose font lacks 'q' and the digits.
std::wstring StartText(cGameObject*) { return L"Ann"; }
bool FontDraws(cGameObject*, wchar_t c) { return c != L'q' && !(c >= L'0' && c <= L'9'); }

class TextFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTextField();
        sTextFieldObjectAccess access;
        access.get_text = &StartText;
        access.can_draw = &FontDraws;
        SetTextFieldObjectAccess(access);
    }
    void TearDown() override
    {
        ResetTextField();
        SetTextFieldObjectAccess(sTextFieldObjectAccess());
    }
    cGameObject* object = reinterpret_cast<cGameObject*>(this);  // never dereferenced here
};

TEST_F(TextFieldTest, TypedTextIsFilteredEditedAndClosedByReturn)
{
    const struct {
        const wchar_t* typed;
        const wchar_t* text;
        bool closed;
    } cases[] = {
        {L"", L"Ann", false},                // starts with the object's text
        {L"a", L"Anna", false},
        {L"q7 b", L"Anna b", false},         // the font has no 'q' and no digits
        {L"\b\b", L"Anna", false},
        {L"\t\x1b", L"Anna", false},         // control characters are not kept
        {L"\bie\nxyz", L"Annie", true},      // Return closes; the rest is not taken
    };
    ShowTextField(object);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "typed \"" << std::wstring(c.typed).size() << " chars\"");
        FeedTextField(c.typed);
        std::wstring text;
        bool closed = false;
        GetUserProfileName(text, closed);
        EXPECT_EQ(std::wstring(c.text), text);
        EXPECT_EQ(c.closed, closed);
    }
    EXPECT_FALSE(FeedTextField(L"late")) << "a closed field takes nothing";
}

TEST_F(TextFieldTest, LengthLimitHideAndReopen)
{
    ShowTextField(object);
    FeedTextField(std::wstring(40, L'x'));
    std::wstring text;
    bool closed = true;
    GetUserProfileName(text, closed);
    EXPECT_EQ(kTextFieldMaxLength, text.size());
    EXPECT_FALSE(closed);
    EXPECT_TRUE(IsSoftKeyboardShown());

    HideTextField();
    GetUserProfileName(text, closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(kTextFieldMaxLength, text.size()) << "the last text stays readable";
    EXPECT_FALSE(IsSoftKeyboardShown());

    ShowTextField(object);
    GetUserProfileName(text, closed);
    EXPECT_EQ(L"Ann", text);
    EXPECT_FALSE(closed);
}

TEST_F(TextFieldTest, WithoutTheEnginesAccessTheFieldStartsEmptyAndKeepsPrintables)
{
    SetTextFieldObjectAccess(sTextFieldObjectAccess());
    ShowTextField(object);
    FeedTextField(L"q7\x01!");
    std::wstring text;
    bool closed = true;
    GetUserProfileName(text, closed);
    EXPECT_EQ(L"q7!", text);
}

TEST_F(TextFieldTest, TypedSdlTextGoesToTheOpenFieldInsteadOfTheInputQueue)
{
    cInput* input = Singletone<cInput>::instance();
    input->Reset();
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, "e", sizeof(e.text.text) - 1);

    ShowTextField(object);
    EXPECT_TRUE(QueueTextInputEvent(e));
    HideTextField();
    EXPECT_TRUE(QueueTextInputEvent(e));
    input->Update(0.f);
    EXPECT_EQ(std::wstring(L"e"), input->GetPressedKeys()) << "only the text typed after the field closed";
    std::wstring text;
    bool closed = false;
    GetUserProfileName(text, closed);
    EXPECT_EQ(L"Anne", text);
}

}  // namespace
