#pragma once
// Decal objects ("decaling_object"): bump-lit geometry (game_geometry_ex.h)
// that draws with decal-aware shaders.  Each one owns a render-target
// texture as large as its box (cleared before anything reads it) and an
// orthographic camera over that box, and hands the texture (on texture
// unit 1), the projection from world space into it ("g_WorldToDecal") and
// an animation time ("g_Time", a ten-second cycle from 0 to 1) to its
// shaders each frame.  Nothing paints into the texture yet: the prepare
// shader "decal_prepare" and its variables are bound for that.
//
// The manager keeps the live decal objects and registers the type with the
// scene's factory at start-up; the board keeps a cDecalHandler.
//
//     Singletone<cGameDecalingManager>::instance()->RegisterClass();
//     <decaling_object name="floor" model="board.floor" light_rec="true"/>
//     decal->Render();    // not collected by the render pass: drawn by its owner
#include <map>
#include <string>
#include <vector>

#include "camera.h"
#include "game_geometry_ex.h"
#include "resource.h"
#include "resource_manager.h"
#include "shader_effect.h"
#include "singleton.h"

class cTexture;

class cGameDecalingObject : public cGameGeometryEx {
public:
    static const char sm_typeKey[];  // "decaling_object"
    cGameDecalingObject(const std::string& name, cGameObject* parent);

    const char* GetType() const override;
    // Camera and texture from the box, the decal shaders, the decal
    // matrix, "filter" on, the decal light shaders and "default_decal" as
    // the unlit shader (applied to the object).
    void PostLoad() override;
    // Advances the time, then the base update.
    void Update(float dt) override;
    // Hands the decal values to the shaders and draws as bump-lit geometry.
    void Render() override;
    // Adds nothing to the render list.
    void PreRender(std::vector<sRenderData>& list, const cCamera*& camera) override;

    cTexture* GetDecalTexture() const { return m_texture; }
    const cCamera& GetDecalCamera() const { return m_camera; }
    const cMatrix4x4& GetDecalMatrix() const { return m_decalMatrix; }
    float GetTime() const { return m_time; }
    // World position to the decal texture's clip space (inverse world x the
    // camera's projection).
    cMatrix4x4 WorldToDecal() const;

protected:
    ~cGameDecalingObject() override;

private:
    void ClearTexture();

    cTexture* m_texture = nullptr;  // owned
    bool m_textureCleared = false;
    cMatrix4x4 m_decalMatrix;
    cCamera m_camera;
    res_ptr<cShaderResource> m_decalShader;
    cShaderVariable m_decalTexture;
    cShaderVariable m_worldToDecal;
    cShaderVariable m_decalTime;
    res_ptr<cShaderResource> m_prepareShader;
    cShaderVariable m_prepareTexture;
    cShaderVariable m_projectToRT;
    cShaderVariable m_projectDecal;
    cShaderVariable m_decalPos;
    float m_time = 0.f;
};

class cGameDecalingManager : public Singletone<cGameDecalingManager> {
public:
    // One named resource the manager keeps (released with the manager).
    struct sDecalRecord {
        res_ptr<cResource> resource;
    };

    // Registers "decaling_object" with the scene's factory (making the scene
    // first when needed).
    void RegisterClass();

    // The live decal objects in construction order.
    const std::vector<cGameDecalingObject*>& GetObjects() const { return m_objects; }
    void Add(cGameDecalingObject* object) { m_objects.push_back(object); }
    void Remove(cGameDecalingObject* object);

    std::map<std::string, sDecalRecord>& Records() { return m_records; }

private:
    friend class Singletone<cGameDecalingManager>;
    cGameDecalingManager() = default;

    std::vector<cGameDecalingObject*> m_objects;  // not owned
    std::map<std::string, sDecalRecord> m_records;
};

// The board's decal handler: nothing to do yet.
class cDecalHandler {
public:
    cDecalHandler() = default;
    void SetDecalReciever(cGameObject*) { }
};
