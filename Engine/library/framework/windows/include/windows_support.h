#pragma once
// Small pieces the framework's windows share.
//
//     SaveGameAndTerminate();              // the quit answers
//     if (KeyReleased(input_const::KEY_CLOSE)) ...
#include <string>

#include "callback.h"
#include "input.h"

class cGameObject;
class cGameForm;

// Saves the attached game (cGameBaseApp::Save) and the settings store, then
// terminates the application.
void SaveGameAndTerminate();

// Whether the key went down / up in this frame.
bool KeyPressed(input_const::enKeyCode code);
bool KeyReleased(input_const::enKeyCode code);

// Whether the form is appearing or working.
bool IsFormShowing(const cGameForm* form);

// A window's answer: calls the callback (a copy, with a null object) while
// the window is still up, then stops the window unless the callback
// deleted it.
void AnswerAndStop(cGameForm* window, const cCallback<cGameObject*>& callback);

// The scene resource's template loaded into the object; false when the
// name does not resolve (nothing is logged).
bool LoadSceneInto(cGameObject* object, const std::string& sceneName);

// The localised text of the key, as UTF-8.
std::string TextUtf8(const std::string& key);

// The scene, when it exists.
class cGameScene;
cGameScene* SceneIfReady();

// The first template of that name below `root`, depth first (null when none).
struct sObjectTemplate;
const sObjectTemplate* FindTemplateRec(const sObjectTemplate* root, const std::string& name);
