#pragma once
// What the game's menus change on the framework's options form when they
// open it: the cloud checkbox "icloud" and its label "text_icloud" are shown
// only while cloud sync is on, the box shows the option and its taps switch
// it, and the progress reset button "reset" is hidden.  The main menu and
// the pause window share it.
//
//     cGameForm* options = slot.m_pForm;
//     PrepareOptionsForm(options, MakeCallback(this, &cMenu::OnCloudBox));
//     void cMenu::OnCloudBox(cGameObject* box) { ToggleCloudOption(box); }
//
// Each child is optional.
#include "callback.h"

class cGameObject;

void PrepareOptionsForm(cGameObject* options, const cCallback<cGameObject*>& onCloudBox);
// Switches cloud sync where the platform supports it (elsewhere the OK box
// says "not_supported"), then the box shows the option as it stands.
void ToggleCloudOption(cGameObject* box);
