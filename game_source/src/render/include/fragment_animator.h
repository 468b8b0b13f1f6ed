#pragma once
// Chip fragments: the small textured models an exploding chip breaks into.
//
// sFragment is one piece as it is cached and drawn.  A simulator
// (iFragmentSimulator) owns and moves one kind of piece and keeps the
// fragment sets it attaches from: each set is the list of pieces made from
// the children of one scene-file object (a child named "file.model" is the
// model "model" of the gscene "file", placed at the child's translation).
// cFragmentSimulator<P> stores pieces as records P (an sFragment followed by
// the simulator's own values); cFragmentPhysSimultor ("phys") throws pieces
// out of an explosion and lets them fall and fade.  cFragmentAnimator is the
// scene object that owns named simulators, updates them and draws all their
// pieces with one material in as few draws as its buffers allow (batches of
// fewer than 1600 vertices and 4800 indices, each piece scaled, turned about
// z and moved on the CPU).
//
//     cFragmentAnimator* front = new cFragmentAnimator("front_fragments", board);
//     cFragmentPhysSimultor* phys = front->GetSimulator<cFragmentPhysSimultor>("phys");
//     CacheChipFragments(phys, "red");                       // the board, when a level is prepared
//     phys->AttachAndApply("chips_redchip_frag04", chipPos, "match3", chipPos);   // a chip explodes
//
// Explosion settings are named entries of cChipExplosionSettings
// (chip_explosion_settings.h); distances there are metres, turned into
// pixels with world_scale::g_MetersToPixels.  A model too large for one
// batch is left out of a set when the set is built (a logged error).
// Game thread only (caches may be built on the form-loading thread).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game_object.h"
#include "gscene.h"
#include "math_lib.h"
#include "resource_manager.h"

class GraphicsMaterial;
class cFragmentAnimator;
class cIndexBuffer;
class cSceneResource;
class cVertexBuffer;
struct sChipExplosionSettings;

struct sFragment {
    cVector3d position;
    float scaleX = 1.f;
    float scaleY = 1.f;
    float angle = 0.f;                    // radians about z
    sColor colour{1.f, 1.f, 1.f, 1.f};    // alpha is also the piece's life
    res_ptr<cGSceneResource> scene;       // keeps the model alive
    const cModel* model = nullptr;

    // Called when a dead piece is removed; record types may hide it.
    void OnRemove() { }
};

struct sFragmentPhysParam : sFragment {
    cVector3d velocity;                   // pixels per second
    float angularVelocity = 0.f;          // radians per second
    float weight = 1.f;                   // factor on gravity
    float visibleTime = 0.f;              // seconds at full alpha
    float fadeTime = 0.f;                 // seconds of the fade after it
    float age = 0.f;
};

// Below this alpha a piece is dead.
constexpr float kFragmentAlive = 0.0001f;

class iFragmentSimulator {
public:
    iFragmentSimulator() = default;
    virtual ~iFragmentSimulator();
    iFragmentSimulator(const iFragmentSimulator&) = delete;
    iFragmentSimulator& operator=(const iFragmentSimulator&) = delete;

    virtual void SetParent(cFragmentAnimator* parent) { m_parent = parent; }
    // Removes the dead pieces, then appends every live piece with a model.
    // The pointers stay valid until the simulator next changes.
    virtual void CollectFragments(std::vector<sFragment*>& list) = 0;
    virtual void Update(float dt) = 0;
    // Appends one record made from the piece.
    virtual void AttachFragment(const sFragment& piece) = 0;
    // Removes every piece (caches and material stay).
    virtual void Clear() = 0;
    virtual unsigned Size() const = 0;
    // Gives the pieces attached since m_attachStart their motion.
    virtual void ApplySettings(const std::string& name, const cVector3d& position);

    // Appends the direct children of a scene object (the root for an empty
    // path) to the set; the first piece's texture becomes the simulator's
    // material.  Nothing is logged for a missing object, file or model; a
    // model too large for a batch is logged and left out.
    void CreateFragmentCache(const std::string& set, const res_ptr<cSceneResource>& scene,
                             const std::string& objectPath);
    // Attaches a copy of each piece of the set, moved by `position`.
    void AttachFragments(const std::string& set, const cVector3d& position);
    // One explosion in the order every caller keeps: the set attached at
    // `at`, the named settings applied from `centre` to those pieces only.
    void AttachAndApply(const std::string& set, const cVector3d& at, const std::string& settings,
                        const cVector3d& centre);

    const std::shared_ptr<GraphicsMaterial>& GetMaterial() const { return m_material; }
    cFragmentAnimator* GetParent() const { return m_parent; }
    // The cached set, or null.
    const std::vector<sFragment>* FindCache(const std::string& set) const;

    // The first piece the current attach-and-apply sequence added; 0 at
    // other times.
    unsigned m_attachStart = 0;

protected:
    std::shared_ptr<GraphicsMaterial> m_material;
    cFragmentAnimator* m_parent = nullptr;
    std::map<std::string, std::vector<sFragment>> m_caches;
};

