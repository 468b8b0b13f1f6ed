#pragma once
// GameRenderGroupObject, the scene object type "render_group": draws its
// subtree as one unit of the render pass.  The group takes one place in its
// parent's sorted draw order; its own objects are sorted only among
// themselves and drawn together when the group's turn comes.
//
//     <render_group name="panel" sort="3">
//       <object name="back" .../> <object name="icons" .../>
//     </render_group>
#include <string>
#include <vector>

#include "game_object.h"

class GameRenderGroupObject : public cGameObject {
public:
    static const char sm_typeKey[];  // "render_group"
    GameRenderGroupObject(const std::string& name, cGameObject* parent);
    const char* GetType() const override;

    // In the outer pass: one entry for the group itself.  While the group
    // draws: the group and its subtree into the group's own list.
    void PreRender(std::vector<sRenderData>& list, const cCamera*& camera) override;
    // Collects, sorts and draws the subtree with the camera in effect, and
    // puts that camera back when the subtree changed it.
    void Render() override;

protected:
    ~GameRenderGroupObject() override;

private:
    std::vector<sRenderData> m_list;
    bool m_collecting = false;
};
