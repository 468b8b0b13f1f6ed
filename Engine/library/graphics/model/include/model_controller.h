#pragma once
// Model instances: one drawable instance of one model of a gscene file.
//
// An instance is loaded by name, "resource.model" (the resource name up to
// the first ".", the model name after it; a name without "." loads the model
// "dummy" of that resource).  It holds a reference on the gscene resource,
// the model record, the buffers and ranges it draws from, one material per
// material of the model and the model's animator (animator.h,
// skeletal_animator.h).  When the animator writes vertices (morphing,
// skinning) the instance owns a private copy of the model's vertices and
// draws from it.
//
//     cModelControllerBase crate("props.crate");
//     crate.animator()->play(0, info);     // when the model is animated
//     crate.animator()->update(dt);        // every frame, by the owner
//     crate.render(sColor(1, 1, 1, 1));    // render thread
//
// cModelController is the instance the scene's render components own: the
// same instance, kept in the device's restore list.  A restore pass after a
// lost context marks its private vertex copy as lost, and the owner has the
// animator write it again (vertices_lost / clear_vertices_lost).
//
// The instance points into the scene its resource had when the instance was
// loaded.  Should the resource be reloaded meanwhile (a new scene replaces
// the old one), the instance is stale: it draws nothing, locks nothing and
// its animator does nothing, with a logged error, until it is loaded again.
//
// Instances take no lock.  They may be loaded on a loader thread; drawing,
// animation and texture replacement happen on the render thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gles_graphics_object.h"
#include "gscene.h"
#include "math_lib.h"
#include "resource_manager.h"

class cAnimator;
class cIndexBuffer;
class cShaderEffect;
class cShaderResource;
class cTexture;
class cTextureResource;
class cVertexBuffer;
class GraphicsMaterial;

// One material of a model as a GraphicsMaterial: one texture stage per
// material texture (stage 0 modulates the texture by the primary colour,
// further textures act as alpha masks), alpha blending, and the start index
// and primitive count of the material's triangles.  Copies share the
// GraphicsMaterial.
class cMaterialController {
public:
    cMaterialController() = default;
    // Builds the material of `material`, a record of the model's scene; with
    // `loadTextures` the textures are looked up now (a missing one logs
    // "texture missing: %s").
    cMaterialController(const cModel* model, const sModelMaterial& material, bool loadTextures);
    virtual ~cMaterialController();
    cMaterialController(const cMaterialController&) = default;
    cMaterialController& operator=(const cMaterialController&) = default;

    // Looks up the textures of the samplers that have none yet.
    void LoadTextures(const cModel* model, const sModelMaterial& material);
    // Texture offset (translation of every sampler's texture matrix).
    void set_offset(float u, float v);
    // The offset of the first sampler; (0, 0) without material or sampler.
    cVector2d get_offset() const;
    // Sampler n takes the resource (and its texture; none for an empty
    // handle).  Out-of-range sampler numbers are ignored.
    void replace_texture(unsigned long n, const res_ptr<cTextureResource>& texture);
    // Sampler n draws with that texture object.  The sampler's resource
    // reference stays with the material (so that texture stays alive) but no
    // longer feeds the sampler, which would take the resource's texture back
    // at the next draw.
    void replace_texture(unsigned long n, cTexture* texture);

    // The slot draws with another material from now on (null: the slot's
    // own again); the slot's own material and the textures it keeps stay.
    void set_material(const std::shared_ptr<GraphicsMaterial>& material);

    GraphicsMaterial* material() const { return m_material.get(); }
    const std::shared_ptr<GraphicsMaterial>& shared_material() const { return m_material; }
    uint32_t start_index() const { return m_startIndex; }
    uint32_t primitive_count() const { return m_primitiveCount; }

private:
    struct sHolder;
    std::shared_ptr<sHolder> m_holder;           // the material and the references it keeps
    std::shared_ptr<GraphicsMaterial> m_material; // points into m_holder
    uint32_t m_startIndex = 0;
    uint32_t m_primitiveCount = 0;
};

class cModelControllerBase {
public:
    // An empty instance: no model, buffers, materials or animator; the
    // textures-loaded flag set.
    cModelControllerBase();
    // Load(name, true).
    explicit cModelControllerBase(const std::string& name);
    cModelControllerBase(const cModelControllerBase& other);
    virtual ~cModelControllerBase();

