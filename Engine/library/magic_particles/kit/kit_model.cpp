#include "kit_model.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

uint32_t HashName(const std::string& name)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    return h;
}

const TextureFile* FindTextureFile(const std::string& name, const std::vector<const PictureList*>& lists)
{
    for (const PictureList* list : lists) {
        for (const TextureFile& f : list->files) {
            if (f.name == name)
                return &f;
        }
    }
    return nullptr;
}

void TakeFile(TextureModel& t, const TextureFile& f)
{
    t.path = f.second;
    if (!f.data.empty()) {
        t.data = std::make_shared<const std::vector<uint8_t>>(f.data);
        t.crc = ComputeCheck(f.data.data(), f.data.size()).sum;
    }
    if (f.version > 1 && f.frame.width > 0 && f.frame.height > 0) {
        t.textureWidth = f.frame.width;
        t.textureHeight = f.frame.height;
    }
}

TypeModel BuildType(const ParticleTypeRecord& r, const std::vector<const PictureList*>& outer)
{
    TypeModel t;
    t.name = r.name;
    t.enabled = r.enabled;
    t.intense = r.intense;
    t.randomFrame = r.randomFrame;
    t.alongMotion = r.alongMotion;
    t.maxParticles = r.maxParticles > 0 ? std::min(r.maxParticles, kMaxParticlesPerType) : kMaxParticlesPerType;

    if (r.version < 3) {
        // The type's own records are its textures; one without bytes is
        // matched by name with the emitter's and the file's.
        for (const TextureFile& own : r.pictures.files) {
            const TextureFile* f = own.data.empty() ? FindTextureFile(own.name, outer) : nullptr;
            const TextureFile& use = f ? *f : own;
            TextureModel tex;
            tex.file = use.ReportedName();
            TakeFile(tex, use);
            t.textures.push_back(std::move(tex));
        }
    } else {
        std::vector<const PictureList*> lists;
        if (r.textures.ownPictures)
            lists.push_back(&r.textures.pictures);
        lists.insert(lists.end(), outer.begin(), outer.end());
        for (const TextureEntry& e : r.textures.entries) {
            TextureModel tex;
            if (!e.name.empty()) {
                const TextureFile* f = FindTextureFile(e.name, lists);
                tex.file = f ? f->ReportedName() : e.name;
                if (f)
                    TakeFile(tex, *f);
            }
            float uv[4];
            bool any = false;
            for (int i = 0; i < 4; ++i) {
                uv[i] = std::clamp(Finite(e.uv[i]), -16.0f, 16.0f);
                any = any || uv[i] != 0.0f;
            }
            if (any)
                std::copy(uv, uv + 4, tex.uv);
            tex.frameWidth = std::max(0, e.size.width);
            tex.frameHeight = std::max(0, e.size.height);
            if (tex.frameWidth > 0 && tex.frameHeight > 0) {
                const float longer = static_cast<float>(std::max(tex.frameWidth, tex.frameHeight));
                tex.aspectX = static_cast<float>(tex.frameWidth) / longer;
                tex.aspectY = static_cast<float>(tex.frameHeight) / longer;
            }
            t.textures.push_back(std::move(tex));
        }
    }
    for (size_t i = 0; i < t.textures.size(); ++i) {
        if (!t.textures[i].file.empty())
            t.frames.push_back(static_cast<int>(i));
    }

    t.rate = Curve(r.rate);
    t.life = Range(r.life);
    t.size = Range(r.size);
    t.speed = Range(r.speed);
    t.weight = Range(r.weight);
    t.spin = Range(r.spin);
    t.angle = Range(r.angle);
    t.direction = Range(r.direction);
    t.speedLife = Range(r.speedLife);
    t.weightLife = Range(r.weightLife);
    t.sizeLife = Range(r.sizeLife);
    t.red = Curve(r.red);
    t.green = Curve(r.green);
    t.blue = Curve(r.blue);
    t.alpha = Curve(r.alpha);
    t.spinLife = Curve(r.spinLife);
    return t;
}

ShapeModel BuildShape(const ShapeList& list)
{
    ShapeModel s;
    const ShapeRecord* r = list.Active();
    if (!r)
        return s;
    s.id = r->id;
    s.size = Range(r->size);
    s.outline = r->outline;
    s.outward = r->outward;
    s.width = static_cast<float>(std::clamp(r->width, 0, 1 << 20));
    s.height = static_cast<float>(std::clamp(r->height, 0, 1 << 20));
    // Masks above a million cells are not taken: such a shape emits from its centre.
    if ((r->id == kShapeImage || r->id == kShapeFont) && r->hasSupport &&
        uint64_t(r->support.rows) * uint64_t(r->support.rowLength) <= (1u << 20)) {
        const ImageSupport& m = r->support;
        const float cx = 0.5f * static_cast<float>(m.rowLength), cy = 0.5f * static_cast<float>(m.rows);
        for (int32_t row = 0; row < m.rows; ++row) {
            for (int32_t col = 0; col < m.rowLength; ++col) {
                if (m.bytes[size_t(row) * size_t(m.rowLength) + size_t(col)] != 0)
                    s.cells.emplace_back(static_cast<float>(col) + 0.5f - cx, static_cast<float>(row) + 0.5f - cy);
            }
        }
    }
    return s;
}

}  // namespace

Curve::Curve(const std::vector<Key>& keys, bool enabled)
{
    if (!enabled)
        return;
    m_keys.reserve(keys.size());
    for (const Key& k : keys)
        m_keys.emplace_back(Finite(k.x), Finite(k.y));
    std::stable_sort(m_keys.begin(), m_keys.end(),
                     [](const std::pair<float, float>& a, const std::pair<float, float>& b) { return a.first < b.first; });
}

float Curve::At(float x, float fallback) const
{
    if (m_keys.empty())
        return fallback;
    if (!(x > m_keys.front().first))
        return m_keys.front().second;
    if (x >= m_keys.back().first)
        return m_keys.back().second;
    const auto next = std::upper_bound(m_keys.begin(), m_keys.end(), x,
                                       [](float v, const std::pair<float, float>& k) { return v < k.first; });
    const auto& b = *next;
    const auto& a = *(next - 1);
    const float span = b.first - a.first;
    if (!(span > 0))
        return b.second;
    return a.second + (b.second - a.second) * ((x - a.first) / span);
}

Range::Range(const ParamInterval& r) : m_low(r.param), m_high(r.second, r.param.enabled) {}

float Range::At(float x, float fraction, float fallback) const
{
    const float low = m_low.At(x, fallback);
    if (m_high.Empty())
        return low;
    return low + (m_high.At(x, low) - low) * fraction;
}

std::shared_ptr<const SystemModel> BuildSystemModel(const ParticleSystemRecord& record,
                                                    const std::vector<const PictureList*>& fileTextures)
{
    auto m = std::make_shared<SystemModel>();
    m->name = record.emitterName;
    const float duration = Finite(record.duration);
    m->duration = std::clamp(static_cast<double>(duration), 0.0, kMaxDuration);
    m->loop = record.loop;
    m->random = record.random;
    m->seed = record.seed != 0 ? record.seed : HashName(record.emitterName);
    for (int i = 0; i < kFactorCount; ++i)
        m->factors[i] = Curve(record.factors[i]);
    m->shape = BuildShape(record.shape);
    std::vector<const PictureList*> outer;
    outer.push_back(&record.pictures);
    outer.insert(outer.end(), fileTextures.begin(), fileTextures.end());
    for (const ParticleTypeRecord& t : record.types)
        m->types.push_back(BuildType(t, outer));
    return m;
}

}  // namespace kit
