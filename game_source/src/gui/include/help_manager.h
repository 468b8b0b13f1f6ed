#pragma once
// Tutorial hints: small windows that point at something on screen, explain
// it with one localised text and, for a guided move, let through only the
// touches on the objects they point at.  Each hint has an id ("tutor_" and
// a word), which is also its text's id, and is shown once per player: when
// its window closes the id is kept in the active profile.
//
// HelpManager is one scene object ("helpManager") that parents the hint
// windows and answers the screens' questions; the form flow makes it and
// hands it to the screens that show hints (iHelpManagerHolder).
//
//     HelpWindow* w = help->ShowHelp("tutor_hint", "tutor_down_right", hintButton, hintButton);
//     if (w != nullptr)                    // null: shown before, or no such scene
//         w->SetScreenBlackOut(true);
//     ...
//     if (help->IsHelpHold()) return;      // a hint takes this touch
//
// A guided hint is a list of stages (HelpStage), satisfied one after the
// other (a target deleted while its hint is up closes the hint without
// marking it shown): a stage completes on a touch that hits its target (flag 1: a touch
// that went down this frame; flag 2: also while it is held); the touch that
// completes it goes through to the screen, the others are held back.  A hint
// without stages closes on the first touch outside its panel.
//
// Hint scenes are ordinary scenes with the children "window" (the panel:
// touches on it do not count), "text" (gets the hint's text), "ok" (closes
// the hint) and "background" (darkens the screen), each optional.
#include <string>
#include <vector>

#include "game_form.h"
#include "interface_list.h"
#include "math_lib.h"
#include "resource_manager.h"

class cSceneResource;

// One step of a guided hint.
struct HelpStage {
    enum : int {
        FLAG_PRESSED = 1,  // a touch that went down in this frame
        FLAG_HELD = 2,     // a touch held down (dragging onto the target)
    };

    cGameObject* target = nullptr;  // the object to touch; null: anywhere
    int flags = FLAG_PRESSED;
    std::string animation;          // the window's motion and animation played on completion

    HelpStage() = default;
    HelpStage(cGameObject* t, int f, const std::string& a = std::string()) : target(t), flags(f), animation(a) { }
};

class HelpWindow : public cGameForm, public cInterface<HelpWindow>, public cGameObject::iDeletionListener {
public:
    // An empty hint that holds the input and deletes itself once stopped.
    HelpWindow(const std::string& name, cGameObject* parent);

    // Loads the window's objects from a scene (nothing for an empty handle).
    void LoadWindow(const res_ptr<cSceneResource>& scene);
    void SetHelpId(const std::string& id, bool markShownOnClose);
    // Places the window at (x, y, -1300) in world space.
    void SetPosition(const cVector3d& position);
    void SetShowOkButton(bool show);
    void SetScreenBlackOut(bool show);

    void PostLoad() override;
    // Puts the hint's text into "text", then runs the form.
    void Run() override;
    // While appearing or working: the disappear phase, and the id kept as
    // shown in the active profile when the window marks it.
    void Stop() override;
    // The stages (see the top of the file); never consumes the input.
    bool DoProcessInput() override;
    void OnOkButtonClicked(cGameObject*) { Stop(); }
    // A stage's target went: its stages go and the hint closes.
    void OnObjectDeleted(cGameObject* object) override;

    const std::string& GetHelpId() const { return m_helpId; }
    bool HoldsInput() const { return m_holdsInput; }
    // Appearing or working.
    bool IsOnScreen() const;

    std::vector<HelpStage> m_stages;

protected:
    ~HelpWindow() override;

private:
    // Whether the current touch ray hits the object's collision shape.
    static bool IsTouched(const cGameObject* object);
    // Listens to the deletion of every stage's target not listened to yet.
    void WatchTargets();

    std::string m_helpId;
    bool m_markShownOnClose = false;
    bool m_holdsInput = true;
    cGameObject* m_panel = nullptr;
    std::vector<cGameObject*> m_watched;  // targets listened to
};

class HelpManager : public cGameObject, public cInterfaceHandler<HelpWindow> {
public:
    // "helpManager" under the parent, with no hints.
    explicit HelpManager(cGameObject* parent);

    // Shows the hint `id` from the scene named `scene` at the point (x and y
    // count) with an optional target: null when the hint was shown already,
    // or the scene does not exist; else the running window.
    HelpWindow* ShowHelp(const std::string& id, const std::string& scene, const cVector3d& position,
                         cGameObject* target);
    // The same at the world position of `anchor` (the origin for null);
    // "tutor_bonus_upgrade" alone is moved by (20, 45).
    HelpWindow* ShowHelp(const std::string& id, const std::string& scene, cGameObject* anchor, cGameObject* target);
    // Runs a window the caller built and lists it (unless it is listed).
    void ShowHelp(HelpWindow* window);

    // Shown before (the profile) or on screen now.
    bool IsHelpShown(const std::string& id) const;
    void SetHelpShown(const std::string& id, bool shown);
    // A hint appearing or working / disappearing / appearing or working and
    // holding the input.
    bool IsHelpVisible() const;
    bool IsHelpHiding() const;
    bool IsHelpHold() const;
    // Every hint closed at once (no disappear phase) / the ones on screen
    // through their disappear phase.
    void Stop();
    void StopSmooth();

    // The manager takes no input itself.
    bool DoProcessInput() override { return false; }

protected:
    ~HelpManager() override;
};

// What a screen that shows hints offers the form flow.
class iHelpManagerHolder {
public:
    virtual void SetHelpManager(HelpManager* help) = 0;

protected:
    ~iHelpManagerHolder() = default;
};

// The form flow's two uses, as its seams take them: the manager made under
// the flow's root, and the manager handed to a screen (nothing for a screen
// that shows no hints).
cGameObject* CreateHelpManager(cGameObject* root);
void HandHelpManager(cGameObject* screen, cGameObject* help);
