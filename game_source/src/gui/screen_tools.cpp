#include "screen_tools.h"

#include <algorithm>
#include <cstdio>

#include "converter.h"
#include "game_form.h"
#include "game_message_box.h"
#include "game_scene.h"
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

void SetNameProgress(cGameObject* object, const std::string& name, float progress)
{
    if (object == nullptr)
        return;
    object->motion().SetProgress(name, progress);
    object->animation().SetProgress(name, progress);
}

bool IsPlayingName(const cGameObject* object, const std::string& name)
{
    return object != nullptr && (object->motion().IsPlaying(name) || object->animation().IsPlaying(name));
}

float NameProgress(const cGameObject* object, const std::string& name)
{
    if (object == nullptr)
        return 0.f;
    return std::max(object->motion().progress(name), object->animation().progress(name));
}

void PlaySoundEffect(const std::string& name, bool loop)
{
    Singletone<cSoundManager>::instance()->PlaySound(res_ptr<cSoundResource>(name), loop, 0.f, 1.f);
}

void StopSoundEffect(const std::string& name)
{
    Singletone<cSoundManager>::instance()->StopSound(res_ptr<cSoundResource>(name), 0.f);
}

void SetPreloaderProgress(float progress)
{
    cGameForm* preloader = cSceneLoaderBase::GetPreloader();
    if (preloader == nullptr)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%f", progress);
    preloader->properties().SetVariable("progress", text);
}

const sObjectTemplate* SceneTemplate(const res_ptr<cSceneResource>& scene, const std::string& path)
{
    if (!scene || scene->get() == nullptr)
        return nullptr;
    return scene->get_by_name(path, scene->get());
}

cGameObject* CreateFromScene(const res_ptr<cSceneResource>& scene, const std::string& path, const std::string& name,
                             cGameObject* parent)
{
    const sObjectTemplate* t = SceneTemplate(scene, path);
    if (t == nullptr)
        return nullptr;
    return Singletone<cGameScene>::instance()->CreateObject(t, name, parent);
}

bool IsRayOverBox(const cGameObject* object)
{
    if (object == nullptr)
        return false;
    const cBoundingBox& box = object->geometry().GetLocalBBox();
    return !box.IsEmpty() && box.IsIntersect(object->get_ray());
}

cGameMessageBoxYesNo* AskYesNo(const std::string& textId, const cCallback<cGameObject*>& onYes,
                               const cCallback<cGameObject*>& onNo)
{
    cGameMessageBoxYesNo* box = new cGameMessageBoxYesNo();
    box->m_bDeleteOnStop = true;
    box->SetAction("on_yes", onYes);
    box->SetAction("on_no", onNo);
    box->SetTitle("");
    std::string message;
    converter::convert(Singletone<cTextManager>::instance()->get_text(textId), message);
    box->SetMessage(message);
    box->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(0.f, 0.f, 100.f)));
    box->Run();
    return box;
}
