#pragma once
// Small pieces the game's screens share: playing a name on an object (its
// motion and its render-component animation together, each over the
// object's whole subtree), resting it on the last frame of a name, asking
// whether it still plays one, sounds by name, numbered names, hit tests of
// the current touch, objects made from a scene's templates, the yes/no
// question of a screen, digit grouping and the page scroller the windows
// fill in themselves.
//
//     PlayName(form, "show_panel");               // motion and animation
//     if (!IsPlayingName(column, "lift_up")) ...
//     SetEndPose(chest, "open_chest");            // the last frame, at rest
//     PlayEffect("chains_break");                 // once, no fade, volume 1
//     cGameObject* slot = FindNumbered(form, "progress_slot", 3);
//     SetLabel(form->children().FindChildRec("score"), GroupDigits(123456));  // "123 456"
//     cGameObject* star = CreateFromScene(scene, "star", "star", parent);
//     AskYesNo("minigame_restart_text", MakeCallback(this, &Minigame::OnYes));
#include <cstdint>
#include <string>
#include <vector>

#include "callback.h"
#include "page_scroller.h"
#include "resource_manager.h"

class cGameMessageBoxYesNo;
class cGameObject;
class cSceneResource;
struct sObjectTemplate;

// Starts the motion and the animation of that name on the object's tree.
void PlayName(cGameObject* object, const std::string& name);
// Whether the motion or the animation of that name still plays.
bool IsPlayingName(const cGameObject* object, const std::string& name);
// Plays the name, sets both to their lengths and stops both: the object
// rests in the name's last frame.
void SetEndPose(cGameObject* object, const std::string& name);
// The larger of the motion's and the animation's progress (0..1) / time.
float NameProgress(const cGameObject* object, const std::string& name);
float NameTime(const cGameObject* object, const std::string& name);
// Sets both the motion's and the animation's progress of the name.
void SetNameProgress(cGameObject* object, const std::string& name, float progress);
// Loops the motion and the animation of the name and plays both.
void LoopName(cGameObject* object, const std::string& name);
// Nothing for a null object.
void StopName(cGameObject* object, const std::string& name);
// Continues the name from where it stands.
void ResumeName(cGameObject* object, const std::string& name);
void SetNameLoop(cGameObject* object, const std::string& name, bool loop);
void SetNameLength(cGameObject* object, const std::string& name, float seconds);

// Plays a sound resource once (no loop, no fade-in, volume 1), or looping.
void PlayEffect(const std::string& sound);
void LoopEffect(const std::string& sound);
// Every player of the sound, at once.
void StopEffect(const std::string& sound);

// prefix + n ("%i").
std::string Numbered(const std::string& prefix, int n);
// The first descendant named prefix + n.
cGameObject* FindNumbered(const cGameObject* object, const std::string& prefix, int n);
// Whether the scene's current touch ray hits the object's collision shape
// (false for null).
bool IsTouched(const cGameObject* object);
// Whether it hits the object's bounding box (false for null or an empty box).
bool IsRayOverBox(const cGameObject* object);

// The template at `path` below the scene's top object ("star",
// "box/star"); null without a scene or such an object.
const sObjectTemplate* SceneTemplate(const res_ptr<cSceneResource>& scene, const std::string& path);
// An object made from that template with the name given, under the parent;
// null when there is no such template.
cGameObject* CreateFromScene(const res_ptr<cSceneResource>& scene, const std::string& path, const std::string& name,
                             cGameObject* parent);
// A yes/no question (the localised text of `textId`, no title) in a box of
// its own at (0, 0, 100), running; the box deletes itself once answered.
cGameMessageBoxYesNo* AskYesNo(const std::string& textId, const cCallback<cGameObject*>& onYes,
                               const cCallback<cGameObject*>& onNo = cCallback<cGameObject*>());

// The digits with a blank before every complete group of three counted from
// the right, from four digits on; a leading minus sign is not counted
// (-1234 is "-1 234").
std::string GroupDigits(int64_t value);
// A text object's text; false (nothing set) for null or another type.
bool SetLabel(cGameObject* object, const std::string& utf8);
bool SetLabel(cGameObject* object, const std::wstring& text);
// The localised text of a key.
std::wstring LocalText(const std::string& key);
// The shared preloader form's "progress" (0 to 1, written "%f"); nothing
// without a preloader.
void SetPreloaderProgress(float progress);

// The framework's page scroller with its parts set from outside (the
// windows that own one do not derive from it).
class cOwnedPageScroller : public PageScroller {
public:
    cOwnedPageScroller(const std::string& name, cGameObject* parent) : PageScroller(name, parent) { }

    void SetPages(const std::vector<cGameObject*>& pages) { m_pages = pages; }
    void SetPageMarkers(const std::vector<cGameObject*>& markers) { m_pageMarkers = markers; }
    void SetContent(cGameObject* content) { m_content = content; }
    // The object that is both the visible area and the scroll bar.
    void SetSlider(cGameObject* slider)
    {
        m_slider = slider;
        m_clipArea = slider;
    }
    void SetAxis(const cVector3d& axis) { m_axis = axis; }
    void SetEasing(int easing) { m_easing = easing; }
    cGameObject* GetContent() const { return m_content; }
    const cVector3d& GetAxis() const { return m_axis; }
    const std::vector<cGameObject*>& GetPages() const { return m_pages; }

protected:
    ~cOwnedPageScroller() override = default;
};
