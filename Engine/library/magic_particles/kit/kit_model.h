#pragma once
// The kit's particle model: what an emitter's records mean, taken out of the
// records once when the emitter is loaded (particle_model.md says which field
// drives what).  Models are immutable and shared by every emitter loaded or
// duplicated from them.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit_records.h"

namespace kit {

// A curve over 0..1, linear between its key points and flat beyond them.
// A disabled curve or one without keys gives the fallback.
class Curve {
public:
    Curve() = default;
    Curve(const std::vector<Key>& keys, bool enabled);
    explicit Curve(const ParamRecord& p) : Curve(p.keys, p.enabled) {}

    bool Empty() const { return m_keys.empty(); }
    float At(float x, float fallback) const;

private:
    std::vector<std::pair<float, float>> m_keys;
};

// A value between two curves: the low curve plus a fraction (one random
// number per particle) of the way to the high curve; without a high curve,
// the low curve alone.
class Range {
public:
    Range() = default;
    explicit Range(const ParamInterval& r);
    explicit Range(const MinMax& m) : Range(m.interval) {}

    float At(float x, float fraction, float fallback) const;

private:
    Curve m_low, m_high;
};

struct TextureModel {
    std::string file;  // the name reported for it; empty: no name
    std::string path;
    std::shared_ptr<const std::vector<uint8_t>> data;  // embedded file, may be null
    uint32_t crc = 0;
    float uv[4] = {0, 0, 1, 1};
    int frameWidth = 0, frameHeight = 0;
    int textureWidth = 0, textureHeight = 0;
    float aspectX = 1, aspectY = 1;  // the quad's sides as fractions of the particle's size
};

struct TypeModel {
    std::string name;
    bool enabled = true;
    bool intense = false;
    bool randomFrame = false;
    bool alongMotion = false;
    int maxParticles = 0;
    std::vector<TextureModel> textures;  // every texture entry, in order
    std::vector<int> frames;             // the entries with a name: the animation frames
    Curve rate;
    Range life, size, speed, weight, spin, angle, direction;
    Range speedLife, weightLife, sizeLife;
    Curve red, green, blue, alpha, spinLife;
};

struct ShapeModel {
    uint32_t id = kShapePoint;
    Range size;
    bool outline = false;
    bool outward = false;
    float width = 0, height = 0;                 // rectangle
    std::vector<std::pair<float, float>> cells;  // image and font masks: the set cells, centred
};

struct SystemModel {
    std::string name;  // the name the emitter reports
    double duration = 0;  // milliseconds
    bool loop = false;
    bool random = false;
    uint32_t seed = 0;
    Curve factors[kFactorCount];
    ShapeModel shape;
    std::vector<TypeModel> types;
};

// The model of a particle-system record.  Texture entries are matched by
// name with the texture files of the record's own lists first, then with
// `fileTextures` (the file's texture block).
std::shared_ptr<const SystemModel> BuildSystemModel(const ParticleSystemRecord& record,
                                                    const std::vector<const PictureList*>& fileTextures);

// The most particles of one type alive at once.
constexpr int kMaxParticlesPerType = 5000;
// The longest duration the model takes (milliseconds); longer ones are cut.
constexpr double kMaxDuration = 3600.0 * 1000.0;

}  // namespace kit
