/*
 * Helpers shared by the windows: quitting with a save, key and form state checks, answering a
 * prompt, loading scenes and finding templates. They keep no state of their own and work on the
 * singletons and objects they are given or look up. Several accept that a singleton or resource is
 * not there and then skip the step or return null or false.
 */
#include "windows_support.h"

#include "base_app.h"
#include "converter.h"
#include "game_form.h"
#include "game_scene.h"
#include "game_variables.h"
#include "input.h"
#include "scene_resource.h"
#include "text_manager.h"

void SaveGameAndTerminate()
{
    // Both saves come before Terminate, and each is skipped on its own when its object is not
    // there.
    BaseApp* app = GetApplication();
    if (app != nullptr && app->GetGame() != nullptr)
        app->GetGame()->Save();
    if (Singletone<cGameVariables>::m_bReady)
        Singletone<cGameVariables>::sm_pInstance->Save();
    if (app != nullptr)
        app->Terminate();
}

bool KeyPressed(input_const::enKeyCode code) { return Singletone<cInput>::instance()->IsPressed(code); }

bool KeyReleased(input_const::enKeyCode code) { return Singletone<cInput>::instance()->IsReleased(code); }

bool IsFormShowing(const cGameForm* form)
{
    // The form must not be null.
    const enGameFormState state = form->GetState();
    return state == FORM_STATE_APPEAR || state == FORM_STATE_WORKING;
}

void AnswerAndStop(cGameForm* window, const cCallback<cGameObject*>& callback)
{
    // The callback may delete the window; the guard tells afterwards whether Stop can still be
    // called. The copy below keeps the callback alive even if the original was a member of that
    // window.
    cGameObject::cLifeGuard life(window);
    const cCallback<cGameObject*> copy = callback;
    copy(nullptr);
    if (life)
        window->Stop();
}

bool LoadSceneInto(cGameObject* object, const std::string& sceneName)
{
    // On false the object has not been touched, so a caller can try another name.
    res_ptr<cSceneResource> scene(sceneName);
    if (scene.empty() || scene->get() == nullptr)
        return false;
    object->Load(scene->get());
    return true;
}

std::string TextUtf8(const std::string& key)
{
    return converter::to_utf8(Singletone<cTextManager>::instance()->get_text(key));
}

cGameScene* SceneIfReady()
{
    return Singletone<cGameScene>::m_bReady ? Singletone<cGameScene>::sm_pInstance : nullptr;
}

namespace {

const sObjectTemplate* FindIn(const cSceneTemplateView& view, const std::string& name)
{
    for (std::size_t i = 0; i < view.GetChildCount(); ++i) {
        const std::unique_ptr<iObjectTemplate> child = view.GetChild(i);
        const cSceneTemplateView* childView = dynamic_cast<const cSceneTemplateView*>(child.get());
        if (childView == nullptr)
            continue;
        // A child is compared before its own children, but its whole subtree comes before the next
        // sibling: a match inside the first child wins over a second child of that name.
        if (childView->GetName() == name)
            return childView->get();
        if (const sObjectTemplate* found = FindIn(*childView, name))
            return found;
    }
    return nullptr;
}

}  // namespace

const sObjectTemplate* FindTemplateRec(const sObjectTemplate* root, const std::string& name)
{
    // The root's own name is not compared, and a null root gives null.
    const std::unique_ptr<cSceneTemplateView> view = root != nullptr ? cSceneTemplateView::Of(root) : nullptr;
    return view ? FindIn(*view, name) : nullptr;
}
