/*
 * Reacts to a lost graphics context: the scene is told to start its restore, and if a preloader
 * form is set, the system texts are marked for regeneration and the form is run.
 */
#include "game_base.h"

#include "framework_hooks.h"
#include "game_form.h"
#include "game_scene.h"
#include "log.h"

namespace {

// The source path of the game base's messages.
const char* const kGameBaseSource = "Engine/library/framework/source/cGameBase";

// The line is the caller's __LINE__, passed in because here it would be the same for every
// message.
void Note(const char* text, int line)
{
    Singletone<MessageManager>::instance()->WriteLine(MessageManager::Message, kGameBaseSource, line, text);
}

}  // namespace

cGameBase::cGameBase() = default;

cGameBase::~cGameBase() = default;

void cGameBase::OnContextLost()
{
    Note("qqq: OnContextLost begin", __LINE__);
    Singletone<cGameScene>::instance()->StartContextRestore();
    if (m_pPreloaderForm != nullptr) {
        // The request for new texts goes out before the form runs; without a hook it is left out
        // and the form runs all the same.
        if (void (*regenerate)() = GetFrameworkHooks().regenerate_system_texts)
            regenerate();
        Note("PreloaderForm valid", __LINE__);
        m_pPreloaderForm->Run();
    } else {
        Note("PreloaderForm point to zero", __LINE__);
    }
}
