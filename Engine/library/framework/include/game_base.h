#pragma once
// cGameBase: the framework's part of the game object.  The game derives from
// it and supplies the pure operations of cGameBaseApp; cGameBase restores
// the screen after the graphics context was lost: the scene hides its forms
// and the preloader form (when the game set one) is run again over them.
//
//     class cGame : public cGameBase { ... };
//     game->SetPreloaderForm(preloader);
#include "base_app.h"

class cGameForm;

class cGameBase : public cGameBaseApp {
public:
    cGameBase();
    ~cGameBase() override;

    // Starts the scene's context restore; with a preloader form, has the
    // system texts made again and runs the preloader.
    void OnContextLost() override;

    // The form shown while the screen is restored (not owned; may be null).
    void SetPreloaderForm(cGameForm* form) { m_pPreloaderForm = form; }
    cGameForm* GetPreloaderForm() const { return m_pPreloaderForm; }

private:
    cGameForm* m_pPreloaderForm = nullptr;
};
