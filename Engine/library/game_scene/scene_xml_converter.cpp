// Conversion of XML scenes into the binary form.
#include <charconv>
#include <cmath>
#include <cstring>

#include "log.h"
#include "property.h"
#include "scene_resource.h"
#include "stream.h"
#include "utils.h"
#include "xml.h"

namespace {

constexpr uint32_t kNoName = 0xFFFFFFFFu;

// The comparison is exact, so "True" or "yes" counts as false.
bool IsTrueText(const std::string& text) { return text == "1" || text == "true"; }

const cXmlString* Attribute(const cXmlNode* element, const char* name)
{
    const cXmlNode* a = element->find_attrib(name);
    // Null means the attribute is missing, which callers can tell apart from one that is present
    // but empty.
    return a != nullptr ? &a->value : nullptr;
}

float FloatAttribute(const cXmlNode* element, const char* name, float fallback)
{
    const cXmlString* text = Attribute(element, name);
    if (text == nullptr)
        return fallback;
    // The fallback is for a missing attribute only; parsing of a present one starts from 0.
    float value = 0.f;
    property_text::FromText(*text, value);
    return value;
}

// Up to `count` blank-separated numbers, independent of the C locale; stops
// at the first text that is no number.  Answers how many were read.
int ReadNumbers(const std::string& text, float* out, int count)
{
    const char* p = text.c_str();
    const char* end = p + text.size();
    int n = 0;
    while (n < count) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
        // from_chars does not accept a leading plus sign, so it is skipped by hand.
        if (p < end && *p == '+')
            ++p;
        float value = 0.f;
        const std::from_chars_result r = std::from_chars(p, end, value);
        // Text that is no number ends the reading, and the rest of out keeps the caller's values.
        if (r.ec != std::errc() || r.ptr == p)
            break;
        out[n++] = value;
        p = r.ptr;
    }
    return n;
}

// "local": four rows of three numbers (rows 0-2 the 3x3 part, row 3 the
// translation); numbers missing from the text keep the identity's values.
cMatrix4x4 ParseLocal(const std::string& text)
{
    float v[12] = {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f};
    ReadNumbers(text, v, 12);
    cMatrix4x4 m;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            m.m[4 * row + col] = v[3 * row + col];
    // Twelve numbers fill a 4x4 matrix by skipping each row's fourth element: v[9], the first
    // translation number, goes to m[12].
    return m;
}

// The colour key: each component times 255, truncated.  Components in [0, 1]
// give the byte the packed AARRGGBB word would hold; the others keep their
// own value instead of spilling into a neighbouring byte.
int64_t ColorKeyPart(float component)
{
    const double v = double(component) * 255.0;
    // NaN and huge values are handled first because casting them to an integer is undefined. NaN
    // gets a key of its own, which is why the low limit below is one higher.
    if (std::isnan(v))
        return INT64_MIN;
    if (v >= 9.0e18)
        return INT64_MAX;
    if (v <= -9.0e18)
        return INT64_MIN + 1;
    return static_cast<int64_t>(v);  // truncation toward zero
}

sObjectTemplate ZeroTemplate()
{
    sObjectTemplate t;
    // Clears the whole record, padding included, so that no stray memory ends up in the file.
    std::memset(&t, 0, sizeof(t));
    return t;
}

}  // namespace

// ---------------------------------------------------------------------------
// Builder
// ---------------------------------------------------------------------------

uint32_t sLoadGameSceneStruct::getNameId(const std::string& name)
{
    // An empty name takes no table entry; reading its id back gives an empty string again.
    if (name.empty())
        return kNoName;
    const auto found = m_nameIds.find(name);
    if (found != m_nameIds.end())
        return found->second;
    const uint32_t id = static_cast<uint32_t>(names.size());
    // The id is the position in the list, so names may only be appended, never removed or
    // reordered.
    names.push_back(name);
    m_nameIds.emplace(name, id);
    return id;
}

uint32_t sLoadGameSceneStruct::getMatrixId(const cMatrix4x4& m)
{
    // The raw bytes are the key, so only bit-identical matrices share a record; 0 and -0 count as
    // different.
    const std::string key(reinterpret_cast<const char*>(m.m), sizeof(m.m));
    const auto found = m_matrixIds.find(key);
    if (found != m_matrixIds.end())
        return found->second;
    const uint32_t id = static_cast<uint32_t>(matrices.size());
    sSceneMatrix record;
    std::memcpy(record.m, m.m, sizeof(record.m));
    matrices.push_back(record);
    m_matrixIds.emplace(key, id);
    return id;
}

