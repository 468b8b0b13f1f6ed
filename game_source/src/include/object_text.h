#pragma once
// Sets the text a scene object shows, when it is a text object (type
// "text"); any other object, or none, is left alone.
//
//     SetObjectText(form->children().FindChildRec("title"), texts->get_text("game_title"));
#include <string>

class cGameObject;

// True when the object is a text object and took the text.
bool SetObjectText(cGameObject* object, const std::wstring& text);
// The text a text object shows (empty for any other object).
std::wstring GetObjectText(cGameObject* object);