template <class P>
class cFragmentSimulator : public iFragmentSimulator {
public:
    cFragmentSimulator() { m_pieces.reserve(1000); }

    void CollectFragments(std::vector<sFragment*>& list) override
    {
        for (unsigned i = 0; i < m_pieces.size();) {
            if (m_pieces[i].colour.a < kFragmentAlive) {
                m_pieces[i].OnRemove();
                RemoveAt(i);
            } else {
                ++i;
            }
        }
        for (P& p : m_pieces)
            if (p.model != nullptr)
                list.push_back(&p);
    }
    void Update(float) override { }
    void AttachFragment(const sFragment& piece) override
    {
        m_pieces.emplace_back();
        static_cast<sFragment&>(m_pieces.back()) = piece;
    }
    void Clear() override
    {
        while (!m_pieces.empty())
            m_pieces.pop_back();
    }
    unsigned Size() const override { return static_cast<unsigned>(m_pieces.size()); }

    std::vector<P>& Pieces() { return m_pieces; }
    const std::vector<P>& Pieces() const { return m_pieces; }

protected:
    // The last record moves into the slot (order is not kept).
    void RemoveAt(unsigned i)
    {
        if (i + 1 != m_pieces.size())
            m_pieces[i] = std::move(m_pieces.back());
        m_pieces.pop_back();
    }

    std::vector<P> m_pieces;
};

// "phys": pieces thrown out of an explosion, falling under the settings'
// gravity and fading out.
class cFragmentPhysSimultor : public cFragmentSimulator<sFragmentPhysParam> {
public:
    // Gravity: the settings' gravity in pixels (the settings singleton is
    // made when it does not exist).
    cFragmentPhysSimultor();

    // Explode with the named settings; an unknown name does nothing.
    void ApplySettings(const std::string& name, const cVector3d& position) override;
    // Gives the pieces from m_attachStart on their impulse, weight, spin,
    // visible and fade times (random values per piece, in that order:
    // dir_zrot, linear_vel_factor when inside the radius, weight,
    // angular_vel_factor, visible_time, fade_time).
    void Explode(const sChipExplosionSettings& settings, const cVector3d& position);
    void Update(float dt) override;

    const cVector3d& GetGravity() const { return m_gravity; }

private:
    cVector3d m_gravity;
};

class cFragmentAnimator : public cGameObject {
public:
    static const char sm_typeKey[];  // "fragment_animator"
    static constexpr unsigned kVertexLimit = 1600;
    static constexpr unsigned kIndexLimit = 4800;

    cFragmentAnimator(const std::string& name, cGameObject* parent);

    const char* GetType() const override;
    // Every simulator in name order, then the object itself.
    void Update(float dt) override;
    // Draws every live piece of every simulator, greater z first, with the
    // material of the last simulator (in name order) that has one.
    void Render() override;
    // Removes every simulator's pieces.
    void Clear();

    // The simulator of that name, made (and given this parent) when there
    // is none.  A name is always used with one simulator class.
    template <class T>
    T* GetSimulator(const std::string& name)
    {
        auto it = m_simulators.find(name);
        if (it != m_simulators.end())
            return static_cast<T*>(it->second);
        T* made = new T();
        m_simulators[name] = made;
        made->SetParent(this);
        return made;
    }
    const std::map<std::string, iFragmentSimulator*>& GetSimulators() const { return m_simulators; }

    // Whether a model fits one batch (fewer than 1600 vertices and 4800
    // indices).
    static bool FitsBatch(const cModel& model);

protected:
    ~cFragmentAnimator() override;

private:
    void Flush(unsigned vertices, unsigned indices, GraphicsMaterial* material);

    cVertexBuffer* m_vertices;   // owned
    cIndexBuffer* m_indices;     // owned
    std::map<std::string, iFragmentSimulator*> m_simulators;  // owned
    std::vector<sFragment*> m_list;
};

// Builds the set from the object `objectName` of the scene (path: the
// scene's name, "/", the object's name); an empty scene does nothing.
namespace fragment_detail {
void CreateFragmentsCacheOf(const std::string& set, iFragmentSimulator* simulator,
                            const res_ptr<cSceneResource>& scene, const std::string& objectName);
}
template <class T>
void CreateFragmentsCache(const std::string& set, T* simulator, const res_ptr<cSceneResource>& scene,
                          const std::string& objectName)
{
    fragment_detail::CreateFragmentsCacheOf(set, simulator, scene, objectName);
}

// The chip sets of one colour name: "chips_" + colour + "chip_frag04" and
// "..._frag03" from the objects "chips/" + colour + "chip_frag04" (and 03)
// of the scene "chips".
void CacheChipFragments(iFragmentSimulator* simulator, const std::string& colour);
// The names used for a colour's chip fragment sets.
std::string ChipFragmentSet(const std::string& colour, const std::string& set);
