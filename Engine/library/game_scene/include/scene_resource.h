#pragma once
// Scene files: resources of the type "scene_resource" (extension "rscene"),
// each a tree of object templates that the scene turns into scene objects
// (cGameScene::CreateObject).
//
// Two forms of one content:
//   - binary, as stored in resource packs: a 64-byte header of eight
//     (offset, count) pairs, offsets counted from the first byte after the
//     header, then eight flat sections read straight into the tables below;
//   - XML, for loose files and for scenes inside resource list files: the
//     root element's children are objects (tag = the factory type key), with
//     "add_motion" and "animation" elements for the motions and animations
//     of the element that holds them.  It is converted to the binary form in
//     memory and read by the same reader.
//
// Binary layout (little-endian; u32 unless noted):
//   pair  section                   element size
//   0     string pool (count bytes) 1   every name ends with a zero byte
//   1     name offsets              4   offset of name i in the pool
//   2     object templates          72  sObjectTemplate
//   3     matrices                  64  16 floats, row-major
//   4     colours                   16  r, g, b, a floats
//   5     animation records         8   sSceneAnimationRecord
//   6     property records          8   sScenePropertyRecord
//   7     motion templates          32  sObjectMotionTemplate
// A name id indexes the name offsets; 0xFFFFFFFF (-1) is "no name" and reads
// as the empty string.  Template 0 is the root; every template's children
// are one contiguous block of the template table.
//
// A scene file is outside input.  The reader checks every count against the
// bytes the file holds, every index and range against its section, every
// name offset against the pool and that the child blocks form a tree (each
// block after its parent, no template in two blocks, bounded depth); a file
// that fails any check loads as an empty scene with a logged error, and the
// resource then answers no root template.
//
//     res_ptr<cSceneResource> scene("main_menu");
//     if (scene && scene->get())
//         cGameObject* menu = Singletone<cGameScene>::instance()->CreateObject(scene->get(), parent);
//     const sObjectTemplate* ok = scene->get_by_name("main_menu/buttons/ok", nullptr);
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "math_lib.h"
#include "object_template.h"
#include "resource.h"
#include "resource_manager.h"

class cStream;
class cXmlNode;
struct sSceneData;

// One object of a scene (72 bytes in the file; field order is the file's).
// Ranges are half-open pairs (first, end) of indices into the table named.
struct sObjectTemplate {
    // Bytes 0-7: in memory the tables the template belongs to; zero in the
    // file (ignored and overwritten when the tables are read).
    const sSceneData* owner;
    uint32_t child_first;
    uint32_t child_end;
    uint32_t animation_first;
    uint32_t animation_end;
    uint32_t property_first;
    uint32_t property_end;
    uint32_t motion_first;
    uint32_t motion_end;
    uint32_t name;        // name id of the object's name
    uint32_t type;        // name id of the factory type key
    int32_t model;        // name id of the model, -1 for none
    int32_t motion_set;   // name id of the motion set, -1 for none
    uint32_t matrix;      // index of the local matrix
    uint32_t color;       // index of the colour
    uint32_t condition;   // 0 always, 1 only with shaders, 2 only without
    uint8_t visible;      // 0 or 1
    uint8_t enabled;      // 0 or 1
    uint8_t padding[2];
};

// One named motion of an object (32 bytes in the file).
struct sObjectMotionTemplate {
    const sSceneData* owner;  // bytes 0-7, as in sObjectTemplate
    uint32_t name;            // name id of the motion's name
    float first;              // time of the first key
    float last;               // time of the last key
    float length;             // duration in seconds
    uint32_t loop;            // 1 looped, 0 not
    uint32_t reserved;
};

// (animation name id, value handed to the render component's set_length).
struct sSceneAnimationRecord {
    uint32_t name;
    float value;
};

// (property word name id, value text name id).
struct sScenePropertyRecord {
    uint32_t name;
    uint32_t value;
};

struct sSceneMatrix {
    float m[16];
};

struct sSceneColor {
    float r, g, b, a;
};

