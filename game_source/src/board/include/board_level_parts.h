#pragma once
// The level form's steps over the parts of a level that stand beside it:
// sounds and music by name, the crystal receiver, the sand's frenzy, the
// totem board, and what the field offers for a whole level (its record,
// its deal and its end, the move search, the shuffle).  Each step is left
// out when its part is not there, so the level's flow reads the same with
// or without every part.
//
//     board_parts::PlaySoundOnce("hint");
//     if (board_parts::CountMoves(board) == 0) board_parts::Shuffle(board);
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

// --- Crystal receiver ------------------------------------------------------------------
void ResetReceiver(cBoard& board);
void StopReceiver(cBoard& board);
void UpdateReceiver(cBoard& board, float dt);
bool IsReceiverFinished(cBoard& board);
bool IsReceiverAnimating(cBoard& board);
int CollectedCrystals(cBoard& board);
// The crystals of those colours (eChipColor) placed as collected ones.
void LoadCrystals(cBoard& board, const std::vector<int32_t>& colours);

// --- Sand --------------------------------------------------------------------------------
void ClearSand(cBoard& board);
void DisableFrenzy(cBoard& board, bool disabled);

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
// The chips fall in (holes filled first) / every chip explodes ("match3").
void AnimateStartLevel(cBoard& board);
void AnimateEndLevel(cBoard& board);
// The possible moves of the field.
int CountMoves(cBoard& board);
// A shuffle started: 1; refused: 0.
int Shuffle(cBoard& board);
bool IsShuffling(cBoard& board);
// The hint manager: one arrow; the hints asked for and not yet shown.
void ShowOneHint(cBoard& board);
int RequestedHints(cBoard& board);

}  // namespace board_parts
