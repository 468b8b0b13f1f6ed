#pragma once
// One playing emitter of the kit: one or more parts (the particle systems of
// an emitter entry, or of every emitter inside a folder) that share its
// position, direction, clock and modes, each with its own particles.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit_model.h"
#include "magic_kit.h"

namespace kit {

// A list of particles to draw with one texture: `count` quads from `first`
// in the collected quads.
struct RenderedRun {
    size_t first = 0;
    int count = 0;
    int texture = -1;
    bool intense = false;
};

class Emitter {
public:
    Emitter(std::string name, std::vector<std::shared_ptr<const SystemModel>> parts);

    const std::string& Name() const { return m_name; }

    void Restart();
    void Stop();
    bool Update(double milliseconds);
    bool Running() const { return m_running; }
    double Duration() const;
    double Position() const { return m_time; }
    void SetPosition(double milliseconds);

    void SetInterrupt(bool interrupt) { m_interrupt = interrupt; }
    bool Interrupted() const { return m_interrupt; }
    void SetLoop(bool loop);
    bool Loop() const;
    void SetRandom(bool random) { m_random = random; }
    bool Random() const { return m_random; }

    int positionMode = MAGIC_CHANGE_EMITTER_ONLY;
    int directionMode = MAGIC_CHANGE_EMITTER_ONLY;
    void MoveTo(float x, float y);
    void TurnTo(float degrees);
    MAGIC_POSITION Where() const { return m_position; }
    float Direction() const { return m_direction; }

    int ParticleCount() const;
    int TypeCount() const { return static_cast<int>(m_types.size()); }
    const TypeModel* Type(int index) const;

    void RecalcBox();
    const MAGIC_BBOX& Box() const { return m_box; }

    // Appends the particles' quads and their runs (types in order, each
    // type's particles by frame, oldest first).
    void Collect(std::vector<RenderedRun>& runs, std::vector<MAGIC_PARTICLE_VERTEXES>& quads) const;

private:
    struct Particle {
        float x, y;      // kit plane
        float dx, dy;    // unit direction of motion
        float speed, fall, weight;
        float vx, vy;    // the last velocity
        float size, spin, angle, alpha;
        float age, life; // milliseconds
        float pick[3];   // where this particle lies in its speed, weight and size ranges
        int frame;
    };
    struct TypeState {
        std::vector<Particle> particles;
        double carry = 0;  // particles owed to the next step
    };
    struct Part {
        std::shared_ptr<const SystemModel> model;
        bool loop = false;
        double time = 0;
        uint64_t random = 0;
        std::vector<TypeState> types;
    };
    struct TypeRef {
        int part, type;
        int firstTexture;  // index of its first named texture among the emitter's
    };

    void Reset();
    void Step(double ms, float from, float to);
    void StepPart(Part& part, double ms, float from, float to);
    bool EmitsAgain(const Part& part) const;
    // Whether a part still emits or has particles.
    bool Alive() const;
    void Spawn(Part& part, const TypeModel& type, TypeState& state, float x, float along);
    // The four corners of a particle's quad (kit plane) and its colour.
    void Quad(const TypeModel& type, const Particle& p, const TextureModel* texture,
              MAGIC_PARTICLE_VERTEXES& out) const;
    int FrameOf(const TypeModel& type, const Particle& p) const;

    std::string m_name;
    std::vector<Part> m_parts;
    std::vector<TypeRef> m_types;
    bool m_running = false;
    bool m_interrupt = false;
    bool m_random = false;
    uint64_t m_runSeed = 0;
    double m_time = 0;
    MAGIC_POSITION m_position{0, 0};
    MAGIC_POSITION m_from{0, 0};  // where the emitter was at the last update
    bool m_fromValid = false;     // false until the first update after a restart
    float m_direction = 0;
    MAGIC_BBOX m_box{0, 0, 0, 0};
};

}  // namespace kit
