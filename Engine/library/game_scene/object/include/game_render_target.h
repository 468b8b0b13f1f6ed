#pragma once
// cGameRenderTarget, the scene object type "render_target": while it is
// active (its component's model animation plays, or "force" is on) its
// subtree is drawn into a pooled off-screen target, which is then shown on a
// screen quad or on the component's model, tinted once by the object's
// colour; while it is not active the subtree is drawn directly, as a plain
// group would be.
//
//     <render_target name="sheet" model="fx.sheet" force="true" fill_color="0xff000000">
//       <object name="page"> ... </object>
//     </render_target>
//
// Properties: "force" (bool), "fill_color" (AARRGGBB the target is cleared
// to), "auto_size" and "clear_z" (kept, not read).  Its "sort" starts at 5.
// Every target a draw takes is given back in the same draw.
#include <string>
#include <vector>

#include "game_object.h"
#include "render_target_render.h"

class cGameRenderTarget : public cGameObject {
public:
    static const char sm_typeKey[];  // "render_target"
    cGameRenderTarget(const std::string& name, cGameObject* parent);

    const char* GetType() const override;
    void Update(float dt) override;
    void PreRender(std::vector<sRenderData>& list, const cCamera*& camera) override;
    // DoRender(no texture) while active.
    void Render() override;
    // The subtree through the component into `texture` (a pooled target for
    // null), then shown.
    void DoRender(cTexture* texture);

    // The model's animation plays, or "force" is on.
    bool IsActive() const;
    cRenderTargetRender& GetRenderComponent() { return m_render; }

protected:
    ~cGameRenderTarget() override;

private:
    cRenderTargetRender m_render;
    std::vector<sRenderData> m_list;
    int m_targetDepthChange = 0;
    bool m_force = false;
    bool m_collecting = false;
    bool m_autoSize = false;
    bool m_clearZ = false;
    unsigned m_fillColor = 0;
    cPictureTint m_tint;
};
