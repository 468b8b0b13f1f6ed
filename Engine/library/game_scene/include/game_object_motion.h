#pragma once
// cGameObjectMotion: owns the object's motion controller (when it has a
// motion set) and plays, stops and queries the keyed motions of a whole
// subtree by motion name.  Lengths and times combine by taking the largest
// value found; the two IsPlaying queries skip invisible children.
#include <memory>
#include <string>

#include "motion_controller_interface.h"

class cGameObject;

class cGameObjectMotion {
public:
    explicit cGameObjectMotion(cGameObject* object);
    ~cGameObjectMotion();
    cGameObjectMotion(const cGameObjectMotion&) = delete;
    cGameObjectMotion& operator=(const cGameObjectMotion&) = delete;

    // Replaces (and deletes) the controller by a new one for the named
    // motion set on the object's geometry.
    void SetMotion(const std::string& motion_set);
    // Installs a controller made elsewhere (null removes it).
    void SetController(iMotionController* controller);
    iMotionController* GetController() const { return m_controller.get(); }

    bool IsSelected(const std::string& name) const;
    bool IsPlaying(const std::string& name) const;
    bool IsPlaying() const;
    float length() const;
    float length(const std::string& name) const;
    float time() const;
    float time(const std::string& name) const;
    // time(name) / length(name) over the subtree; 0 when the length is 0.
    float progress(const std::string& name) const;

    void Play(const std::string& name);
    void SetLoop(const std::string& name, bool loop);
    void SetLength(const std::string& name, float length);
    void Stop();
    // Stop, Resume and SetTime by name touch only controllers whose current
    // motion is `name`.
    void Stop(const std::string& name);
    void Resume(const std::string& name);
    void SetTime(const std::string& name, float time);
    // SetTime(name, progress x length(name)), the length taken once over
    // the whole subtree.
    void SetProgress(const std::string& name, float progress);
    // The current local matrix becomes the controller's rest pose.
    void ResetOriginalMatrix(bool recursive);

    cGameObject* object() const { return m_object; }

    // The maker of controllers used by SetMotion (null: none is made).
    static void SetControllerCreator(tMotionControllerCreator creator);
    static tMotionControllerCreator GetControllerCreator();

private:
    cGameObject* m_object;
    std::unique_ptr<iMotionController> m_controller;
};
