#pragma once
// cMotionController: plays the keyed motions of one scene object.
//
// The object's motion set names a motion of a gscene model file
// ("model resource.motion name"): key times with position, scale, rotation
// and colour tracks.  The scene template then lists named motions
// (sMotionControllerData): a stretch of that track from `first` to `last`
// (frame times; first > last plays backwards), a duration in seconds and a
// loop flag.  While a motion plays, each update interpolates the keys around
// the current frame time and writes the object's local matrix
// (keyed scale and rotation, keyed position, then the rest pose) and, where
// the colour track has keys, its local colour.
//
// Keys are blended linearly, component by component; a blended rotation is
// normalised before it becomes a matrix, so poses between keys are pure
// rotations.  An unknown model or motion gives a controller that accepts
// every call and never moves the object.
//
//     cMotionController c(&object->geometry(), "window.appear");
//     c.AddMotionInfo(begin, end);   // the template's named motions
//     c.Play("show");
//     c.update(dt);                  // by the object's update while playing
#include <map>
#include <string>

#include "math_lib.h"
#include "motion_controller_interface.h"
#include "resource_manager.h"

class cGameObjectGeometry;
class cGSceneResource;
class cMotion;

// One named motion.
struct sMotionControllerData {
    float first = 0.f;   // frame time where it starts
    float last = 0.f;    // frame time where it ends
    float length = 0.f;  // duration in seconds
    bool loop = false;
};

class cMotionController : public iMotionController {
public:
    cMotionController(cGameObjectGeometry* geometry, const std::string& motion_set);
    ~cMotionController() override;
    cMotionController(const cMotionController&) = delete;
    cMotionController& operator=(const cMotionController&) = delete;

    // The maker installed with cGameObjectMotion::SetControllerCreator.
    static iMotionController* Create(cGameObjectGeometry* geometry, const std::string& motion_set);

    void AddMotionInfo(const sObjectMotionTemplate* begin, const sObjectMotionTemplate* end) override;
    // Adds or replaces one named motion.
    void AddMotion(const std::string& name, const sMotionControllerData& data);

    // Starts the named motion from its beginning; a looping motion that is
    // already playing goes on undisturbed.  Unknown names do nothing.
    void Play(const std::string& name) override;
    void Stop() override { m_playing = false; }
    void Resume() override;
    void SetLoop(const std::string& name, bool loop) override;
    // Sets the named motion's duration in seconds.
    void SetSpeed(const std::string& name, float length) override;
    // Moves the current motion to the time (elapsed seconds) and applies
    // that pose; a stopped controller stays stopped.
    void SetTime(float time) override;
    void update(float dt) override;
    void SetOriginal(const cMatrix4x4& rest) override;

    bool IsPlaying() const override { return m_playing; }
    const std::string& GetCurrentName() const override { return m_currentName; }
    float length() const override;
    float time() const override;
    float length(const std::string& name) const override;
    float time(const std::string& name) const override;
    // Forwards the greatest key time not beyond the current frame time,
    // backwards the smallest not below it.
    float GetKeyTime() const override;

    // Whether the model's motion was found.
    bool HasMotion() const { return m_motion != nullptr; }
    bool IsBackwards() const { return m_backwards; }
    const cMatrix4x4& GetRestPose() const { return m_rest; }
    const cVector3d& GetRestScale() const { return m_restScale; }
    // Key indices (counted from the motion's first key).
    int GetPreviousKey() const { return m_prevKey; }
    int GetNextKey() const { return m_nextKey; }

private:
    float KeyTime(int index) const { return m_keyTimes[index]; }
    // The frame time of the stored time, with the key indices moved to it.
    float FrameTime() const;
    void MoveKeysForward(float frame);
    void MoveKeysBackward(float frame);
    void SelectRange();
    void ApplyPose(float frame);

    const cMotion* m_motion = nullptr;
    cGameObjectGeometry* m_geometry;
    const sMotionControllerData* m_current = nullptr;
    const float* m_keyTimes = nullptr;
    const cVector3d* m_positions = nullptr;
    const cVector3d* m_scales = nullptr;
    const cVector4d* m_rotations = nullptr;
    const cVector4d* m_colors = nullptr;
    res_ptr<cGSceneResource> m_model;
    std::map<std::string, sMotionControllerData> m_motions;
    std::string m_currentName;
    cMatrix4x4 m_rest;
    cVector3d m_restScale{1.f, 1.f, 1.f};
    int m_keyCount = 0;
    int m_positionCount = 0;
    int m_scaleCount = 0;
    int m_rotationCount = 0;
    int m_colorCount = 0;
    float m_time = 0.f;
    float m_frame = 0.f;  // the frame time the last update reached
    int m_firstKey = 0;
    int m_nextKey = 0;
    int m_prevKey = 0;
    int m_lastKey = 0;
    bool m_playing = false;
    bool m_backwards = false;
};
