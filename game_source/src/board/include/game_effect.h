#pragma once
// Board effects: everything that plays on the board for a while (the
// destruction of a match, score texts, explosions, beams, the totems'
// effects) is a scene object derived from cGameEffect.  The base gives each
// effect its board, a clock of its own (the frame time times the effect's
// speed factor, which its whole subtree runs at, with a one-shot hook when
// the clock reaches the effect's delay), a place in the game field's list
// of live effects from its start to its stop, so that the field can ask
// whether an effect holds it back, and a uniform stop, DoStop(), also
// reachable as the scene action "stop".
//
//     cMyEffect* e = new cMyEffect(board);
//     e->m_delay = 0.5f;                    // OnDelayExpired() after 0.5 s
//     e->DoStart(board);                    // live, under the board
//     ...                                   // a plain effect is deleted by its stop
//
// cManagableGameEffect is the pooled kind: its stop gives it back to its
// pool (one without a pool stops like a plain effect).  cGameEffectAnimation
// is the ready-made pooled effect that shows one template of a scene and
// plays one motion on it, stopping itself when the motion has finished:
//
//     cGameEffectAnimationKey key(board, scene, "match_three/glow", true);
//     cGameEffectAnimation* glow = board->GetObjectsManager()
//         .GetKeyObjectManager<cKeyObjectManager<cGameEffectAnimationKey>>().Create(key);
//     glow->geometry().SetLocalMatrix(at);
//     glow->Start(board->GetEffectRoot(), "effect");   // back to the pool when done
//
// Game thread only, except that pooled effects may be made and cached on
// the thread that builds the board.
#include <functional>
#include <string>

#include "game_object.h"
#include "interface_list.h"
#include "object_manager.h"
#include "resource_manager.h"

class cBoard;
class cGameField;
class cSceneResource;
struct sObjectTemplate;

class cGameEffect : public cGameObject, public cInterface<cGameEffect> {
public:
    // An effect named "effect" without a parent, taking no input.
    explicit cGameEffect(cBoard* board);

    // The clock step: scaled time, the delay's hook, then the object's update
    // (children included) with the scaled time.
    void Update(float dt) override;

    // Whether the effect holds back gravity, refill and matching (never, in
    // the base).
    virtual bool IsGameFieldUpdateBlocked() { return false; }
    // Called once per start when the clock reaches the delay.
    virtual void OnDelayExpired() { }
    // Starts (or restarts) the effect under `parent`: clock 0, live, moved
    // under the parent through the scene's queue; a delay of 0 or less runs
    // the hook at once.
    virtual void DoStart(cGameObject* parent);
    // Stops: out of the live list, then deleted by the scene's next update.
    virtual void DoStop();

    // The handler of the action "stop".
    void OnStop(cGameObject*) { DoStop(); }

    cBoard* GetBoard() const { return m_board; }
    // The board's field, null without a board.
    cGameField* gameField() const;
    // Whether the effect is in the field's list of live effects.
    bool IsLive() const { return IsRegistered(); }
    float GetClock() const { return m_clock; }
    // The scaled frame time of the current update.
    float GetFrameTime() const { return m_frameTime; }
    bool IsDelayExpired() const { return m_delayExpired; }

    int m_tag = 0;             // 10 combo picture, 11 match-three effect
    float m_delay = 0.f;       // seconds of the clock before OnDelayExpired()
    float m_speedFactor = 1.f; // multiplies the frame time

protected:
    ~cGameEffect() override;
    // Takes the effect out of the field's list (when it is in it).
    void Unregister();

private:
    cBoard* m_board;
    float m_clock = 0.f;
    float m_frameTime = 0.f;
    bool m_delayExpired = false;
};

// An effect that comes from one of the board's pools.
class cManagableGameEffect : public cGameEffect, public cManagableObject {
public:
    explicit cManagableGameEffect(cBoard* board);

    // Back to the pool; an effect without a pool stops as a plain one.
    void DoStop() override;
    // Handed out: tag 0, delay 0, shown.
    void OnAdd() override;
    // Taken back: out of the live list, detached (through the scene's
    // queue) and hidden.
    void OnRemove() override;

protected:
    ~cManagableGameEffect() override;
};

// A pooled effect that shows one scene template and plays one motion.
class cGameEffectAnimation : public cManagableGameEffect {
public:
    explicit cGameEffectAnimation(cBoard* board);

    using cGameObject::Load;
    // Holds the scene and shows the template: loaded into the effect itself
    // (in place) or as a child made from it.  A null template changes what
    // is shown not at all.
    void Load(const res_ptr<cSceneResource>& scene, const sObjectTemplate* t, bool inPlace);
    // Starts with the motion (and animation) to play when the delay expires.
    void Start(cGameObject* parent, const std::string& motion);
    void Start(cGameObject* parent);

    void Update(float dt) override;
    void OnDelayExpired() override;
    void DoStart(cGameObject* parent) override;
    void OnAdd() override;

    // The object showing the template (the effect itself when loaded in
    // place), or null without a template.
    cGameObject* GetAnimatedObject() const { return m_animated; }
    const sObjectTemplate* GetTemplate() const { return m_template; }
    const res_ptr<cSceneResource>& GetScene() const { return m_scene; }
    const std::string& GetMotion() const { return m_motion; }

    // Stop once the delay has passed and the motion no longer plays; set
    // again whenever the effect is handed out.
    bool m_stopWhenDone = true;

protected:
    ~cGameEffectAnimation() override;

private:
    res_ptr<cSceneResource> m_scene;
    const sObjectTemplate* m_template = nullptr;
    cGameObject* m_animated = nullptr;
    std::string m_motion;
};

// The key of the pool of animation effects: equal when template and
// in-place flag are (the scene takes no part).
struct cGameEffectAnimationKey {
    // The scene's template of that "/" path (null when there is none).
    cGameEffectAnimationKey(cBoard* board, const res_ptr<cSceneResource>& scene, const std::string& name, bool inPlace);
    cGameEffectAnimationKey(cBoard* board, const res_ptr<cSceneResource>& scene, const char* name, bool inPlace);
    // The scene's root template.
    cGameEffectAnimationKey(cBoard* board, const res_ptr<cSceneResource>& scene, bool inPlace);

    cGameEffectAnimation* Create() const;
    bool operator<(const cGameEffectAnimationKey& other) const
    {
        if (m_template != other.m_template)
            return std::less<const sObjectTemplate*>()(m_template, other.m_template);
        return !m_inPlace && other.m_inPlace;
    }

    cBoard* m_board;
    res_ptr<cSceneResource> m_scene;
    const sObjectTemplate* m_template;
    bool m_inPlace;
};
