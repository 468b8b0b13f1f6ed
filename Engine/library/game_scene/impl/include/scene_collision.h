#pragma once
// Picking shapes of scene objects: cCollisionController tests a ray, given
// in the object's own space, against one collision source.
//
// This is the part of the graphics layer's picking classes that the scene
// needs before that layer has them: an outside implementation
// (cCollisionInterface, which text and texture-animation renders provide)
// works fully; a named collision mesh of a model file, or the geometry of a
// model instance, are accepted but give no shape until model files can be
// read (every test then answers false and the box is empty).  When the
// graphics layer brings its own cCollisionController and
// cCollisionInterface, this file and scene_collision.cpp go away and the
// scene includes the graphics header instead; the calls stay the same.
#include <string>

#include "math_lib.h"

class cModelController;

// Picking implemented outside the controller.
class cCollisionInterface {
public:
    // The shape's bounding box in its own space.
    virtual const cBoundingBox& bbox() const = 0;
    virtual ~cCollisionInterface();
    virtual bool IsRayIntersect(const cRay& ray) const = 0;
    // Fills the nearest hit point; false when nothing is hit.
    virtual bool GetIntersection(const cRay& ray, cVector3d& point) const = 0;
};

class cCollisionController {
public:
    cCollisionController();
    ~cCollisionController();
    cCollisionController(const cCollisionController&) = delete;
    cCollisionController& operator=(const cCollisionController&) = delete;

    // A named collision: model resource name, "." and the collision's name
    // (without "." the collision is "dummy"); the empty text clears the
    // source.
    void SetCollision(const std::string& name);
    // The geometry of a model instance (not owned).
    void SetModel(cModelController* model);
    // An outside implementation (not owned; must outlive its use here).
    void SetCollision(const cCollisionInterface* collision);

    // The source's box (empty without a source).
    const cBoundingBox& bbox() const;
    // False without a source or when the ray misses the box; otherwise the
    // source's own test.
    bool IsRayIntersect(const cRay& ray) const;
    bool GetIntersection(const cRay& ray, cVector3d& point) const;

    const std::string& GetCollisionName() const { return m_name; }

private:
    std::string m_name;
    cModelController* m_model = nullptr;
    const cCollisionInterface* m_interface = nullptr;
};
