/*
 * Simulates and draws one particle emitter made of parts, each with its own clock, random stream
 * and per-type particle lists. Restart seeds and clears a run; Update then cuts the elapsed time
 * into steps, and each step moves the living particles and spawns new ones along the emitter's
 * path from m_from to m_position. SetPosition reaches a time by simulating up to it, starting from
 * zero when the target lies behind. Collect turns the particles into quads grouped by texture, and
 * RecalcBox measures those same quads. Update does nothing until Restart or SetPosition has set
 * m_running.
 */
#include "kit_emitter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace kit {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Updates advance in steps of at most this many milliseconds (at most
// kMaxSteps of them); jumps in time simulate in steps of kJumpStep.
constexpr double kMaxStep = 50.0;
// Up to 10 seconds per update fits in 50 ms steps; beyond that the count stays at 200 and each
// step gets longer.
constexpr int kMaxSteps = 200;
constexpr double kJumpStep = 1000.0 / 30.0;
constexpr int kMaxJumpSteps = 3000;
// Values taken from curves are kept within this bound.
constexpr float kValueLimit = 1e6f;

// SplitMix64: a fixed increment followed by bit mixing, so even a zero seed gives a usable stream.
uint64_t NextRandom(uint64_t& state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 24 bits, which a float holds exactly, so the result lies in [0, 1) and cannot
// round up to 1.
float Unit(uint64_t& state) { return static_cast<float>(NextRandom(state) >> 40) * (1.0f / 16777216.0f); }

// The clock is read on the first call only. Later calls advance the same state, so two restarts
// within one clock tick still get different seeds.
uint64_t FreshSeed()
{
    static uint64_t state = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return NextRandom(state);
}

// Values that are not finite become 0, not the limit: 2e6 gives 1e6, but infinity gives 0.
float Bound(float v, float limit = kValueLimit)
{
    return std::isfinite(v) ? std::clamp(v, -limit, limit) : 0.0f;
}

float Radians(float degrees) { return static_cast<float>(degrees * kPi / 180.0); }
float Degrees(float radians) { return static_cast<float>(radians * 180.0 / kPi); }

uint8_t ColourByte(float v)
{
    const float c = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

// Rotates (x, y) of the kit plane (y down) counter-clockwise on screen.
void Rotate(float& x, float& y, float c, float s)
{
    // Both results are computed before either is stored, since each needs the old x and y. A
    // quarter turn (c = 0, s = 1) takes (1, 0) to (0, -1), which is up.
    const float rx = x * c + y * s;
    const float ry = -x * s + y * c;
    x = rx;
    y = ry;
}

}  // namespace

// Flattens the types of all parts into m_types, so one index finds both part and type. Textures
// are numbered by adding up frames: types with 2, 3 and 1 frames start at 0, 2 and 5.
Emitter::Emitter(std::string name, std::vector<std::shared_ptr<const SystemModel>> parts) : m_name(std::move(name))
{
    int texture = 0;
    for (auto& model : parts) {
        Part part;
        part.model = model;
        part.loop = model->loop;
        part.types.resize(model->types.size());
        for (size_t t = 0; t < model->types.size(); ++t) {
            m_types.push_back({static_cast<int>(m_parts.size()), static_cast<int>(t), texture});
            texture += static_cast<int>(model->types[t].frames.size());
        }
        m_parts.push_back(std::move(part));
    }
    // The first part speaks for the whole emitter, as it does in Loop().
    m_random = !m_parts.empty() && m_parts.front().model->random;
}

// Leaves m_runSeed, m_interrupt and m_running alone, so a rewind in SetPosition replays the random
// streams of the current run.
void Emitter::Reset()
{
    uint64_t index = 0;
    for (Part& part : m_parts) {
        part.time = 0;
        // The one-based part index is mixed in so that parts whose models share a seed still draw
        // different numbers.
        part.random = m_runSeed ^ (uint64_t(part.model->seed) << 16) ^ (++index * 0xD1B54A32D192ED03ull);
        for (TypeState& t : part.types) {
            t.particles.clear();
            t.carry = 0;
        }
    }
    m_time = 0;
    m_from = m_position;
    m_fromValid = false;
}

void Emitter::Restart()
{
    // Has to precede Reset(), which derives the part streams from it. With seed 0 each restart
    // repeats the same sequence.
    m_runSeed = m_random ? FreshSeed() : 0;
    Reset();
    m_interrupt = false;
    m_running = true;
}

// Drops the particles at once. SetInterrupt is the softer way: it ends emission and lets living
// particles age out.
void Emitter::Stop()
{
    m_running = false;
    for (Part& part : m_parts) {
        for (TypeState& t : part.types) {
            t.particles.clear();
            t.carry = 0;
        }
    }
}

double Emitter::Duration() const
{
    double d = 0;
    for (const Part& part : m_parts)
        d = std::max(d, part.model->duration);
    return d;
}

void Emitter::SetLoop(bool loop)
{
    for (Part& part : m_parts)
        part.loop = loop;
}

bool Emitter::Loop() const { return !m_parts.empty() && m_parts.front().loop; }

// Gates spawning in StepPart and keeps the run going in Alive. A part of zero length never emits,
// and a looping one emits until interrupted.
bool Emitter::EmitsAgain(const Part& part) const
{
    const double d = part.model->duration;
    return !m_interrupt && d > 0 && (part.loop || part.time < d);
}

bool Emitter::Alive() const
{
    for (const Part& part : m_parts) {
        if (EmitsAgain(part))
            return true;
        for (const TypeState& t : part.types) {
            if (!t.particles.empty())
                return true;
        }
    }
    return false;
}

bool Emitter::Update(double milliseconds)
{
    if (!m_running)
        return false;
    const double dt = std::isfinite(milliseconds) && milliseconds > 0 ? std::min(milliseconds, kMaxDuration) : 0.0;
    // Even zero time runs one step. For 120 ms there are ceil(120 / 50) = 3 steps of 40 ms,
    // covering thirds of the emitter's path.
    const int steps = std::clamp(static_cast<int>(std::ceil(dt / kMaxStep)), 1, kMaxSteps);
    for (int i = 0; i < steps; ++i)
        Step(dt / steps, static_cast<float>(i) / steps, static_cast<float>(i + 1) / steps);
    // This path is used up, so the next update starts its path here.
    m_from = m_position;
    m_fromValid = true;
    if (!Alive())
        m_running = false;
    return m_running;
}

void Emitter::SetPosition(double milliseconds)
{
    const double d = Duration();
    double target = std::isfinite(milliseconds) && milliseconds > 0 ? milliseconds : 0.0;
    if (target > d)
        target = Loop() && d > 0 ? std::fmod(target, d) : d;
    // Steps cannot be run backwards, so an earlier target starts again from zero; a later one
    // continues from the present state.
    if (!m_running || target < m_time) {
        Reset();
        m_running = true;
    }
    const double remaining = target - m_time;
    // No step runs when the target equals m_time. A jump of 50 ms takes ceil(1.5) = 2 steps of 25
    // ms.
    const int steps = std::clamp(static_cast<int>(std::ceil(remaining / kJumpStep)), 0, kMaxJumpSteps);
    // Passing 1 for both ends spawns everything at m_position instead of along a path.
    for (int i = 0; i < steps; ++i)
        Step(remaining / steps, 1, 1);
    // Stores the exact target, because summed steps can drift and Step wraps a looping clock to 0
    // at the duration.
    m_time = target;
    m_from = m_position;
    m_fromValid = true;
    if (!Alive())
        m_running = false;
}

void Emitter::Step(double ms, float from, float to)
{
    for (Part& part : m_parts)
        StepPart(part, ms, from, to);
    m_time += ms;
    const double d = Duration();
    if (Loop() && d > 0)
        m_time = std::fmod(m_time, d);
    else
        m_time = std::min(m_time, d);
}

// Handles each type in turn: ages and moves its particles, removes the dead, then spawns what the
// rate owes. The values from and to are the fractions of the emitter's path that this step covers.
void Emitter::StepPart(Part& part, double ms, float from, float to)
{
    const SystemModel& model = *part.model;
    const double d = model.duration;
    // The clamp matters for a part that does not loop, as its clock keeps counting past the
    // duration while particles remain.
    const float x = d > 0 ? static_cast<float>(std::clamp(part.time / d, 0.0, 1.0)) : 1.0f;
    const bool emitting = EmitsAgain(part);
    const float s = static_cast<float>(ms / 1000.0);
    const float fms = static_cast<float>(ms);
    for (size_t ti = 0; ti < model.types.size(); ++ti) {
        const TypeModel& type = model.types[ti];
        TypeState& state = part.types[ti];
        for (Particle& p : state.particles) {
            p.age += fms;
            if (p.age >= p.life)
                continue;
            const float f = p.age / p.life;
            // Speed is taken afresh from the birth speed and the life curve, along a fixed
            // direction. Fall instead accumulates from weight and acts on y only: weight 100 over
            // 0.05 s adds 5.
            const float speed = p.speed * Bound(type.speedLife.At(f, p.pick[0], 1));
            p.fall = Bound(p.fall + p.weight * Bound(type.weightLife.At(f, p.pick[1], 1)) * s, 1e12f);
            p.vx = p.dx * speed;
            p.vy = p.dy * speed + p.fall;
            p.x = Bound(p.x + p.vx * s, 1e15f);
            p.y = Bound(p.y + p.vy * s, 1e15f);
            p.angle = Bound(p.angle + p.spin * Bound(type.spinLife.At(f, 1)) * s, 1e9f);
        }
        // remove_if keeps the order, so the list stays oldest first for Collect.
        state.particles.erase(std::remove_if(state.particles.begin(), state.particles.end(),
                                             [](const Particle& p) { return p.age >= p.life; }),
                              state.particles.end());
        if (!emitting || !type.enabled) {
            state.carry = 0;
            continue;
        }
        const float rate = std::max(0.0f, Bound(type.rate.At(x, 0))) *
                           std::max(0.0f, Bound(model.factors[kFactorRate].At(x, 1)));
        // The rate is per second and fractions are carried over: 30 per second in 50 ms steps adds
        // 1.5 each time, giving 1 particle, then 2.
        state.carry += static_cast<double>(rate) * s;
        if (state.carry < 1)
            continue;
        const double room = static_cast<double>(type.maxParticles) - static_cast<double>(state.particles.size());
        double n = std::floor(state.carry);
        state.carry -= n;
        // Particles beyond the room left are dropped, not owed, so no burst follows when places
        // become free.
        if (n > room) {
            n = std::max(room, 0.0);
            state.carry = 0;
        }
        const int count = static_cast<int>(n);
        // Spawns sit in the middle of equal slices of the path: two of them over 0 to 1 land at
        // 0.25 and 0.75.
        for (int k = 0; k < count; ++k)
            Spawn(part, type, state, x, from + (to - from) * (static_cast<float>(k) + 0.5f) / static_cast<float>(count));
    }
    part.time += ms;
    if (part.loop && d > 0 && part.time >= d)
        part.time = std::fmod(part.time, d);
}

// Creates one particle from the type's curves at emitter time x (0 to 1), scaled by the model's
// factors. Each random draw advances part.random, so adding or reordering draws changes everything
// that follows in a replay.
void Emitter::Spawn(Part& part, const TypeModel& type, TypeState& state, float x, float along)
{
    const SystemModel& model = *part.model;
    uint64_t& rng = part.random;
    auto factor = [&](Factor f, float fallback) { return Bound(model.factors[f].At(x, fallback)); };

    // Where on the shape, before the emitter's turn.
    float ox = 0, oy = 0;
    bool radial = false;
    const ShapeModel& shape = model.shape;
    const float extent = std::clamp(Bound(shape.size.At(x, Unit(rng), 0)), 0.0f, 1e5f);
    auto onBox = [&](float w, float h) {
        if (shape.outline) {
            // One draw walks the perimeter as top, bottom, left, right, so longer sides get more
            // particles. With w = 4 and h = 2, u = 5 falls on the bottom side at ox = 5 - 4 - 2 =
            // -1.
            const float u = Unit(rng) * 2 * (w + h);
            if (u < w) {
                ox = u - w / 2, oy = -h / 2;
            } else if (u < 2 * w) {
                ox = u - w - w / 2, oy = h / 2;
            } else if (u < 2 * w + h) {
                ox = -w / 2, oy = u - 2 * w - h / 2;
            } else {
                ox = w / 2, oy = u - 2 * w - h - h / 2;
            }
        } else {
            ox = (Unit(rng) - 0.5f) * w;
            oy = (Unit(rng) - 0.5f) * h;
        }
        radial = true;
    };
    switch (shape.id) {
    case kShapeLine:
        ox = (Unit(rng) - 0.5f) * extent;
        break;
    case kShapeCircle:
    case kShapeEllipse: {
        const float a = Unit(rng) * static_cast<float>(2 * kPi);
        // The square root spreads points evenly over the area; a plain draw would crowd them at
        // the centre.
        const float r = shape.outline ? extent : extent * std::sqrt(Unit(rng));
        ox = r * std::cos(a);
        oy = -r * std::sin(a);
        radial = true;
        break;
    }
    case kShapeSquare:
        onBox(extent, extent);
        break;
    case kShapeRectangle:
        onBox(shape.width, shape.height);
        break;
    case kShapeImage:
    case kShapeFont:
        if (!shape.cells.empty()) {
            const auto& cell = shape.cells[NextRandom(rng) % shape.cells.size()];
            // The middle of the size range decides whether cells are scaled. At 0 or below they
            // keep their own units instead of collapsing to a point.
            const float scale = shape.size.At(x, 0.5f, 0) > 0 ? extent : 1.0f;
            ox = (cell.first + Unit(rng) - 0.5f) * scale;
            oy = (cell.second + Unit(rng) - 0.5f) * scale;
            radial = true;
        }
        break;
    default:
        break;
    }
    const float turn = Radians(m_direction);
    const float c = std::cos(turn), sn = std::sin(turn);
    Rotate(ox, oy, c, sn);

    Particle p{};
    // In this mode births are spread along the path since the last update: from x = 0 to 100,
    // along = 0.25 gives 25.
    const bool lerp = positionMode == MAGIC_CHANGE_EMITTER_ONLY;
    p.x = (lerp ? m_from.x + (m_position.x - m_from.x) * along : m_position.x) + ox;
    p.y = (lerp ? m_from.y + (m_position.y - m_from.y) * along : m_position.y) + oy;
    // A life of at least 1 ms keeps age / life from dividing by zero here and in drawing.
    p.life = static_cast<float>(std::clamp(static_cast<double>(Bound(type.life.At(x, Unit(rng), 1000)) *
                                                               factor(kFactorLife, 1)),
                                           1.0, kMaxDuration));
    p.size = std::clamp(Bound(type.size.At(x, Unit(rng), 16) * factor(kFactorSize, 1)), 0.0f, 1e5f);
    p.speed = Bound(type.speed.At(x, Unit(rng), 0) * factor(kFactorSpeed, 1));
    p.weight = Bound(type.weight.At(x, Unit(rng), 0) * factor(kFactorWeight, 1));
    p.spin = Bound(type.spin.At(x, Unit(rng), 0) * factor(kFactorSpin, 1));
    p.angle = Bound(type.angle.At(x, Unit(rng), 0));
    p.alpha = std::clamp(factor(kFactorVisibility, 1), 0.0f, 1.0f);
    // The line shape never sets radial, and a point at the exact centre has no outward angle, so
    // both use the emitter's direction.
    const bool outward = shape.outward && radial && (ox != 0 || oy != 0);
    float heading = Bound(type.direction.At(x, Unit(rng), outward ? 0 : 90)) + factor(kFactorDirection, 0);
    // The offset was already turned by m_direction, so the outward angle includes it and it must
    // not be added again.
    heading += outward ? Degrees(std::atan2(-oy, ox)) : m_direction;
    const float h = Radians(heading);
    p.dx = std::cos(h);
    p.dy = -std::sin(h);
    // StepPart sets the velocity only from the next step on, and Quad may need it before then to
    // align the particle.
    p.vx = p.dx * p.speed;
    p.vy = p.dy * p.speed;
    for (float& pick : p.pick)
        pick = Unit(rng);
    p.frame = type.randomFrame && !type.frames.empty() ? static_cast<int>(NextRandom(rng) % type.frames.size()) : 0;
    state.particles.push_back(p);
}

void Emitter::MoveTo(float x, float y)
{
    if (positionMode == MAGIC_CHANGE_EMITTER_AND_PARTICLES) {
        const float dx = x - m_position.x, dy = y - m_position.y;
        for (Part& part : m_parts) {
            for (TypeState& t : part.types) {
                for (Particle& p : t.particles) {
                    p.x += dx;
                    p.y += dy;
                }
            }
        }
    }
    m_position = {x, y};
    // Before the first update, or in the other modes, a move is a jump and leaves no path to spawn
    // along.
    if (!m_fromValid || positionMode != MAGIC_CHANGE_EMITTER_ONLY)
        m_from = m_position;
}

// Takes an absolute angle and turns living particles by the difference: 30 to 50 turns them by 20
// about the emitter. Both vectors turn, as dx, dy steer later steps and vx, vy are read by Quad.
// m_direction must change last, since the loop still needs the old value.
void Emitter::TurnTo(float degrees)
{
    if (directionMode == MAGIC_CHANGE_EMITTER_AND_PARTICLES) {
        const float turn = Radians(degrees - m_direction);
        const float c = std::cos(turn), s = std::sin(turn);
        for (Part& part : m_parts) {
            for (TypeState& t : part.types) {
                for (Particle& p : t.particles) {
                    float rx = p.x - m_position.x, ry = p.y - m_position.y;
                    Rotate(rx, ry, c, s);
                    p.x = m_position.x + rx;
                    p.y = m_position.y + ry;
                    Rotate(p.dx, p.dy, c, s);
                    Rotate(p.vx, p.vy, c, s);
                    p.angle += degrees - m_direction;
                }
            }
        }
    }
    m_direction = degrees;
}

int Emitter::ParticleCount() const
{
    size_t n = 0;
    for (const Part& part : m_parts) {
        for (const TypeState& t : part.types)
            n += t.particles.size();
    }
    return static_cast<int>(n);
}

// Returns null for an index out of range. The result points into a model held by this emitter's
// part, so it must not outlive the emitter unless the model is held elsewhere.
const TypeModel* Emitter::Type(int index) const
{
    if (index < 0 || index >= TypeCount())
        return nullptr;
    const TypeRef& ref = m_types[size_t(index)];
    return &m_parts[size_t(ref.part)].model->types[size_t(ref.type)];
}

int Emitter::FrameOf(const TypeModel& type, const Particle& p) const
{
    const int n = static_cast<int>(type.frames.size());
    if (n == 0)
        return -1;
    if (type.randomFrame)
        return p.frame;
    const float f = std::clamp(p.age / p.life, 0.0f, 1.0f);
    // With 4 frames, f = 0.6 gives frame 2; the limit stops f = 1 from giving frame 4.
    return std::min(static_cast<int>(f * static_cast<float>(n)), n - 1);
}

void Emitter::Quad(const TypeModel& type, const Particle& p, const TextureModel* texture,
                   MAGIC_PARTICLE_VERTEXES& out) const
{
    const float f = std::clamp(p.age / p.life, 0.0f, 1.0f);
    const float size = std::max(0.0f, p.size * Bound(type.sizeLife.At(f, p.pick[2], 1)));
    const float hx = 0.5f * size * (texture ? texture->aspectX : 1.0f);
    const float hy = 0.5f * size * (texture ? texture->aspectY : 1.0f);
    float angle = p.angle;
    // A particle at rest has no heading, so it keeps its own angle.
    if (type.alongMotion && (p.vx != 0 || p.vy != 0))
        angle += Degrees(std::atan2(-p.vy, p.vx));
    const float a = Radians(angle);
    const float c = std::cos(a), s = std::sin(a);
    const float corner[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    static const float kFullUv[4] = {0, 0, 1, 1};
    const float* uv = texture ? texture->uv : kFullUv;
    const float cornerUv[4][2] = {{uv[0], uv[1]}, {uv[2], uv[1]}, {uv[2], uv[3]}, {uv[0], uv[3]}};
    float v[16];
    for (int i = 0; i < 4; ++i) {
        float x = corner[i][0], y = corner[i][1];
        Rotate(x, y, c, s);
        v[4 * i + 0] = p.x + x;
        v[4 * i + 1] = p.y + y;
        v[4 * i + 2] = cornerUv[i][0];
        v[4 * i + 3] = cornerUv[i][1];
    }
    static_assert(offsetof(MAGIC_PARTICLE_VERTEXES, color) == sizeof(v), "corners come first");
    // Fills the leading corner fields in one copy, as x, y, u, v for each corner; RecalcBox reads
    // them back in that order.
    std::memcpy(&out, v, sizeof(v));
    const uint32_t r = ColourByte(type.red.At(f, 1));
    const uint32_t g = ColourByte(type.green.At(f, 1));
    const uint32_t b = ColourByte(type.blue.At(f, 1));
    const uint32_t al = ColourByte(type.alpha.At(f, 1) * p.alpha);
    // Red takes the lowest byte and alpha the highest: opaque red is 0xFF0000FF.
    out.color = r | (g << 8) | (b << 16) | (al << 24);
}

void Emitter::Collect(std::vector<RenderedRun>& runs, std::vector<MAGIC_PARTICLE_VERTEXES>& quads) const
{
    for (const TypeRef& ref : m_types) {
        const TypeModel& type = m_parts[size_t(ref.part)].model->types[size_t(ref.type)];
        const std::vector<Particle>& particles = m_parts[size_t(ref.part)].types[size_t(ref.type)].particles;
        if (particles.empty())
            continue;
        const int frames = std::max<int>(1, static_cast<int>(type.frames.size()));
        // The particles are scanned once per frame so that each run's quads lie together and share
        // one texture. A type without frames makes a single run with texture -1.
        for (int frame = 0; frame < frames; ++frame) {
            RenderedRun run;
            run.first = quads.size();
            run.intense = type.intense;
            const TextureModel* texture = nullptr;
            if (!type.frames.empty()) {
                run.texture = ref.firstTexture + frame;
                texture = &type.textures[size_t(type.frames[size_t(frame)])];
            }
            for (const Particle& p : particles) {
                if (!type.frames.empty() && FrameOf(type, p) != frame)
                    continue;
                quads.emplace_back();
                Quad(type, p, texture, quads.back());
                ++run.count;
            }
            if (run.count > 0)
                runs.push_back(run);
        }
    }
}

// The box is a snapshot: updates and moves do not change it until this is called again. Without
// particles it shrinks to the emitter's position.
void Emitter::RecalcBox()
{
    std::vector<RenderedRun> runs;
    std::vector<MAGIC_PARTICLE_VERTEXES> quads;
    Collect(runs, quads);
    if (quads.empty()) {
        m_box = {m_position.x, m_position.y, m_position.x, m_position.y};
        return;
    }
    // Starts from a real corner, because starting from zeros would always pull the origin into the
    // box.
    MAGIC_BBOX box{quads[0].x1, quads[0].y1, quads[0].x1, quads[0].y1};
    for (const MAGIC_PARTICLE_VERTEXES& q : quads) {
        float v[16];
        std::memcpy(v, &q, sizeof(v));
        for (int i = 0; i < 4; ++i) {
            box.left = std::min(box.left, v[4 * i]);
            box.right = std::max(box.right, v[4 * i]);
            box.top = std::min(box.top, v[4 * i + 1]);
            box.bottom = std::max(box.bottom, v[4 * i + 1]);
        }
    }
    m_box = box;
}

}  // namespace kit
