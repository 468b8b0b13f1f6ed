#pragma once
// Small steps the game's screens share.  A screen "plays" a name on an
// object by starting the object's keyed motion and its render component's
// animation of that name together (each acts on the object's whole
// subtree); the name plays while either of the two still runs, and its
// progress is the larger of the two.  Sound effects are looked up by name
// and played without a fade at full volume.  The preloader shows how far a
// form built behind it has come.
//
//     PlayName(reel, "spin");
//     SetNameProgress(reel, "spin", 3.f / 7.f);
//     if (!IsPlayingName(form, "win")) ...
//     PlaySoundEffect("minigame_win");
//     SetPreloaderProgress(0.2f);               // from a form's constructor
//     cGameObject* star = CreateFromScene(scene, "star", "star", parent);
//     AskYesNo("minigame_restart_text", MakeCallback(this, &Minigame::OnYes));
#include <string>

#include "callback.h"
#include "resource_manager.h"

class cGameMessageBoxYesNo;
class cGameObject;
class cSceneResource;
struct sObjectTemplate;

// Nothing for a null object.
void PlayName(cGameObject* object, const std::string& name);
void StopName(cGameObject* object, const std::string& name);
// Continues the name from where it stands.
void ResumeName(cGameObject* object, const std::string& name);
void SetNameLoop(cGameObject* object, const std::string& name, bool loop);
void SetNameLength(cGameObject* object, const std::string& name, float seconds);
void SetNameProgress(cGameObject* object, const std::string& name, float progress);
bool IsPlayingName(const cGameObject* object, const std::string& name);
float NameProgress(const cGameObject* object, const std::string& name);

// Once or looping; nothing when the sound does not exist.
void PlaySoundEffect(const std::string& name, bool loop = false);
// Every player of the sound, at once.
void StopSoundEffect(const std::string& name);

// The preloader's "progress" (0 to 1, written "%f"); nothing without one.
void SetPreloaderProgress(float progress);

// The template at `path` below the scene's top object ("star",
// "box/star"); null without a scene or such an object.
const sObjectTemplate* SceneTemplate(const res_ptr<cSceneResource>& scene, const std::string& path);
// An object made from that template with the name given, under the parent;
// null when there is no such template.
cGameObject* CreateFromScene(const res_ptr<cSceneResource>& scene, const std::string& path, const std::string& name,
                             cGameObject* parent);

// A yes/no question (the localised text of `textId`, no title) in a box of
// its own at (0, 0, 100), running; the box deletes itself once answered.
cGameMessageBoxYesNo* AskYesNo(const std::string& textId, const cCallback<cGameObject*>& onYes,
                               const cCallback<cGameObject*>& onNo = cCallback<cGameObject*>());

// Whether the scene's pick ray hits the object's bounding box (false for
// null or an empty box).
bool IsRayOverBox(const cGameObject* object);
