#pragma once
// The level form's steps over the parts of a level that stand beside it:
// sounds and music by name, the totem board, and the field's state record,
// its mixing and its hints (through the field's parts).  Each step is left
// out when its part is not there, so the level's flow reads the same with
// or without every part.
//
//     board_parts::PlaySoundOnce("hint");
//     board_parts::SaveField(board, &stream);
//
// Game thread only.
#include <string>
#include <vector>

#include "stream.h"

class cBoard;
class cGameObject;

namespace board_parts {

// --- Sounds and music ----------------------------------------------------------------
void PlaySoundOnce(const std::string& name);
void PlaySoundLooped(const std::string& name, float fadeIn);
// Every playing instance, at once.
void StopSound(const std::string& name);
bool IsSoundPlaying(const std::string& name);
// The track, unless it plays already.
void PlayMusic(const std::string& name);
// The music faded out in the sound manager's own time.
void StopMusic();

// Whether the pointer's ray hits the object's collision shape.
bool IsTouched(const cGameObject* object);

// --- Totem board --------------------------------------------------------------------------
void RunTotems(cBoard& board);
void ResetTotems(cBoard& board);
void DeactivateTotems(cBoard& board);
void HideTotemPictures(cBoard& board);
void UpdateTotems(cBoard& board, float dt);

// --- The field as a whole -------------------------------------------------------------------
// The field's state record into / out of a stream (false: nothing read).
void SaveField(cBoard& board, cStream* stream);
bool LoadField(cBoard& board, cStream* stream);
// Whether the field's chips are being mixed.
bool IsShuffling(cBoard& board);
// The field's hints: one arrow.
void ShowOneHint(cBoard& board);

}  // namespace board_parts
