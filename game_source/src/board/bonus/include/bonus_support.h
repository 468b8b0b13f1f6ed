#pragma once
// What the bonus kinds and their effects share: their sounds, their tuning
// by upgrade level, the pictures they take from the board's pool of one-shot
// animations, and a look at whether a motion or animation still plays.
//
//     PlayBonusSound("tnt");
//     const int seconds = LevelParameter("hint_bonus", PlayerBonusLevel("hint_bonus"));
//     if (cGameEffectAnimation* flash = TakeAnimation(board, scene, "effect_parent", at))
//         flash->Start(board, "effect");
//
// Game thread only.
#include <string>

#include "math_lib.h"
#include "resource_manager.h"

class cBoard;
class cGameEffectAnimation;
class cGameObject;
class cSceneResource;
struct sCell;

// Plays the named sound once: no loop, no fade-in, full volume.
void PlayBonusSound(const std::string& name);
// The integer tuning value "<key>/l<level>" (0 when missing).
int LevelParameter(const std::string& key, int level);
// The active player's upgrade level of a bonus kind, at least 1.
int PlayerBonusLevel(const std::string& name);
// Whether a motion or an animation of that name plays on the object or a
// visible descendant.
bool IsPlayingMotion(const cGameObject* object, const std::string& name);
// Plays the motion and the animation of that name.
void PlayMotion(cGameObject* object, const std::string& name);
// A one-shot animation of the board's pool loaded in place from the scene's
// template at that "/" path (null: the scene's root), placed at `at` so
// that its motion plays about that place; not yet started.  Null without a
// board or a template.
cGameEffectAnimation* TakeAnimation(cBoard* board, const res_ptr<cSceneResource>& scene, const char* path,
                                    const cMatrix4x4& at);
// The score text of the explosion being scored shows at the cell (the live
// board's field scorer).
void ScoreAtCell(const sCell* cell);
// A translation to `at` with the scale (1, 1, 0.01) that lays a picture
// flat at its depth.
cMatrix4x4 FlatAt(const cVector3d& at);
