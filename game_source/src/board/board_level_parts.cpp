/*
 * Gives the board code short calls for sounds, music, the totem board and the field. The sound
 * calls turn a name into a sound resource and pass it to the one sound manager; the others reach
 * their part through the board they are handed. Nothing is kept here between calls.
 */
#include "board_level_parts.h"

#include "board.h"
#include "sound_manager.h"
#include "sound_resource.h"

namespace {

cSoundManager* Sounds() { return Singletone<cSoundManager>::instance(); }

}  // namespace

namespace board_parts {

void PlaySoundOnce(const std::string& name) { Sounds()->PlaySound(res_ptr<cSoundResource>(name), false, 0.f, 1.f); }

void PlaySoundLooped(const std::string& name, float fadeIn)
{
    Sounds()->PlaySound(res_ptr<cSoundResource>(name), true, fadeIn, 1.f);
}

void StopSound(const std::string& name) { Sounds()->StopSound(res_ptr<cSoundResource>(name), 0.f); }

bool IsSoundPlaying(const std::string& name) { return Sounds()->IsPlaying(res_ptr<cSoundResource>(name)); }

void PlayMusic(const std::string& name) { Sounds()->PlayMusic(res_ptr<cSoundResource>(name), 1.f, 1.f, true); }

void StopMusic() { Sounds()->StopMusic(Sounds()->m_musicFadeTime); }

bool IsTouched(const cGameObject* object)
{
    // The ray comes from the object itself, and a null object counts as untouched.
    return object != nullptr && object->geometry().collision().IsRayIntersect(object->get_ray());
}

// --- Totem board -----------------------------------------------------------------------------

void RunTotems(cBoard& board) { board.GetTotemBoard().Run(); }
void ResetTotems(cBoard& board) { board.GetTotemBoard().Reset(); }
void DeactivateTotems(cBoard& board) { board.GetTotemBoard().Deactivate(); }
void HideTotemPictures(cBoard& board) { board.GetTotemBoard().HideTotemPictures(); }
void UpdateTotems(cBoard& board, float dt) { board.GetTotemBoard().Update(dt); }

// --- The field as a whole ----------------------------------------------------------------------

void SaveField(cBoard& board, cStream* stream) { board.GetGameField().SaveBinary(stream); }

bool LoadField(cBoard& board, cStream* stream)
{
    // The checks run left to right, so a null or empty stream gives false before the field is
    // asked to load anything.
    return stream != nullptr && stream->size() != 0 && board.GetGameField().LoadBinary(stream);
}

bool IsShuffling(cBoard& board)
{
    // The mixer may be absent; the field then counts as not shuffling.
    const iFieldMixer* mixer = board.GetGameField().GetParts().mixer;
    return mixer != nullptr && mixer->IsMixing();
}

void ShowOneHint(cBoard& board)
{
    if (iFieldHints* hints = board.GetGameField().GetParts().hints)
        hints->ShowOneHint();
}

}  // namespace board_parts
