#pragma once
// BBoxRender: outlines an object's bounding box on screen, for the scene's
// bounding-box mode (buttons and menu items show their touch areas) and the
// objects whose highlight type is 2.  The outline is the face of the box at
// its minimum z, drawn as four lines over everything (no depth test) in one
// of seven colours picked from the object's address, so neighbours in
// memory differ.
//
//     Singletone<BBoxRender>::instance()->Render(box, world, object);
//     sColor c = BBoxRender::GenerateColor(object);   // the same colour
//
// The singleton is made on first use (after the graphics device) and goes
// with the other singletons at exit.  Render thread only.
#include <memory>

#include "math_lib.h"
#include "singleton.h"

class cGameObject;
class cIndexBuffer;
class cVertexBuffer;
class GraphicsMaterial;

class BBoxRender : public Singletone<BBoxRender> {
public:
    ~BBoxRender() override;

    // Draws the outline of `box` (the object's local space) placed by `world`.
    void Render(const cBoundingBox& box, const cMatrix4x4& world, cGameObject* object);
    // The colour of an object (or of anything else, by its address):
    // k = (address / 8) % 7 + 1; red, green and blue are 0.5 where bits 0, 1
    // and 2 of k are set, else 0; alpha 1.
    static sColor GenerateColor(const void* owner);
    // The same colour packed for a vertex: red in the lowest byte, then
    // green, blue and alpha.
    static uint32_t GenerateColorWord(const void* owner);

private:
    friend class Singletone<BBoxRender>;
    BBoxRender();

    std::unique_ptr<cVertexBuffer> m_vertices;  // four corners: position + colour
    std::unique_ptr<cIndexBuffer> m_indices;    // 0 1 1 2 2 3 3 0: a line list
    std::unique_ptr<GraphicsMaterial> m_material;
};
