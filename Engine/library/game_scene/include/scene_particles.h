#pragma once
// The engine's particle systems as the scene's particle renders drive them:
// an older particle system of a psys file ("psystem" objects) and an emitter
// group of an emitter group file ("emitter" objects).  The particle library
// sits above the scene, so the scene declares here what its renders need;
// the particle library defines the two makers and the classes behind the
// interfaces, and every program that links the scene links it too.
//
//     std::unique_ptr<iSceneParticleSystem> smoke(MakeSceneParticleSystem("smoke"));
//     if (smoke) {
//         smoke->Play("idle");
//         smoke->SetOrigin(object->geometry().GetWorldMatrix());
//         smoke->Update(dt);
//         smoke->Render();
//     }
//
// Each instance holds a reference to its resource while it lives.  Game
// thread only (the makers may run on a loader thread).
#include <string>

#include "math_lib.h"

class cEmitterGroup;
class cModelControllerBase;
class cParticleSystem;

// One older particle system.
class iSceneParticleSystem {
public:
    virtual ~iSceneParticleSystem();

    // New particles start on rays through the model up to its surface (null:
    // at the origin).
    virtual void SetEmissionModel(cModelControllerBase* model) = 0;
    // Starts the named animation of the description (unknown: nothing).
    virtual void Play(const std::string& name) = 0;
    // A looping animation runs one more round.
    virtual void Stop() = 0;
    virtual void SetOrigin(const cMatrix4x4& origin) = 0;
    virtual void Update(float dt) = 0;
    virtual void Render() = 0;

    virtual bool IsPlaying() const = 0;
    virtual bool IsLooped() const = 0;
    virtual void SetLoop(bool loop) = 0;
    // The animation's length and the time it has left (seconds).
    virtual float GetLength() const = 0;
    virtual float GetTime() const = 0;
    // Sets both the length and the time left.
    virtual void SetLength(float seconds) = 0;

    virtual cParticleSystem* system() = 0;
};

// A system built on the psys resource of that name; null when no resource
// bears it.
iSceneParticleSystem* MakeSceneParticleSystem(const std::string& resource);

// One emitter group.
class iSceneEmitterGroup {
public:
    virtual ~iSceneEmitterGroup();

    // The animation name the group plays under (its description's name).
    virtual const std::string& GetName() const = 0;
    // The description's loop flag.
    virtual bool GetDataLoop() const = 0;
    // The group's material draws with the shader resource of that name.
    virtual void SetShader(const std::string& name) = 0;
    // Playing, with every emitter back at time 0 (on), or not playing.
    virtual void SetPlaying(bool playing) = 0;
    virtual bool IsPlaying() const = 0;
    virtual void SetLoop(bool loop) = 0;
    virtual bool IsLooped() const = 0;
    // The longest emitter's length, the factor on the frame step.
    virtual float GetDuration() const = 0;
    virtual float GetSpeed() const = 0;
    virtual void SetSpeed(float factor) = 0;
    // The clock of the emitter that has run longest.
    virtual float GetTime() const = 0;
    // Where the emitters emit.
    virtual void SetPosition(const cVector3d& position) = 0;
    virtual void Update(float dt, const sColor& colour) = 0;
    // Draws with the device's world matrix as it is.
    virtual void Render() = 0;

    virtual cEmitterGroup* group() = 0;
};

// A group built on the emitter group resource of that name; null when no
// loaded resource bears it.
iSceneEmitterGroup* MakeSceneEmitterGroup(const std::string& resource);