std::size_t sLoadGameSceneStruct::sColorKeyHash::operator()(const sColorKey& k) const
{
    std::size_t h = 0;
    // Multiplying before mixing in the next part makes the order count, so swapping two components
    // normally changes the hash.
    for (int64_t part : k.c)
        h = h * 1000003u ^ std::hash<int64_t>()(part);
    return h;
}

uint32_t sLoadGameSceneStruct::getColorId(const sColor& c)
{
    // Colours that agree after scaling and truncation share a record, and the first one's exact
    // values are kept. Components 0.5 and 0.501 both give 127 (127.5 and 127.755), so the second
    // colour reuses the first one's id.
    const sColorKey key{{ColorKeyPart(c.a), ColorKeyPart(c.b), ColorKeyPart(c.g), ColorKeyPart(c.r)}};
    const auto found = m_colorIds.find(key);
    if (found != m_colorIds.end())
        return found->second;
    const uint32_t id = static_cast<uint32_t>(colors.size());
    colors.push_back(sSceneColor{c.r, c.g, c.b, c.a});
    m_colorIds.emplace(key, id);
    return id;
}

void sLoadGameSceneStruct::Write(cStream* stream) const
{
    sSceneData data;
    size_t pool = 0;
    for (const std::string& n : names)
        pool += n.size() + 1;
    data.strings.reserve(pool);
    data.name_offsets.reserve(names.size());
    for (const std::string& n : names) {
        // The offset is taken before the name is added. Names "a" and "bc" get offsets 0 and 2 in
        // a pool of 5 bytes, counting both terminators.
        data.name_offsets.push_back(static_cast<uint32_t>(data.strings.size()));
        data.strings.insert(data.strings.end(), n.begin(), n.end());
        data.strings.push_back('\0');
    }
    data.objects = objects;
    data.matrices = matrices;
    data.colors = colors;
    data.animations = animations;
    data.properties = properties;
    data.motions = motions;
    SaveScene(data, stream);
}

// ---------------------------------------------------------------------------
// Conversion
// ---------------------------------------------------------------------------

void cSceneResource::LoadMotionSet(cXmlNode* element, sObjectMotionTemplate& motion, sLoadGameSceneStruct& builder)
{
    const cXmlString* loop = Attribute(element, "loop");
    // A missing attribute counts as no loop.
    motion.loop = loop != nullptr && IsTrueText(*loop) ? 1u : 0u;
    motion.first = FloatAttribute(element, "first", 0.f);
    motion.last = FloatAttribute(element, "last", 0.f);
    motion.length = FloatAttribute(element, "length", 0.f);
    const cXmlString* name = Attribute(element, "name");
    motion.name = builder.getNameId(name != nullptr ? *name : std::string());
}