static_assert(sizeof(void*) == 8, "the run-time words of the scene records hold one 64-bit pointer");
static_assert(sizeof(sObjectTemplate) == 72, "object template layout");
static_assert(sizeof(sObjectMotionTemplate) == 32, "motion template layout");
static_assert(sizeof(sSceneAnimationRecord) == 8 && sizeof(sScenePropertyRecord) == 8, "record layout");
static_assert(sizeof(sSceneMatrix) == 64 && sizeof(sSceneColor) == 16, "matrix and colour layout");

// The eight sections in header order.
enum enSceneSection : unsigned {
    SCENE_STRINGS = 0,
    SCENE_NAME_OFFSETS = 1,
    SCENE_OBJECTS = 2,
    SCENE_MATRICES = 3,
    SCENE_COLORS = 4,
    SCENE_ANIMATIONS = 5,
    SCENE_PROPERTIES = 6,
    SCENE_MOTIONS = 7,
    SCENE_SECTION_COUNT = 8
};
constexpr unsigned kSceneHeaderSize = 64;
// Deepest template nesting a scene file may have.
constexpr unsigned kSceneMaxDepth = 256;

// The tables of one loaded scene.  Records point back here (owner words).
struct sSceneData {
    std::vector<char> strings;
    std::vector<uint32_t> name_offsets;
    std::vector<sObjectTemplate> objects;
    std::vector<sSceneMatrix> matrices;
    std::vector<sSceneColor> colors;
    std::vector<sSceneAnimationRecord> animations;
    std::vector<sScenePropertyRecord> properties;
    std::vector<sObjectMotionTemplate> motions;

    bool empty() const { return objects.empty(); }
    // Name `id`; "" for -1 and for any id past the table.
    const char* name(uint32_t id) const;
    const char* name(int32_t id) const { return name(static_cast<uint32_t>(id)); }
    // The template's matrix and colour (identity / white for a bad index).
    cMatrix4x4 matrix(const sObjectTemplate& t) const;
    sColor color(const sObjectTemplate& t) const;
    // Whether the record lies in these tables.
    bool Contains(const sObjectTemplate* t) const;
    bool Contains(const sObjectMotionTemplate* t) const;
    // Points the owner word of every record here.
    void SetOwner();
    // Checks every index, range and name offset and the tree shape; false
    // with `error` naming the first fault.
    bool Validate(std::string& error) const;
};

// Reads the binary form from the stream's position.  Never null: a file that
// is short or damaged gives empty tables, with the reason in `error` (empty
// for a good file).
std::unique_ptr<sSceneData> LoadScene(cStream* stream, std::string* error = nullptr);
// Writes the tables in the binary form at the stream's position (run-time
// words, padding and reserved words as 0); the stream ends up after the
// last section.  False when the stream did not take every byte.
bool SaveScene(const sSceneData& data, cStream* stream);

// One template offered to cGameObject::Load.
class cSceneTemplateView : public iObjectTemplate {
public:
    // `t` must belong to `data`.
    cSceneTemplateView(const sSceneData* data, const sObjectTemplate* t) : m_data(data), m_t(t) { }
    // The view of a template through its owner word; null for a template that
    // belongs to no tables.
    static std::unique_ptr<cSceneTemplateView> Of(const sObjectTemplate* t);

    std::string GetName() const override;
    std::string GetTypeKey() const override;
    bool GetModel(std::string& name) const override;
    bool GetMotionSet(std::string& name) const override;
    cMatrix4x4 GetMatrix() const override;
    sColor GetColor() const override;
    unsigned GetCondition() const override;
    bool IsVisible() const override;
    bool IsEnabled() const override;
    std::size_t GetAnimationCount() const override;
    void GetAnimation(std::size_t index, std::string& name, float& length) const override;
    std::size_t GetPropertyCount() const override;
    void GetProperty(std::size_t index, std::string& word, std::string& value) const override;
    std::size_t GetMotionCount() const override;
    void AddMotions(iMotionController& controller) const override;
    std::size_t GetChildCount() const override;
    std::unique_ptr<iObjectTemplate> GetChild(std::size_t index) const override;

