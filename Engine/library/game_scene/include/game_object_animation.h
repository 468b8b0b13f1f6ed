#pragma once
// cGameObjectAnimation: plays, stops and queries the animations of the
// render components of a whole subtree by animation name.  Each operation
// works on the object's own component (when it has one) and then on the
// children.  Lengths and times combine by taking the largest value found;
// only the two IsPlaying queries skip invisible children (own flag).
#include <string>

class cGameObject;

class cGameObjectAnimation {
public:
    explicit cGameObjectAnimation(cGameObject* object) : m_object(object) { }
    cGameObjectAnimation(const cGameObjectAnimation&) = delete;
    cGameObjectAnimation& operator=(const cGameObjectAnimation&) = delete;

    // The own component's current animation name (m_empty without one).
    const std::string& animation() const;
    bool IsPlaying(const std::string& name) const;
    bool IsPlaying() const;
    // The component's length while it plays, else 0; maximum over the subtree.
    float length() const;
    // The component's length when `name` is its selected animation.
    float length(const std::string& name) const;
    float time() const;
    // The component's time when its current animation is `name`.
    float time(const std::string& name) const;
    // time(name) / length(name) over the subtree; 0 when the length is 0.
    float progress(const std::string& name) const;

    void Play(const std::string& name);
    void SetLoop(const std::string& name, bool loop);
    void SetLength(const std::string& name, float length);
    void Stop();
    // The next four touch only components whose selected animation is `name`.
    void Stop(const std::string& name);
    void Resume(const std::string& name);
    void SetProgress(float progress);
    void SetProgress(const std::string& name, float progress);
    void SetTime(const std::string& name, float time);

    cGameObject* object() const { return m_object; }

    static const std::string m_empty;

private:
    cGameObject* m_object;
};
