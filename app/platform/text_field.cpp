// The text field of the text entry window: an edit buffer fed with typed
// text while it is open.
#include "text_field.h"

#include <mutex>

#include "platform.h"

namespace {

// The one field of the process; lock guards every other member. The access functions stay in place
// when ResetTextField clears the rest.
struct sTextField {
    std::mutex lock;
    sTextFieldObjectAccess access;
    cGameObject* object = nullptr;
    std::wstring text;
    bool open = false;
};

sTextField& Field()
{
    static sTextField field;
    return field;
}

// Called with the field's lock held. Control characters and DEL are refused; a space is kept
// without asking can_draw, and with no can_draw set everything else is kept.
bool Keeps(const sTextField& field, wchar_t c)
{
    if (static_cast<unsigned>(c) < 32u || c == 127)
        return false;
    if (field.access.can_draw == nullptr)
        return true;
    return c == L' ' || field.access.can_draw(field.object, c);
}

}  // namespace

void SetTextFieldObjectAccess(const sTextFieldObjectAccess& access)
{
    sTextField& field = Field();
    std::lock_guard<std::mutex> guard(field.lock);
    field.access = access;
}

// Starts from the object's present text, cut to kTextFieldMaxLength, or from nothing when there is
// no object or no get_text. get_text runs under the lock, so it must not call back into these
// functions.
void ShowTextField(cGameObject* textObject)
{
    sTextField& field = Field();
    {
        std::lock_guard<std::mutex> guard(field.lock);
        field.object = textObject;
        field.text = field.access.get_text != nullptr && textObject != nullptr ? field.access.get_text(textObject)
                                                                                : std::wstring();
        if (field.text.size() > kTextFieldMaxLength)
            field.text.resize(kTextFieldMaxLength);
        field.open = true;
    }
    ShowSoftKeyboard(true);
}

void HideTextField()
{
    sTextField& field = Field();
    bool was_open = false;
    {
        std::lock_guard<std::mutex> guard(field.lock);
        was_open = field.open;
        field.open = false;
    }
    // Only the call that really closed the field touches the keyboard.
    if (was_open)
        ShowSoftKeyboard(false);
}

// The text stays readable after the field closes, until it is shown again or reset.
void GetUserProfileName(std::wstring& text, bool& closed)
{
    sTextField& field = Field();
    std::lock_guard<std::mutex> guard(field.lock);
    text = field.text;
    closed = !field.open;
}

// True means the field was open and took the input, even if characters were refused. Typing
// "ab\bc\nd" into an empty field leaves "ac" when all are drawable: the line end closes it and "d"
// is dropped.
bool FeedTextField(const std::wstring& typed)
{
    sTextField& field = Field();
    bool closed_now = false;
    {
        std::lock_guard<std::mutex> guard(field.lock);
        if (!field.open)
            return false;
        for (wchar_t c : typed) {
            if (c == L'\n' || c == L'\r') {
                field.open = false;
                closed_now = true;
                break;
            }
            if (c == L'\b') {
                if (!field.text.empty())
                    field.text.pop_back();
            } else if (Keeps(field, c) && field.text.size() < kTextFieldMaxLength) {
                field.text += c;
            }
        }
    }
    if (closed_now)
        ShowSoftKeyboard(false);
    return true;
}

bool IsTextFieldOpen()
{
    sTextField& field = Field();
    std::lock_guard<std::mutex> guard(field.lock);
    return field.open;
}

void ResetTextField()
{
    sTextField& field = Field();
    {
        std::lock_guard<std::mutex> guard(field.lock);
        field.open = false;
        field.object = nullptr;
        field.text.clear();
    }
    ShowSoftKeyboard(false);
}
