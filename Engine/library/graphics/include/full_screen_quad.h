#pragma once
// Two ready-made quads that post effects and render-target objects draw to
// copy or blend a whole target: a unit quad (0..1) and a quad of the device's
// logical screen size.  Both have position and one texture-coordinate set,
// v running from 1 at the bottom edge (y = 0) to 0 at the top.
#include <memory>

#include "singleton.h"

class cVertexBuffer;

class cFullScreenQuad : public Singletone<cFullScreenQuad> {
public:
    cFullScreenQuad();
    ~cFullScreenQuad() override;

    // Draws the screen quad (`screen` true) or the unit quad with the shared
    // quad index buffer and the depth test off; the depth test is left as it
    // was found.  The caller sets material, matrices and effect.
    void Draw(bool screen);

    cVertexBuffer* GetUnitQuad() const { return m_unit.get(); }
    cVertexBuffer* GetScreenQuad() const { return m_screen.get(); }

private:
    std::unique_ptr<cVertexBuffer> m_unit;
    std::unique_ptr<cVertexBuffer> m_screen;
};
