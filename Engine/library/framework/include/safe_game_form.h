#pragma once
// safe_game_form<T, threaded>: a slot that owns at most one form of type T
// (a cGameForm constructible from a name and a parent).  It builds the form
// when asked, without a parent, has the scene hang it under the slot's
// parent, runs it on request, and forgets it the moment the form reports
// "on_delete", so its owner never holds a dangling pointer.  The next
// request builds a new form.
//
//     safe_game_form<cOptionsForm, false> m_options;     // a member of the owner
//     m_options.m_name = "options";
//     m_options.m_pParent = camera;
//     m_options.m_bDeleteOnStop = true;
//     m_options.m_onDeleted = MakeCallback(this, &cMenu::OnOptionsClosed);
//     m_options.Load(true);                              // build, attach, run
//
// Building behind the preloader (the flag is carried in the type only):
//
//     slot.LoadNoThread();                  // inside a cSceneLoaderCall's work
//     // or, for one slot:
//     slot.m_bLoading = true;
//     new cSceneLoader<T>(slot.m_name, slot.m_pParent, slot.m_onCreate, slot.m_onRun,
//                         true, slot.m_bShowPreloader);
//
// Threads: Load and LoadNoThread build the form (and call m_onLoaded) on the
// calling thread, which may be a loader thread; the form reaches the tree
// only through the scene's queue.  OnCreate, OnDelete, Run and the owner's
// callbacks other than m_onLoaded run on the game thread.  The loading flag
// is a plain flag: never ask one slot from two threads at once.  The game
// thread reads a form a loader thread may be building through GetBuiltForm.
#include <string>

#include "callback.h"
#include "game_form.h"
#include "game_scene.h"

template <class T, bool threaded>
class safe_game_form {
public:
    safe_game_form()
        : m_onDelete(MakeCallback(this, &safe_game_form::OnDelete)),
          m_onCreate(MakeCallback(this, &safe_game_form::OnCreate))
    {
    }

    // An unattached form goes at once (its "on_delete" still reaches the
    // slot); an attached one no longer calls the slot back and is left to
    // the scene's deferred delete.  Either way the owner's m_onDeleted is
    // not queued: the owner goes with its slots.
    ~safe_game_form()
    {
        T* form = m_pForm;
        if (form == nullptr)
            return;
        m_onDeleted.reset();
        if (form->GetParent() == nullptr) {
            cGameObject::Delete(form);
        } else {
            form->SetAction("on_delete", cCallback<cGameObject*>());
            form->DeleteLater();
        }
        m_pForm = nullptr;
    }

    safe_game_form(const safe_game_form&) = delete;
    safe_game_form& operator=(const safe_game_form&) = delete;

    // Builds the form on the calling thread unless the slot has one or a
    // build is under way.
    void LoadNoThread() { Build(); }

    // The same; with `run`, the new form is also run (and m_onRun called).
    // A form that exists already is not run again.
    void Load(bool run)
    {
        if (!Build() || !run || m_pForm == nullptr)
            return;
        T* form = m_pForm;
        form->m_bDeleteOnStop = m_bDeleteOnStop;
        form->Run();
        m_onRun(form);
    }

    // Adopts a form built elsewhere (a loader's on-loaded callback, on the
    // game thread); it is neither attached nor run here.
    void OnCreate(T* form)
    {
        m_bLoading = false;
        Adopt(form);
        Publish(form);
    }

    // The form for a reader on the game thread while a loader thread may be
    // building it: null until the build, m_onLoaded included, is over.
    T* GetBuiltForm() const { return __atomic_load_n(&m_pForm, __ATOMIC_ACQUIRE); }

    // The form's "on_delete": forget it; the owner hears of it at the
    // scene's next update, with a null object.
    void OnDelete(cGameObject*)
    {
        m_pForm = nullptr;
        if (Singletone<cGameScene>::m_bReady && Singletone<cGameScene>::sm_pInstance != nullptr)
            Singletone<cGameScene>::sm_pInstance->SetParent(nullptr, nullptr, m_onDeleted);
    }

    bool m_bLoading = false;
    // Copied into the form's delete-on-stop flag whenever the slot takes or
    // runs a form.
    bool m_bDeleteOnStop = false;
    cCallback<cGameObject*> m_onDelete;  // the form's "on_delete" action
    cCallback<T*> m_onCreate;            // hand to a loader as its on-loaded callback
    // The owner's callbacks (all optional).
    cCallback<cGameObject*> m_onDeleted;  // after the form was deleted
    cCallback<T*> m_onLoaded;             // each new form (on the building thread)
    cCallback<T*> m_onRun;                // after Load(true) ran the form
    cCallback<T*> m_onBeforeStop;         // the owner calls it before it stops the form early
    T* m_pForm = nullptr;
    cGameObject* m_pParent = nullptr;
    std::string m_name;
    bool m_bShowPreloader = true;

private:
    // Steps shared by Load and LoadNoThread; false when nothing was built.
    bool Build()
    {
        if (m_pForm != nullptr || m_bLoading)
            return false;
        m_bLoading = true;
        T* form = new T(m_name, nullptr);
        m_bLoading = false;
        Adopt(form);
        Publish(form);
        if (m_pParent != nullptr)
            Singletone<cGameScene>::instance()->SetParent(form, m_pParent, cCallback<cGameObject*>());
        return true;
    }

    // The form is handed out whole: every write of its build comes before.
    void Publish(T* form) { __atomic_store_n(&m_pForm, form, __ATOMIC_RELEASE); }

    void Adopt(T* form)
    {
        form->SetAction("on_delete", m_onDelete);
        form->m_bDeleteOnStop = m_bDeleteOnStop;
        m_onLoaded(form);
    }
};
