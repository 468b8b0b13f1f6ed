#pragma once
// cGameFocusGroup, the scene object type "focus_group": a keyboard-style
// focus over its direct children.  Arrow keys and pointer movement move the
// focus; the confirm key "pushes" the focused child, firing its "on_click".
// The focus shows only through the children's own animations and motions
// "normal", "focused" and "pushed".
//
//     <focus_group name="menu" vertical="true" loop="true" focus="play">
//       <anim_button name="play" .../> <anim_button name="options" .../>
//     </focus_group>
//
// List mode (the default) steps through the children in their order with
// the previous and next keys (left and right arrows, up and down with
// "vertical"); free mode ("free_control") moves to the nearest child in the
// screen direction, within "max_dist" world units (60).  Pointer movement
// counts as a step once 0.5 s have passed since the last one.  A child is
// focusable while its own visible and enabled flags are set and its
// property "not_focused" does not read "true".  "on_set_focus" is called
// with each newly focused child.  A focused child that is deleted never
// stays the focus: the group moves the focus on while the child still
// exists.
#include <string>

#include "game_object.h"
#include "input.h"

class cGameFocusGroup : public cGameObject, private cGameObject::iDeletionListener {
public:
    static const char sm_typeKey[];  // "focus_group"

    enum enDirection { DIRECTION_LEFT = 0, DIRECTION_UP = 1, DIRECTION_DOWN = 2, DIRECTION_RIGHT = 3 };

    cGameFocusGroup(const std::string& name, cGameObject* parent);

    // Plays "normal" on the group, then focuses the child named by "focus".
    void PostLoad() override;
    // Steps in list or free mode, then the push; answers false.
    bool DoProcessInput() override;
    // The focused child shows "focused" or "normal" with the group's state.
    void OnEnableUpdate() override;
    const char* GetType() const override;
    // The base update, the repeat timer, and the end of a push.
    void Update(float dt) override;

    // Moves the focus to the child (null clears it without a look); true
    // when the child took the focus.
    bool SetFocus(cGameObject* child);
    // Free mode: the nearest focusable child on that side, within the
    // radius; with no focus, the first focusable child.
    bool SearchFocus(enDirection direction);

    // Property setters.
    void OnSetFocus(const std::string& name);
    void OnSetControlMode(const bool& vertical);

    cGameObject* GetFocus() const { return m_focused; }
    bool IsPushed() const { return m_pushed; }

    static bool IsFocusable(const cGameObject* child);

protected:
    ~cGameFocusGroup() override;

private:
    // The focused child is being deleted (its cGameObject part is whole).
    void OnObjectDeleted(cGameObject* object) override;
    // Keeps m_focused and the watch on it together.
    void Focus(cGameObject* child);
    // Tries the children from index `first` towards `end` (step +1 or -1).
    bool TryChildren(int first, int end, int step);
    bool Moves(int key, float dx, float dy) const;

    float m_repeat = 0.f;
    cCallback<cGameObject*>& m_onSetFocus;
    std::string m_focusName;
    cGameObject* m_focused = nullptr;
    bool m_listening = false;  // registered with the focused child
    bool m_loop = false;
    bool m_lastEnabled = true;
    bool m_free = false;
    bool m_pushed = false;
    float m_maxDist = 60.f;
    int m_previousKey = input_const::KEY_LEFT;
    int m_nextKey = input_const::KEY_RIGHT;
    int m_pushKey = input_const::KEY_CONFIRM;
};