    const sObjectTemplate* get() const { return m_t; }

private:
    const sSceneData* m_data;
    const sObjectTemplate* m_t;
};

// The builder used while converting XML: growable tables in section order,
// each value stored once (the first index a value got is kept).
struct sLoadGameSceneStruct {
    std::vector<std::string> names;
    std::vector<sObjectTemplate> objects;
    std::vector<sSceneMatrix> matrices;
    std::vector<sSceneColor> colors;
    std::vector<sSceneAnimationRecord> animations;
    std::vector<sScenePropertyRecord> properties;
    std::vector<sObjectMotionTemplate> motions;

    // The empty string answers -1 and is not stored.
    uint32_t getNameId(const std::string& name);
    // Equal when all 64 bytes are equal.
    uint32_t getMatrixId(const cMatrix4x4& m);
    // Equal when the components, times 255 and truncated, are equal.
    uint32_t getColorId(const sColor& c);

    // Lays the tables out in the binary form.
    void Write(cStream* stream) const;

private:
    std::unordered_map<std::string, uint32_t> m_nameIds;
    std::unordered_map<std::string, uint32_t> m_matrixIds;  // keyed by the 64 bytes
    struct sColorKey {
        int64_t c[4];
        bool operator==(const sColorKey& o) const
        {
            return c[0] == o.c[0] && c[1] == o.c[1] && c[2] == o.c[2] && c[3] == o.c[3];
        }
    };
    struct sColorKeyHash {
        std::size_t operator()(const sColorKey& k) const;
    };
    std::unordered_map<sColorKey, uint32_t, sColorKeyHash> m_colorIds;
};

class cSceneResource : public cResource {
public:
    cSceneResource(const std::string& name, const cResourceLoader& loader);
    ~cSceneResource() override;

    // Registers the type "scene_resource" and maps "rscene" to it.
    static void Register();
    // Lets resource packs hold scene files in the binary form: registers with
    // the pack builder a converter for ".rscene" loose files.
    static void RegisterPackConverter();

    // Fills the tables from the loader: a loose file is read as XML and
    // converted, a pack entry as the binary form.  False, with a logged
    // error, when nothing came (the tables it had stay), when the XML does
    // not parse or the binary form is damaged (the tables are then empty).
    bool Load() override;
    // Frees the tables unless the loader could not give them again.
    bool Unload() override;
    void RegisterObject() override;
    void UnregisterObject() override;
    // Writes the loaded scene in the binary form (no tables: the loader's
    // bytes, as the base does).
    bool Save(cStream* stream) override;
    // Converts the XML scene whose root element is given (its tag and
    // attributes are not read) and loads the result.
    bool LoadFromXml(cXmlNode* root) override;
    bool IsPackRaw() override { return false; }
    const char* GetType() override { return "scene_resource"; }

    // The root template (template 0), null while nothing is loaded.
    const sObjectTemplate* get() const;
    // The template found by a "/"-separated path of names: without a start
    // template the first name must be the scene's own (the root's) name;
    // with one, the names walk down from its children.  Null when a name is
    // missing.
    const sObjectTemplate* get_by_name(const std::string& path, const sObjectTemplate* start) const;

    // The loaded tables, or null.
    const sSceneData* data() const { return m_data.get(); }

    // Converts one element into template `index` of the builder (children,
    // motions and animations appended).
    static void LoadObject(cXmlNode* element, uint32_t index, sLoadGameSceneStruct& builder, unsigned depth = 0);
    static void LoadMotionSet(cXmlNode* element, sObjectMotionTemplate& motion, sLoadGameSceneStruct& builder);
    // The whole conversion of an XML scene named `name` into the binary form.
    static void ConvertXml(cXmlNode* root, const std::string& name, cStream* out);

private:
    std::unique_ptr<sSceneData> m_data;
};

template <>
struct ResourceListLabel<cSceneResource> {
    static const char* Get() { return "scene_resource"; }
};
