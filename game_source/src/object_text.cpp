/*
 * Writes and reads the text of a game object; the type check must precede the cast, and a null or
 * other object gives false or an empty string.
 */
#include "object_text.h"

#include "game_text.h"
#include "object_creator.h"

bool SetObjectText(cGameObject* object, const std::wstring& text)
{
    if (object == nullptr || !IsObjectOfType<cGameText>(object))
        return false;
    static_cast<cGameText*>(object)->GetTextRender().OnSetText(text);
    return true;
}

std::wstring GetObjectText(cGameObject* object)
{
    if (object == nullptr || !IsObjectOfType<cGameText>(object))
        return std::wstring();
    return static_cast<cGameText*>(object)->GetTextRender().GetText();
}
