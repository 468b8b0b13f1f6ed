#pragma once
// iObjectTemplate: one object of a loaded scene as cGameObject::Load reads
// it.  The scene file's reader offers its object records through this view,
// so loading an object does not depend on how the records are stored.
#include <cstddef>
#include <memory>
#include <string>

#include "math_lib.h"

class iMotionController;

class iObjectTemplate {
public:
    // Which graphics path a child template asks for.
    enum enCondition : unsigned { CONDITION_ALWAYS = 0, CONDITION_SHADERS = 1, CONDITION_NO_SHADERS = 2 };

    virtual ~iObjectTemplate();

    virtual std::string GetName() const = 0;
    // The factory key of the object's class.
    virtual std::string GetTypeKey() const = 0;
    // False when the template names no model / no motion set.
    virtual bool GetModel(std::string& name) const = 0;
    virtual bool GetMotionSet(std::string& name) const = 0;
    virtual cMatrix4x4 GetMatrix() const = 0;
    virtual sColor GetColor() const = 0;
    virtual unsigned GetCondition() const = 0;
    virtual bool IsVisible() const = 0;
    virtual bool IsEnabled() const = 0;

    // (animation name, length) pairs for the render component.
    virtual std::size_t GetAnimationCount() const = 0;
    virtual void GetAnimation(std::size_t index, std::string& name, float& length) const = 0;
    // (property word, value text) pairs, in template order.
    virtual std::size_t GetPropertyCount() const = 0;
    virtual void GetProperty(std::size_t index, std::string& word, std::string& value) const = 0;
    // The motion records: how many, and handing them to a controller.
    virtual std::size_t GetMotionCount() const = 0;
    virtual void AddMotions(iMotionController& controller) const = 0;

    virtual std::size_t GetChildCount() const = 0;
    virtual std::unique_ptr<iObjectTemplate> GetChild(std::size_t index) const = 0;
};