    cModelControllerBase& operator=(const std::string& name);
    // Copies another instance: the same model, resource and (shared)
    // materials; its own private vertex copy when the other has one; a clone
    // of the other's animator.
    cModelControllerBase& operator=(const cModelControllerBase& other);

    // Loads the named model; `loadTextures` asks for the textures now.
    // False when the resource or the model does not exist (the instance then
    // draws nothing).
    bool Load(const std::string& name, bool loadTextures = true);
    // Loads the textures once when the instance was loaded without them.
    void LoadTextures();

    // Draws the instance tinted by `color` (the device's constant colour).
    virtual void render(const sColor& color);

    void set_texture_offset(float u, float v);

    // The private copy locked from vertex 0 when there is one, else the
    // model's vertex buffer from its first vertex; null without a model.
    void* lockVB(unsigned flags);
    void unlockVB();
    // The model's index buffer from its first index; null without a model.
    uint16_t* lockIB(unsigned flags);
    void unlockIB();
    void restore_buffer() {}

    // The effect of the first material's shader resource, or null.
    cShaderEffect* shader() const;
    // Every material draws with that shader resource.
    void apply_effect(const res_ptr<cShaderResource>& shader);

    // --- What the instance holds -------------------------------------------
    // The model record, or null (no model, or the resource was reloaded).
    const cModel* model() const { return is_stale() ? nullptr : m_model; }
    // The scene of the model, or null likewise.
    cGScene* scene() const;
    // True when the instance has a model whose resource now holds another
    // scene (or none) than the one the model came from.
    bool is_stale() const;
    // Logs (once per stale state) and answers true when stale.
    bool check_stale() const;

    const res_ptr<cGSceneResource>& resource() const { return m_resource; }
    cAnimator* animator() const { return m_animator; }
    std::vector<cMaterialController>& materials() { return m_materials; }
    const std::vector<cMaterialController>& materials() const { return m_materials; }
    // The buffer drawn from: the private copy, else the scene's (null when
    // stale or without a model).
    cVertexBuffer* vertex_buffer() const { return is_stale() ? nullptr : m_vertexBuffer; }
    cIndexBuffer* index_buffer() const { return is_stale() ? nullptr : m_indexBuffer; }
    cVertexBuffer* private_vb() const { return m_privateVB.get(); }
    unsigned first_vertex() const { return m_firstVertex; }
    unsigned end_vertex() const { return m_endVertex; }
    bool textures_loaded() const { return m_texturesLoaded; }
    // The name last loaded.
    const std::string& name() const { return m_name; }

private:
    void ClearModel();

    res_ptr<cGSceneResource> m_resource;
    const cModel* m_model = nullptr;
    uint64_t m_sceneSerial = 0;  // serial of the scene m_model belongs to
    std::shared_ptr<cVertexBuffer> m_privateVB;
    unsigned m_firstVertex = 0;
    unsigned m_endVertex = 0;
    cVertexBuffer* m_vertexBuffer = nullptr;
    cIndexBuffer* m_indexBuffer = nullptr;
    std::vector<cMaterialController> m_materials;
    cAnimator* m_animator = nullptr;  // owned
    bool m_texturesLoaded = true;
    bool m_vbLockedPrivate = false;   // which buffer the last lockVB locked
    mutable bool m_staleLogged = false;
    std::string m_name;
};

// A model instance in the device's restore list.  Invalidate does nothing
// (the buffers keep their memory copies); Validate marks the private vertex
// copy, when there is one, as lost, so that the owner has a stopped animator
// write it again.
class cModelController : public GlesGraphicsObject, public cModelControllerBase {
public:
    cModelController();
    explicit cModelController(const std::string& name);
    cModelController(const cModelController& other);
    ~cModelController() override;

    cModelController& operator=(const cModelController& other);
    cModelController& operator=(const std::string& name);

    void Invalidate() override {}
    void Validate() override;

    // True after a restore pass while the instance draws from a private
    // vertex copy, until the owner clears it.
    bool vertices_lost() const { return m_verticesLost; }
    void clear_vertices_lost() { m_verticesLost = false; }

private:
    bool m_verticesLost = false;
};
