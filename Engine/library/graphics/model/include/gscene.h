#pragma once
// A loaded gscene file (cGScene) and its resource type "gscene"
// (cGSceneResource, file extension "gscene").
//
// cGScene reads the file with cGSceneData (gscene_data.h: parsing and every
// check, no GL) and then makes one cVertexBuffer per vertex-buffer
// descriptor and one cIndexBuffer per index-buffer size, filled from the
// checked CPU copies, which it keeps: code that reads model vertices back
// (skinning, morphing, picking) reads the copies.  Records point back at the
// scene through their owner member.  A refused file gives a scene without
// models, buffers or names (is_loaded() false); the error was logged.
//
// The scene is built on whichever thread takes the first reference to its
// resource (loader threads included); the buffers make the right GL context
// current themselves.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gscene_data.h"
#include "resource.h"
#include "resource_manager.h"

class cVertexBuffer;
class cIndexBuffer;
class cMemoryStream;

class cGScene {
public:
    // Builds the scene from a stream positioned at the file's first byte.
    explicit cGScene(cMemoryStream& stream);
    // Deletes the vertex and index buffers, the maps and the tables.
    ~cGScene();
    cGScene(const cGScene&) = delete;
    cGScene& operator=(const cGScene&) = delete;

    bool is_loaded() const { return m_data.is_loaded(); }

    // A number no other scene of the process has had: holders of pointers
    // into a scene compare it with their resource's current scene to learn
    // that the resource was reloaded (an address may be reused, a serial is
    // not).
    uint64_t serial() const { return m_serial; }

    // The tables, CPU copies and name maps.
    const cGSceneData& data() const { return m_data; }
    const sGSceneDescription& description() const { return m_data.description(); }
    const char* string(uint32_t n) const { return m_data.string(n); }

    const cModel* FindModel(const std::string& name) const { return m_data.FindModel(name); }
    const cMotion* FindMotion(const std::string& name) const { return m_data.FindMotion(name); }
    const cCollision* FindCollision(const std::string& name) const { return m_data.FindCollision(name); }

    // GL-side buffers, in descriptor order / index-size order.
    const std::vector<cVertexBuffer*>& vertex_buffers() const { return m_vertexBuffers; }
    const std::vector<cIndexBuffer*>& index_buffers() const { return m_indexBuffers; }
    cVertexBuffer* vertex_buffer(uint32_t i) const { return i < m_vertexBuffers.size() ? m_vertexBuffers[i] : nullptr; }
    cIndexBuffer* index_buffer(uint32_t i) const { return i < m_indexBuffers.size() ? m_indexBuffers[i] : nullptr; }
    // The buffers of a model (null for a model of another scene).
    cVertexBuffer* model_vertex_buffer(const cModel& model) const { return vertex_buffer(model.vertex_buffer); }
    cIndexBuffer* model_index_buffer(const cModel& model) const { return index_buffer(model.index_buffer); }

private:
    void CreateBuffers();
    void DeleteBuffers();

    cGSceneData m_data;
    uint64_t m_serial = 0;
    std::vector<cVertexBuffer*> m_vertexBuffers;  // owned
    std::vector<cIndexBuffer*> m_indexBuffers;    // owned
};

class cGSceneResource : public cResource {
public:
    cGSceneResource(const std::string& name, const cResourceLoader& loader);
    ~cGSceneResource() override;

    // Reads the bytes through the loader and builds a new scene, which
    // replaces the previous one.  A file the reader refuses keeps the previous
    // scene (none on a first load), as does a failing loader.  Answers true.
    bool Load() override;
    // Deletes the scene; answers true.
    bool Unload() override;
    void RegisterObject() override;
    void UnregisterObject() override;
    const char* GetType() override { return "gscene"; }

    // The loaded scene, or null.
    cGScene* scene() const { return m_scene; }

    // Registers the type "gscene" with its creator and the extension
    // "gscene" (the graphics device does this at construction).
    static void Register();

private:
    cGScene* m_scene = nullptr;
};

template <>
struct ResourceListLabel<cGSceneResource> {
    static const char* Get() { return "gscene"; }
};
