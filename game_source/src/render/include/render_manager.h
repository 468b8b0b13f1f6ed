#pragma once
// cRenderManager: what the game object draws every frame through.  It opens
// the frame on the graphics device, draws the scene and then the cursor,
// and closes the frame.  Creating it registers the bump-lit geometry type
// "geometryex" with the scene's factory (when the board's render library
// installed it), so it is made at start-up before any scene that uses the
// type is loaded.
//
//     cRenderManager* r = Singletone<cRenderManager>::instance();
//     r->Begin();
//     r->Render();
//     r->End();
//     r->Update(dt);     // nothing for now
#include <cstdint>

#include "singleton.h"

class cRenderManager : public Singletone<cRenderManager> {
public:
    void Begin();
    void Render();
    void End();
    void Update(float) { }

    int32_t m_width = 1024;
    int32_t m_height = 768;
    int32_t m_reserved = 0;

private:
    friend class Singletone<cRenderManager>;
    cRenderManager();
};
