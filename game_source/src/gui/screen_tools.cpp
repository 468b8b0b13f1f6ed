/*
 * Gathers the small operations the screens share: animations by name, sounds, searches for
 * numbered children, pointer tests, objects made from scene templates, and text. An object keeps
 * its motion and animation tracks apart, and the name helpers apply each operation to both, so a
 * caller need not know which one holds the name. They accept a null object, so the result of a
 * failed search can be passed straight in.
 */
#include "screen_tools.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "converter.h"
#include "game_message_box.h"
#include "game_object.h"
#include "game_scene.h"
#include "object_text.h"
#include "scene_loader.h"
#include "scene_resource.h"
#include "sound_manager.h"
#include "sound_resource.h"
#include "text_manager.h"

void PlayName(cGameObject* object, const std::string& name)
{
    if (object == nullptr)
        return;
    object->motion().Play(name);
    object->animation().Play(name);
}

bool IsPlayingName(const cGameObject* object, const std::string& name)
{
    // One of the two tracks is enough, so a caller waiting for the end waits for the longer one.
    return object != nullptr && (object->motion().IsPlaying(name) || object->animation().IsPlaying(name));
}

// Brings the object to the end of the animation at once. Each track is moved to its own length,
// since the two may differ, and the time has to be set before the stop.
void SetEndPose(cGameObject* object, const std::string& name)
{
    if (object == nullptr)
        return;
    PlayName(object, name);
    object->motion().SetTime(name, object->motion().length(name));
    object->animation().SetTime(name, object->animation().length(name));
    object->motion().Stop(name);
    object->animation().Stop(name);
}

float NameProgress(const cGameObject* object, const std::string& name)
{
    if (object == nullptr)
        return 0.f;
    // The track that is further along decides; the two are not averaged.
    return std::max(object->motion().progress(name), object->animation().progress(name));
}

float NameTime(const cGameObject* object, const std::string& name)
{
    if (object == nullptr)
        return 0.f;
    return std::max(object->motion().time(name), object->animation().time(name));
}

void SetNameProgress(cGameObject* object, const std::string& name, float progress)
{
    if (object == nullptr)
        return;
    object->motion().SetProgress(name, progress);
    object->animation().SetProgress(name, progress);
}

void LoopName(cGameObject* object, const std::string& name)
{
    if (object == nullptr)
        return;
    // The loop flag is set on both tracks before they start.
    object->motion().SetLoop(name, true);
    object->animation().SetLoop(name, true);
    PlayName(object, name);
}

void StopName(cGameObject* object, const std::string& name)
{
    if (object == nullptr)
        return;
    object->motion().Stop(name);
    object->animation().Stop(name);
}

void ResumeName(cGameObject* object, const std::string& name)
{
    if (object == nullptr)
        return;
    object->motion().Resume(name);
    object->animation().Resume(name);
}

void SetNameLoop(cGameObject* object, const std::string& name, bool loop)
{
    if (object == nullptr)
        return;
    object->motion().SetLoop(name, loop);
    object->animation().SetLoop(name, loop);
}

void SetNameLength(cGameObject* object, const std::string& name, float seconds)
{
    if (object == nullptr)
        return;
    object->motion().SetLength(name, seconds);
    object->animation().SetLength(name, seconds);
}

void PlayEffect(const std::string& sound)
{
    Singletone<cSoundManager>::instance()->PlaySound(res_ptr<cSoundResource>(sound), false, 0.f, 1.f);
}

// Differs from PlayEffect only in the loop flag, so the sound goes on until StopEffect is called
// with the same name.
void LoopEffect(const std::string& sound)
{
    Singletone<cSoundManager>::instance()->PlaySound(res_ptr<cSoundResource>(sound), true, 0.f, 1.f);
}

void StopEffect(const std::string& sound)
{
    Singletone<cSoundManager>::instance()->StopSound(res_ptr<cSoundResource>(sound), 0.f);
}

