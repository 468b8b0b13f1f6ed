/*
 * Builds the backdrop behind a game form, all of it in the constructor. The form's own name picks
 * the scene and, together with the profile's "global.currentStage", the texture put on the scene's
 * "background" object. A scene, object or texture that can't be had is skipped without stopping
 * the rest.
 */
#include "level_background.h"

#include "model_controller.h"
#include "object_render.h"
#include "profile.h"
#include "scene_resource.h"
#include "screen_tools.h"
#include "texture_resource.h"

namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

std::string LevelBackground::SceneName(const std::string& formName)
{
    return Contains(formName, "portrait") ? "back_portrait" : "back_landscape";
}

// Stage 0 gives picture 1, stage 7 gives 3 and -1 wraps to 5. "_blurred" goes before "_portrait",
// so a name with both parts asks for "match3_back_3_blurred_portrait" on stage 2.
std::string LevelBackground::TextureName(const std::string& formName, int stage)
{
    // A negative stage (a damaged variable) shows the first picture.
    const int picture = (stage % 5 + 5) % 5 + 1;
    std::string name = Numbered("match3_back_", picture);
    if (Contains(formName, "low"))
        name += "_blurred";
    if (Contains(formName, "portrait"))
        name += "_portrait";
    return name;
}

LevelBackground::LevelBackground(const std::string& name, cGameObject* parent) : cGameForm(name, parent)
{
    res_ptr<cSceneResource> scene(SceneName(name));
    if (scene && scene->get() != nullptr)
        Load(scene->get());

    cGameObject* background = children().FindChildRec("background");
    cObjectRender* render = background != nullptr ? background->GetRender() : nullptr;
    cModelControllerBase* model = render != nullptr ? render->model() : nullptr;
    // front() needs at least one material; with an empty list the scene's look stays.
    if (model != nullptr && !model->materials().empty()) {
        const int stage = Profile::m_active != nullptr ? Profile::m_active->GetVariableInt("global.currentStage") : 0;
        res_ptr<cTextureResource> texture(TextureName(name, stage));
        if (texture)
            model->materials().front().replace_texture(0, texture);
    }

    LoopName(this, "effect");
    LoopName(this, "movie_effect");
    geometry().SetLocalMatrix(cMatrix4x4(cVector3d(0.f, 0.f, 10.f)));
    geometry().MarkMatrixChanged();
}

LevelBackground::~LevelBackground() = default;
