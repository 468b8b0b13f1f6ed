/*
 * Shows a single logo and hands over to its owner, which is the next logo or the loading screen.
 * The logo stops when its "working" tracks end or the player presses the pointer, and its owner
 * runs as soon as it starts to disappear. The owner's "logo_end" value is "false" from
 * construction until the logo has stopped.
 */
#include "game_logo.h"

#include <algorithm>

#include "game_camera.h"
#include "game_message_box.h"
#include "game_scene.h"
#include "log.h"
#include "model_controller.h"
#include "object_render.h"
#include "texture_resource.h"
#include "windows_support.h"

cGameLogo::cGameLogo(const std::string& name, cGameForm* owner) : cGameForm(name, nullptr), m_pOwner(owner)
{
    LoadSceneInto(this, name);
    if (m_pOwner != nullptr)
        m_pOwner->properties().SetVariable("logo_end", "false");
    cMatrix4x4 local = geometry().GetLocalMatrix();
    local.SetIdentity();
    // Placed relative to the camera, which becomes the parent below.
    local.SetTranslation(cVector3d(0.f, 0.f, -1000.f));
    geometry().SetLocalMatrix(local);
    // Presses are ignored until Update has counted this down below 0, so one made for the previous
    // screen does not skip the logo.
    m_fInputDelay = 0.3f;
    if (cGameScene* scene = SceneIfReady())
        scene->SetParent(this, scene->GetCamera(), cCallback<cGameObject*>());
}

cGameLogo::~cGameLogo() = default;

void cGameLogo::SetLogoTexture(const res_ptr<cTextureResource>& texture)
{
    if (texture.empty()) {
        LOG_MESSAGE("GameLogo: texture not found");
        return;
    }
    cGameObject* logo = children().FindChildRec("logo");
    if (logo == nullptr || logo->GetRender() == nullptr)
        return;
    cModelControllerBase* model = logo->GetRender()->model();
    if (model == nullptr || model->materials().empty())
        return;
    model->materials()[0].replace_texture(0, texture);
}

void cGameLogo::Update(float dt)
{
    cGameForm::Update(dt);
    if (GetState() == FORM_STATE_WORKING && !motion().IsPlaying("working") && !animation().IsPlaying("working"))
        Stop();
    m_fInputDelay -= dt;
}

bool cGameLogo::DoProcessInput()
{
    const enGameFormState state = GetState();
    if (m_fInputDelay >= 0.f || !KeyPressed(input_const::POINTER_BUTTON_0) || state == FORM_STATE_DISAPPEAR ||
        state == FORM_STATE_STOPPED)
        return false;
    // Read before Stop, which changes the state and with it the current tracks.
    const float tm = motion().time();
    const float ta = animation().time();
    const float lm = motion().length();
    const float la = animation().length();
    Stop();
    // A phase without length has nothing to mirror: its share counts as 0.
    const float longest = std::max(lm, la);
    // The disappearing starts where it matches how far the logo had come. Skipped at 0.5 of a
    // phase of 2, p is 0.75, so a disappear phase of 1.2 starts at 0.9.
    const float p = longest > 0.f ? 1.f - std::max(tm, ta) / longest : 1.f;
    animation().SetProgress(p);
    motion().SetTime("disappear", p * std::max(motion().length(), animation().length()));
    return false;
}

void cGameLogo::SelectState(enGameFormState state)
{
    cGameForm::SelectState(state);
    if (state == FORM_STATE_WORKING) {
        // A scene without objects has nothing to show, so the chain moves on at once.
        if (children().size() == 0)
            Stop();
    } else if (state == FORM_STATE_DISAPPEAR) {
        // Run at the start of the disappearing, so the owner appears while this logo still fades.
        if (m_pOwner != nullptr)
            m_pOwner->Run();
    } else if (state == FORM_STATE_STOPPED) {
        if (m_pOwner != nullptr)
            m_pOwner->properties().SetVariable("logo_end", "true");
        cGameMessageBox::Close();
    }
}