std::string Numbered(const std::string& prefix, int n)
{
    // Sixteen characters hold any 32-bit int: at most ten digits, a sign and the terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%i", n);
    return prefix + digits;
}

cGameObject* FindNumbered(const cGameObject* object, const std::string& prefix, int n)
{
    return object != nullptr ? object->children().FindChildRec(Numbered(prefix, n)) : nullptr;
}

bool IsTouched(const cGameObject* object)
{
    return object != nullptr && object->geometry().collision().IsRayIntersect(object->get_ray());
}

// Tests the local bounding box, where IsTouched tests the collision shape. An empty box is never
// hit.
bool IsRayOverBox(const cGameObject* object)
{
    if (object == nullptr)
        return false;
    const cBoundingBox& box = object->geometry().GetLocalBBox();
    return !box.IsEmpty() && box.IsIntersect(object->get_ray());
}

const sObjectTemplate* SceneTemplate(const res_ptr<cSceneResource>& scene, const std::string& path)
{
    // Both the pointer and the resource it holds are checked, because either can be null.
    if (!scene || scene->get() == nullptr)
        return nullptr;
    return scene->get_by_name(path, scene->get());
}

// Returns null when the path has no template, so callers must check the result.
cGameObject* CreateFromScene(const res_ptr<cSceneResource>& scene, const std::string& path, const std::string& name,
                             cGameObject* parent)
{
    const sObjectTemplate* t = SceneTemplate(scene, path);
    if (t == nullptr)
        return nullptr;
    return Singletone<cGameScene>::instance()->CreateObject(t, name, parent);
}

cGameMessageBoxYesNo* AskYesNo(const std::string& textId, const cCallback<cGameObject*>& onYes,
                               const cCallback<cGameObject*>& onNo)
{
    // Nothing here frees the box; m_bDeleteOnStop leaves that to its own stop. The returned
    // pointer should therefore not be kept past that point.
    cGameMessageBoxYesNo* box = new cGameMessageBoxYesNo();
    box->m_bDeleteOnStop = true;
    box->SetAction("on_yes", onYes);
    box->SetAction("on_no", onNo);
    box->SetTitle("");
    std::string message;
    // The text manager gives wide text, while the box takes a narrow string.
    converter::convert(LocalText(textId), message);
    box->SetMessage(message);
    box->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(0.f, 0.f, 100.f)));
    box->Run();
    return box;
}

// Puts a space before each group of three digits counted from the right: 1234567 becomes "1 234
// 567" and -1234 becomes "-1 234".
std::string GroupDigits(int64_t value)
{
    char digits[32];
    std::snprintf(digits, sizeof digits, "%" PRId64, value);
    const std::string plain = digits;
    const std::size_t first = plain[0] == '-' ? 1 : 0;
    std::string out = plain.substr(0, first);
    for (std::size_t i = first; i < plain.size(); ++i) {
        const std::size_t left = plain.size() - i;
        // The test against first keeps a space from opening the number: in 123 the first digit
        // also has three digits left.
        if (i != first && left % 3 == 0)
            out += ' ';
        out += plain[i];
    }
    return out;
}

bool SetLabel(cGameObject* object, const std::string& utf8) { return SetObjectText(object, converter::to_wide(utf8)); }

bool SetLabel(cGameObject* object, const std::wstring& text) { return SetObjectText(object, text); }

std::wstring LocalText(const std::string& key) { return Singletone<cTextManager>::instance()->get_text(key); }

// Sends the value as text through the form's "progress" property, and does nothing when there is
// no preloader. With six decimals, a value such as 0.9999999 arrives as 1.000000.
void SetPreloaderProgress(float progress)
{
    if (cGameForm* preloader = cSceneLoaderBase::GetPreloader()) {
        char text[32];
        std::snprintf(text, sizeof text, "%f", progress);
        preloader->properties().SetVariable("progress", text);
    }
}