// Fills in the child, animation and motion ranges of the template at index, which must already
// exist, then creates its children and calls itself for each. The caller sets the other fields.
void cSceneResource::LoadObject(cXmlNode* element, uint32_t index, sLoadGameSceneStruct& builder, unsigned depth)
{
    // Templates are addressed by index: the table moves while it grows.
    const uint32_t first = static_cast<uint32_t>(builder.objects.size());
    // Starts as an empty range at the table's end, which stays valid if no children follow.
    builder.objects[index].child_first = first;
    builder.objects[index].child_end = first;
    builder.objects[index].animation_first = static_cast<uint32_t>(builder.animations.size());
    builder.objects[index].motion_first = static_cast<uint32_t>(builder.motions.size());

    uint32_t children = 0;
    // The first pass collects this element's own motions and animations and counts its children.
    // It finishes before any recursion, so these records stay side by side and one [first, end)
    // pair can describe them.
    for (cXmlNode* c = element->first_child(); c != nullptr; c = c->next()) {
        if (c->name == "add_motion") {
            sObjectMotionTemplate motion;
            std::memset(&motion, 0, sizeof(motion));
            LoadMotionSet(c, motion, builder);
            builder.motions.push_back(motion);
        } else if (c->name == "animation") {
            const cXmlString* name = Attribute(c, "name");
            sSceneAnimationRecord record;
            record.name = builder.getNameId(name != nullptr ? *name : std::string());
            record.value = FloatAttribute(c, "speed", 1.f);
            builder.animations.push_back(record);
        } else {
            ++children;
        }
    }
    builder.objects[index].animation_end = static_cast<uint32_t>(builder.animations.size());
    builder.objects[index].motion_end = static_cast<uint32_t>(builder.motions.size());
    // The same limit as in Validate: dropping the deeper levels here keeps the rest of the scene
    // loadable, where the reader would refuse all of it.
    if (children != 0 && depth + 1 > kSceneMaxDepth) {
        LOG_ERROR("scene: objects nested deeper than %u levels are left out (below \"%s\")", kSceneMaxDepth,
                  element->name.c_str());
        children = 0;
    }
    builder.objects[index].child_end = first + children;
    // Reserves the whole child block before any grandchild is added, so siblings stay adjacent. A
    // root with three children gets [1, 4); if the first of them has two children, those get [4,
    // 6).
    builder.objects.resize(first + children, ZeroTemplate());
    if (children == 0)
        return;

    uint32_t k = 0;
    for (cXmlNode* c = element->first_child(); c != nullptr; c = c->next()) {
        // Must skip exactly the names handled in the first pass, or k would run past the reserved
        // block.
        if (c->name == "add_motion" || c->name == "animation")
            continue;
        const uint32_t child = first + k++;
        // The element's own name is the type key, with "object" standing in for an empty one.
        uint32_t type = builder.getNameId(c->name);
        if (type == kNoName)
            type = builder.getNameId("object");
        const uint32_t matrix = builder.getMatrixId(cMatrix4x4::Identity);
        {
            sObjectTemplate& t = builder.objects[child];
            t.type = type;
            t.matrix = matrix;
            t.visible = 1;
            t.enabled = 1;
            t.model = -1;
            t.motion_set = -1;
            t.condition = 0;
            // Colour 0 is white, because ConvertXml registers white before any other colour.
            t.color = 0;
            t.animation_first = t.animation_end = 0;
            t.motion_first = t.motion_end = 0;
            t.property_first = static_cast<uint32_t>(builder.properties.size());
        }
        for (cXmlNode* a = c->first_attrib(); a != nullptr; a = a->next()) {
            const std::string& name = a->name;
            const std::string& value = a->value;
            if (name == "name") {
                const uint32_t id = builder.getNameId(value);
                builder.objects[child].name = id;
            } else if (name == "shader_req") {
                // Any other word gives 0, the same as a missing attribute.
                builder.objects[child].condition = value == "must_be" ? 1u : (value == "must_not_be" ? 2u : 0u);
            } else if (name == "local") {
                const uint32_t id = builder.getMatrixId(ParseLocal(value));
                builder.objects[child].matrix = id;
            } else if (name == "model") {
                const uint32_t id = builder.getNameId(value);
                // An empty value gives the "no name" id, which becomes -1 here and so means no
                // model.
                builder.objects[child].model = static_cast<int32_t>(id);
            } else if (name == "motion") {
                // Stored in lower case, unlike the model name, so spellings that differ only in
                // case share one id.
                const uint32_t id = builder.getNameId(utils::to_lower(value));
                builder.objects[child].motion_set = static_cast<int32_t>(id);
            } else if (name == "enable") {
                builder.objects[child].enabled = IsTrueText(value) ? 1 : 0;
            } else if (name == "visible") {
                builder.objects[child].visible = IsTrueText(value) ? 1 : 0;
            } else if (name == "color") {
                sColor color(1.f, 1.f, 1.f, 1.f);
                property_text::FromText(value, color);
                const uint32_t id = builder.getColorId(color);
                builder.objects[child].color = id;
            } else {
                // Attributes not known above are kept as name and value pairs, in the order they
                // are written.
                sScenePropertyRecord record;
                record.name = builder.getNameId(name);
                record.value = builder.getNameId(value);
                builder.properties.push_back(record);
            }
        }
        // Closed before the recursion, since the children append their own properties to the same
        // table.
        builder.objects[child].property_end = static_cast<uint32_t>(builder.properties.size());
        LoadObject(c, child, builder, depth + 1);
    }
}

// Builds the root template itself, named after the resource and not after the XML element, and
// writes the result to out. The root element's attributes are not read, only its children.
void cSceneResource::ConvertXml(cXmlNode* root, const std::string& name, cStream* out)
{
    sLoadGameSceneStruct builder;
    sObjectTemplate t = ZeroTemplate();
    t.name = builder.getNameId(name);
    t.type = builder.getNameId("object");
    t.model = -1;
    t.motion_set = -1;
    t.matrix = builder.getMatrixId(cMatrix4x4::Identity);
    t.visible = 1;
    t.enabled = 1;
    t.condition = 0;
    // The first colour registered, so it gets id 0, the default given to each child.
    t.color = builder.getColorId(sColor(1.f, 1.f, 1.f, 1.f));
    builder.objects.push_back(t);
    // A null root still produces a scene with the root template alone.
    if (root != nullptr)
        LoadObject(root, 0, builder, 0);
    builder.Write(out);
}
