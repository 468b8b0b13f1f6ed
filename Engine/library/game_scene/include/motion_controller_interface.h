#pragma once
// What a scene object's motion front asks of the keyed-motion player that
// moves the object (the motion controller).  The controller implements this
// interface and installs its creator with
// cGameObjectMotion::SetControllerCreator; until one is installed objects
// get no controller and their motion fronts answer as idle.
#include <string>

#include "math_lib.h"

class cGameObjectGeometry;
struct sObjectMotionTemplate;

class iMotionController {
public:
    virtual ~iMotionController();

    // Adds or replaces named motions from a scene template's motion records.
    virtual void AddMotionInfo(const sObjectMotionTemplate* begin, const sObjectMotionTemplate* end) = 0;
    virtual void Play(const std::string& name) = 0;
    virtual void Stop() = 0;
    virtual void Resume() = 0;
    virtual void SetLoop(const std::string& name, bool loop) = 0;
    // Sets the named motion's length in seconds.
    virtual void SetSpeed(const std::string& name, float length) = 0;
    virtual void SetTime(float time) = 0;
    virtual void update(float dt) = 0;
    // Takes a new rest pose.
    virtual void SetOriginal(const cMatrix4x4& rest) = 0;

    virtual bool IsPlaying() const = 0;
    // The current motion's name; empty while none was played.
    virtual const std::string& GetCurrentName() const = 0;
    // The current motion's length and elapsed time (0 without one).
    virtual float length() const = 0;
    virtual float time() const = 0;
    // The named motion's length (0 for an unknown name); the elapsed time
    // when `name` is the current motion, else 0.
    virtual float length(const std::string& name) const = 0;
    virtual float time(const std::string& name) const = 0;
    // The key time (the model's frame time) of the key the current motion
    // has reached: the last one it passed on its way (0 without a current
    // motion, or one without keys).
    virtual float GetKeyTime() const;
};

// Makes the controller of a motion set ("model resource.motion") for the
// geometry; may answer null.
typedef iMotionController* (*tMotionControllerCreator)(cGameObjectGeometry* geometry,
                                                        const std::string& motion_set);
