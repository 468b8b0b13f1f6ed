#pragma once
// GameSceneRender: the scene's render pass.  Once a frame the scene hands it
// its root; objects that draw a subtree on their own (render targets, camera
// screens, render groups) hand it that subtree with a list and a camera of
// their own while the outer pass is drawing.  A pass collects every object
// that has something to draw into a flat list (the objects' PreRender),
// sorts the list into draw order (obj_compare) and draws the entries
// (the objects' Render), applying an entry's camera and switching the
// device's lighting only where they change from one entry to the next.
//
//     GameSceneRender& pass = scene->GetRenderPass();
//     pass.Render(scene->GetRoot());                 // one frame
//     pass.Render(subtree, myList, &myCamera);       // nested, while drawing
//
// With rotation support on, a turn of the device upside down (between the
// two landscape or the two portrait orientations) draws the frames of the
// next half second into a texture of its own and shows it turning on a
// screen quad.
//
// Collection allocates nothing in a normal frame: the frame's list keeps its
// capacity and the sort merges the entries' keys through a scratch list the
// pass keeps.  The sort is stable: entries equal under all three keys keep
// their collection (tree) order.  Everything runs on the game thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "game_object.h"
#include "math_lib.h"

class cCamera;
class cGameScene;
class cTexture;
class GraphicsMaterial;

class GameSceneRender {
public:
    // What the last frame did (counted over its nested passes too).
    struct sStats {
        uint32_t entries = 0;         // entries drawn
        uint32_t camera_changes = 0;  // cameras applied between entries
        uint32_t light_changes = 0;   // lighting switched between entries
    };

    // `scene` holds the light list the pass switches (may be null: no lights).
    explicit GameSceneRender(cGameScene* scene = nullptr);
    ~GameSceneRender();
    GameSceneRender(const GameSceneRender&) = delete;
    GameSceneRender& operator=(const GameSceneRender&) = delete;

    // One frame of the tree below and including root.  Nothing without a
    // graphics device.  The device's render-target stack is left as deep as
    // the frame found it.
    void Render(cGameObject* root);
    // The nested form: collects the subtree of `object` into `list` (the
    // caller empties it) with `camera` as the current camera, sorts, draws.
    void Render(cGameObject* object, std::vector<sRenderData>& list, const cCamera* camera);
    // Runs the rotation animation down.
    void Update(float dt);
    void SetRotationSupport(bool on);
    bool GetRotationSupport() const { return m_rotationSupport; }

    // Whether a is drawn before b: the smaller "sort" value first; then the
    // greater flags word (opaque entries first); then opaque entries front
    // to back and the others back to front by world z.
    static bool obj_compare(const sRenderData& a, const sRenderData& b);
    // The three keys of an entry, read once per sort (the objects lie all
    // over memory; the keys sit side by side).
    struct sSortKey {
        int32_t sort;
        uint32_t flags;
        float z;
        uint32_t index;  // position in the list being sorted
    };
    // Sorts stably in obj_compare's order, merging keys through `keys`.
    static void SortRenderList(std::vector<sRenderData>& list, std::vector<sSortKey>& keys);

    float GetRotationTime() const { return m_rotationTime; }
    // -1 outside any pass, 0 in the frame's own pass, 1 and more nested.
    int GetDepth() const { return m_depth; }
    const std::vector<sRenderData>& GetRenderList() const { return m_list; }
    const sStats& GetStats() const { return m_stats; }

private:
    void UpdateRotationMatrix();
    void CreateRotationResources();

    cGameScene* m_scene;
    std::vector<sRenderData> m_list;
    std::vector<sSortKey> m_keys;  // twice the longest list sorted
    bool m_savedLighting = true;
    bool m_rotationSupport = false;
    float m_rotationTime = 0.f;
    int m_orientation = 0;
    cMatrix4x4 m_rotationMatrix;
    std::unique_ptr<cTexture> m_rotationTarget;
    std::unique_ptr<GraphicsMaterial> m_rotationMaterial;
    std::unique_ptr<cCamera> m_camera;  // orthographic over the screen, for the turning picture
    int m_depth = -1;
    sStats m_stats;
};

// A registry of objects without a parent, kept beside the render pass.  Its
// switch starts off and nothing in the system turns it on, so it records
// nothing; both operations then do nothing.
class NullParentObjectsManager {
public:
    void AddObject(cGameObject* object);
    void RemoveObject(cGameObject* object);
    void SetEnable(bool on) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }
    const std::vector<cGameObject*>& GetObjects() const { return m_objects; }

private:
    bool m_enabled = false;
    std::vector<cGameObject*> m_objects;
};
