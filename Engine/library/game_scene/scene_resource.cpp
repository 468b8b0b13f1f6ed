/*
 * Holds a scene as flat tables that refer to each other by index, and moves them between memory,
 * the binary form and XML. LoadScene reads the sections, sets the owner pointers and accepts the
 * tables only after Validate; SaveScene writes the same layout back. cSceneTemplateView reads one
 * template through its owner's tables, so those tables must outlive the view. cSceneResource
 * chooses the source: a loader with a path means XML, which is converted to the binary form in
 * memory and read back through LoadScene, and any other loader supplies binary data directly.
 */
#include "scene_resource.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "log.h"
#include "motion_controller_interface.h"
#include "pack_builder.h"
#include "resource_manager.h"
#include "stream.h"
#include "xml.h"

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "scene files are read straight into memory: a little-endian host is needed"
#endif

namespace {

// The same bits as -1, so the signed model and motion set fields can be checked with the same test
// as the unsigned name ids.
constexpr uint32_t kNoName = 0xFFFFFFFFu;

struct sSectionInfo {
    const char* what;
    uint32_t size;
};

// Indexed by section number, so the order must follow the SCENE_ constants. Each size is the
// length of one record in the file and must equal the size of the element read into the matching
// vector.
const sSectionInfo kSections[SCENE_SECTION_COUNT] = {
    {"string pool", 1},        {"name offsets", 4},     {"object templates", 72},  {"matrices", 64},
    {"colours", 16},           {"animation records", 8}, {"property records", 8}, {"motion templates", 32},
};

template <class T>
void* SectionStorage(std::vector<T>& v, uint32_t count)
{
    // Sizes the vector to the full count first, so the caller can read raw records straight into
    // the returned memory. A later resize may move that memory.
    v.resize(count);
    return v.data();
}

void* SectionStorage(sSceneData& d, unsigned section, uint32_t count)
{
    switch (section) {
    case SCENE_STRINGS: return SectionStorage(d.strings, count);
    case SCENE_NAME_OFFSETS: return SectionStorage(d.name_offsets, count);
    case SCENE_OBJECTS: return SectionStorage(d.objects, count);
    case SCENE_MATRICES: return SectionStorage(d.matrices, count);
    case SCENE_COLORS: return SectionStorage(d.colors, count);
    case SCENE_ANIMATIONS: return SectionStorage(d.animations, count);
    case SCENE_PROPERTIES: return SectionStorage(d.properties, count);
    default: return SectionStorage(d.motions, count);
    }
}

// Tests a half-open range. With 5 records, [5, 5) passes as an empty range, while [4, 6) and the
// reversed [3, 2) fail.
bool InRange(uint32_t first, uint32_t end, size_t size) { return first <= end && end <= size; }

// The format attribute lets the compiler check the arguments against the format string, as it does
// for printf.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    // Bounded by the buffer: a longer message is cut to 511 characters plus the terminator.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

bool WriteAll(cStream* stream, const void* data, size_t size)
{
    // An empty section succeeds without touching the stream, so the data pointer of an empty
    // vector is not used.
    return size == 0 || stream->write(data, static_cast<unsigned long>(size)) == size;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

const char* sSceneData::name(uint32_t id) const
{
    // The "no name" id is larger than any table index, so it ends here and reads as an empty
    // string.
    if (id >= name_offsets.size())
        return "";
    const uint32_t offset = name_offsets[id];
    // Points into the string pool, so the result is valid only while the pool is neither changed
    // nor freed.
    return offset < strings.size() ? strings.data() + offset : "";
}

cMatrix4x4 sSceneData::matrix(const sObjectTemplate& t) const
{
    return t.matrix < matrices.size() ? cMatrix4x4(matrices[t.matrix].m) : cMatrix4x4();
}

sColor sSceneData::color(const sObjectTemplate& t) const
{
    // An index outside the table gives opaque white instead of reading past the end.
    if (t.color >= colors.size())
        return sColor(1.f, 1.f, 1.f, 1.f);
    const sSceneColor& c = colors[t.color];
    return sColor(c.r, c.g, c.b, c.a);
}

bool sSceneData::Contains(const sObjectTemplate* t) const
{
    // Compares addresses only and does not read through t, so a pointer from another scene's
    // tables is simply answered with false.
    return !objects.empty() && t >= objects.data() && t < objects.data() + objects.size();
}

bool sSceneData::Contains(const sObjectMotionTemplate* t) const
{
    return !motions.empty() && t >= motions.data() && t < motions.data() + motions.size();
}

void sSceneData::SetOwner()
{
    // The pointers hold this object's address. Tables copied into another sSceneData still name
    // the old owner until this is called on the new one.
    for (sObjectTemplate& t : objects)
        t.owner = this;
    for (sObjectMotionTemplate& m : motions)
        m.owner = this;
}

// Stops at the first broken rule and describes it in error; on success error is left as it was.
// The lookups elsewhere index the tables on the strength of these checks.
bool sSceneData::Validate(std::string& error) const
{
    // With a zero at the very end, a string starting anywhere inside the pool is sure to stop
    // inside it.
    if (!strings.empty() && strings.back() != '\0') {
        error = "the string pool does not end with a zero byte";
        return false;
    }
    for (size_t i = 0; i < name_offsets.size(); ++i) {
        if (name_offsets[i] >= strings.size()) {
            error = Format("name %zu: offset %u outside the %zu-byte string pool", i, name_offsets[i], strings.size());
            return false;
        }
    }
    const size_t names = name_offsets.size();
    // A name may be absent, so the "no name" id passes along with the real indices.
    auto nameOk = [names](uint32_t id) { return id == kNoName || id < names; };

    const size_t count = objects.size();
    std::vector<uint8_t> owned(count, 0);
    // One pass is enough: children have larger indices than their parent, so depth[i] is final
    // when the loop reaches i. If template 0 has children [1, 3) and template 1 has [3, 5), then 1
    // and 2 get depth 1, and 3 and 4 get depth 2.
    std::vector<uint16_t> depth(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const sObjectTemplate& t = objects[i];
        if (!InRange(t.child_first, t.child_end, count)) {
            error = Format("template %zu: children [%u, %u) outside the %zu templates", i, t.child_first, t.child_end,
                           count);
            return false;
        }
        if (t.child_first < t.child_end) {
            // Child blocks come after their parent and belong to one parent
            // only, so the templates form a tree and every walk ends.
            if (t.child_first <= i) {
                error = Format("template %zu: children [%u, %u) do not come after it", i, t.child_first, t.child_end);
                return false;
            }
            // Checked before the children are marked, so the stored depth never exceeds the limit.
            if (depth[i] + 1u > kSceneMaxDepth) {
                error = Format("template %zu: nested deeper than %u", i, kSceneMaxDepth);
                return false;
            }
            for (uint32_t c = t.child_first; c < t.child_end; ++c) {
                // A second claim on the same child means two overlapping child blocks, which would
                // make the structure a graph instead of a tree.
                if (owned[c]) {
                    error = Format("template %u is a child of two templates", c);
                    return false;
                }
                owned[c] = 1;
                depth[c] = static_cast<uint16_t>(depth[i] + 1);
            }
        }
        if (!InRange(t.animation_first, t.animation_end, animations.size())) {
            error = Format("template %zu: animations [%u, %u) outside the %zu records", i, t.animation_first,
                           t.animation_end, animations.size());
            return false;
        }
        if (!InRange(t.property_first, t.property_end, properties.size())) {
            error = Format("template %zu: properties [%u, %u) outside the %zu records", i, t.property_first,
                           t.property_end, properties.size());
            return false;
        }
        if (!InRange(t.motion_first, t.motion_end, motions.size())) {
            error = Format("template %zu: motions [%u, %u) outside the %zu templates", i, t.motion_first, t.motion_end,
                           motions.size());
            return false;
        }
        if (!nameOk(t.name) || !nameOk(t.type) || !nameOk(static_cast<uint32_t>(t.model)) ||
            !nameOk(static_cast<uint32_t>(t.motion_set))) {
            error = Format("template %zu: a name id (name %u, type %u, model %d, motion set %d) outside the %zu names",
                           i, t.name, t.type, t.model, t.motion_set, names);
            return false;
        }
        // Matrices and colours have no "none" value, unlike names: each template must refer to an
        // existing record, even if it is just the identity or white.
        if (t.matrix >= matrices.size()) {
            error = Format("template %zu: matrix %u outside the %zu matrices", i, t.matrix, matrices.size());
            return false;
        }
        if (t.color >= colors.size()) {
            error = Format("template %zu: colour %u outside the %zu colours", i, t.color, colors.size());
            return false;
        }
    }
    for (size_t i = 0; i < animations.size(); ++i) {
        if (!nameOk(animations[i].name)) {
            error = Format("animation record %zu: name %u outside the %zu names", i, animations[i].name, names);
            return false;
        }
    }
    for (size_t i = 0; i < properties.size(); ++i) {
        if (!nameOk(properties[i].name) || !nameOk(properties[i].value)) {
            error = Format("property record %zu: name %u or value %u outside the %zu names", i, properties[i].name,
                           properties[i].value, names);
            return false;
        }
    }
    for (size_t i = 0; i < motions.size(); ++i) {
        if (!nameOk(motions[i].name)) {
            error = Format("motion template %zu: name %u outside the %zu names", i, motions[i].name, names);
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Binary form
// ---------------------------------------------------------------------------

std::unique_ptr<sSceneData> LoadScene(cStream* stream, std::string* error)
{
    std::unique_ptr<sSceneData> data(new sSceneData());
    std::string why;
    auto fail = [&](const std::string& reason) {
        // Throws away whatever was already read, so the caller gets an empty scene and not
        // half-filled tables. The result is never null, which lets callers ask it directly whether
        // it is empty.
        data.reset(new sSceneData());
        if (error != nullptr)
            *error = reason;
        return std::move(data);
    };
    if (error != nullptr)
        error->clear();
    if (stream == nullptr)
        return fail("no data");

    // Two words for each section: the offset, counted from the end of the header, and the number
    // of records.
    uint32_t header[2 * SCENE_SECTION_COUNT] = {};
    const unsigned long got = stream->read(header, kSceneHeaderSize);
    if (got < kSceneHeaderSize)
        return fail(Format("a header of %lu bytes, %u needed", got, kSceneHeaderSize));

    const unsigned long base = stream->tell();
    const unsigned long total = stream->size();
    // Clamped to zero, since the subtraction would wrap to a huge value if the position were past
    // the reported size.
    const uint64_t available = total > base ? total - base : 0;
    for (unsigned s = 0; s < SCENE_SECTION_COUNT; ++s) {
        const uint32_t offset = header[2 * s];
        const uint32_t count = header[2 * s + 1];
        // An empty section's offset is not looked at, and its vector stays empty.
        if (count == 0)
            continue;
        // Counts are bounded by what the file holds before anything is made.
        const uint64_t bytes = uint64_t(count) * kSections[s].size;
        // Written as a subtraction after the offset test, so nothing can overflow. With 300 bytes
        // available, 3 object templates (216 bytes) fit at offset 84 but not at offset 85.
        if (offset > available || bytes > available - offset)
            return fail(Format("%s: %u records at offset %u run past the end of the data (%llu bytes after the header)",
                               kSections[s].what, count, offset, static_cast<unsigned long long>(available)));
        const uint64_t at = uint64_t(base) + offset;
        // The stream's seek takes an int, so a position that does not fit is refused before the
        // cast.
        if (at > uint64_t(INT_MAX) || stream->seek(static_cast<int>(at), SEEK_OFFSET_BEGIN) != static_cast<int>(at))
            return fail(Format("%s: cannot move to offset %u", kSections[s].what, offset));
        void* storage = SectionStorage(*data, s, count);
        if (stream->read(storage, static_cast<unsigned long>(bytes)) != bytes)
            return fail(Format("%s: fewer bytes than the %u records need", kSections[s].what, count));
    }
    // The owner words came from the file and mean nothing here, so they are replaced before
    // anything can follow them. The pointers stay right when the unique_ptr is moved, because the
    // tables themselves stay where they are.
    data->SetOwner();
    for (sObjectTemplate& t : data->objects)
        std::memset(t.padding, 0, sizeof(t.padding));
    for (sObjectMotionTemplate& m : data->motions)
        m.reserved = 0;
    // Runs last, when all sections are present, because the checks compare indices in one table
    // with the sizes of others.
    if (!data->Validate(why))
        return fail(why);
    return data;
}

bool SaveScene(const sSceneData& data, cStream* stream)
{
    if (stream == nullptr)
        return false;
    const unsigned long start = stream->tell();
    uint32_t header[2 * SCENE_SECTION_COUNT] = {};
    // A block of zeros holds the header's place; the real offsets and counts are known only after
    // the sections are written.
    bool ok = WriteAll(stream, header, sizeof(header));
    auto section = [&](unsigned s, const void* bytes, size_t count) {
        // Offsets are relative to the end of the header, as LoadScene expects, so a scene may
        // start anywhere in the stream. After a 10-byte string pool at offset 0, the name offsets
        // start at offset 10, with no padding between.
        header[2 * s] = static_cast<uint32_t>(stream->tell() - start - kSceneHeaderSize);
        header[2 * s + 1] = static_cast<uint32_t>(count);
        // The write comes before "&& ok", so later sections are still written after a failure and
        // the failure is remembered.
        ok = WriteAll(stream, bytes, count * kSections[s].size) && ok;
    };
    section(SCENE_STRINGS, data.strings.data(), data.strings.size());
    section(SCENE_NAME_OFFSETS, data.name_offsets.data(), data.name_offsets.size());
    // Run-time words, padding and reserved words go out as zeros.
    std::vector<sObjectTemplate> objects(data.objects);
    // Works on a copy: the caller's templates keep their owner pointers, and no memory address
    // reaches the file.
    for (sObjectTemplate& t : objects) {
        t.owner = nullptr;
        std::memset(t.padding, 0, sizeof(t.padding));
    }
    section(SCENE_OBJECTS, objects.data(), objects.size());
    section(SCENE_MATRICES, data.matrices.data(), data.matrices.size());
    section(SCENE_COLORS, data.colors.data(), data.colors.size());
    section(SCENE_ANIMATIONS, data.animations.data(), data.animations.size());
    section(SCENE_PROPERTIES, data.properties.data(), data.properties.size());
    std::vector<sObjectMotionTemplate> motions(data.motions);
    for (sObjectMotionTemplate& m : motions) {
        m.owner = nullptr;
        m.reserved = 0;
    }
    section(SCENE_MOTIONS, motions.data(), motions.size());
    const unsigned long end = stream->tell();
    // Both positions are passed to seek as int below. Giving up here leaves the zeroed header in
    // place.
    if (start > unsigned(INT_MAX) || end > unsigned(INT_MAX))
        return false;
    // Goes back to fill in the header, then returns to the end so that the caller can continue
    // writing after the scene.
    stream->seek(static_cast<int>(start), SEEK_OFFSET_BEGIN);
    ok = WriteAll(stream, header, sizeof(header)) && ok;
    stream->seek(static_cast<int>(end), SEEK_OFFSET_BEGIN);
    return ok;
}

// ---------------------------------------------------------------------------
// Template view
// ---------------------------------------------------------------------------

std::unique_ptr<cSceneTemplateView> cSceneTemplateView::Of(const sObjectTemplate* t)
{
    // Reads t->owner, so t must point to a live template. A template copied out of its table is
    // refused, because its address is not inside the owner's array.
    if (t == nullptr || t->owner == nullptr || !t->owner->Contains(t))
        return nullptr;
    // The view keeps plain pointers and copies nothing from the tables.
    return std::unique_ptr<cSceneTemplateView>(new cSceneTemplateView(t->owner, t));
}

std::string cSceneTemplateView::GetName() const { return m_data->name(m_t->name); }

std::string cSceneTemplateView::GetTypeKey() const { return m_data->name(m_t->type); }

bool cSceneTemplateView::GetModel(std::string& name) const
{
    // -1 means no model is set; the caller's string is then left unchanged.
    if (m_t->model == -1)
        return false;
    name = m_data->name(m_t->model);
    return true;
}

bool cSceneTemplateView::GetMotionSet(std::string& name) const
{
    if (m_t->motion_set == -1)
        return false;
    name = m_data->name(m_t->motion_set);
    return true;
}

cMatrix4x4 cSceneTemplateView::GetMatrix() const { return m_data->matrix(*m_t); }

sColor cSceneTemplateView::GetColor() const { return m_data->color(*m_t); }

unsigned cSceneTemplateView::GetCondition() const { return m_t->condition; }

bool cSceneTemplateView::IsVisible() const { return m_t->visible != 0; }

bool cSceneTemplateView::IsEnabled() const { return m_t->enabled != 0; }

std::size_t cSceneTemplateView::GetAnimationCount() const
{
    // The guard keeps the unsigned subtraction from wrapping: a reversed range counts as empty.
    return m_t->animation_end > m_t->animation_first ? m_t->animation_end - m_t->animation_first : 0;
}

void cSceneTemplateView::GetAnimation(std::size_t index, std::string& name, float& length) const
{
    const size_t i = m_t->animation_first + index;
    // An index out of range leaves both outputs as the caller had them, so a caller should set
    // them beforehand or stay below GetAnimationCount.
    if (index >= GetAnimationCount() || i >= m_data->animations.size())
        return;
    name = m_data->name(m_data->animations[i].name);
    length = m_data->animations[i].value;
}

std::size_t cSceneTemplateView::GetPropertyCount() const
{
    return m_t->property_end > m_t->property_first ? m_t->property_end - m_t->property_first : 0;
}

void cSceneTemplateView::GetProperty(std::size_t index, std::string& word, std::string& value) const
{
    const size_t i = m_t->property_first + index;
    if (index >= GetPropertyCount() || i >= m_data->properties.size())
        return;
    word = m_data->name(m_data->properties[i].name);
    value = m_data->name(m_data->properties[i].value);
}

std::size_t cSceneTemplateView::GetMotionCount() const
{
    return m_t->motion_end > m_t->motion_first ? m_t->motion_end - m_t->motion_first : 0;
}

void cSceneTemplateView::AddMotions(iMotionController& controller) const
{
    // The end index is tested against the whole table, so the pointers formed below stay inside
    // it.
    if (GetMotionCount() == 0 || m_t->motion_end > m_data->motions.size())
        return;
    const sObjectMotionTemplate* first = m_data->motions.data() + m_t->motion_first;
    // Passes one half-open pointer range into the motion table, which works because a template's
    // motions are stored side by side.
    controller.AddMotionInfo(first, first + GetMotionCount());
}

std::size_t cSceneTemplateView::GetChildCount() const
{
    return m_t->child_end > m_t->child_first ? m_t->child_end - m_t->child_first : 0;
}

std::unique_ptr<iObjectTemplate> cSceneTemplateView::GetChild(std::size_t index) const
{
    const size_t i = m_t->child_first + index;
    if (index >= GetChildCount() || i >= m_data->objects.size())
        return nullptr;
    // The child view shares this view's tables, so it may outlive the parent view but not the
    // scene data.
    return std::unique_ptr<iObjectTemplate>(new cSceneTemplateView(m_data, &m_data->objects[i]));
}

// ---------------------------------------------------------------------------
// Resource
// ---------------------------------------------------------------------------

namespace {

bool ConvertForPack(const std::string& path, const std::string& name, cStream* out, std::string& error)
{
    // A temporary resource for one file. Its loader has a path, so Load takes the XML route, and
    // Save then writes the tables in binary form.
    cSceneResource scene(name, cResourceLoader(path, false));
    if (!scene.Load() || scene.get() == nullptr) {
        error = "not a scene that can be read (see the log)";
        return false;
    }
    if (!scene.Save(out)) {
        error = "the binary form could not be written";
        return false;
    }
    return true;
}

}  // namespace

cSceneResource::cSceneResource(const std::string& name, const cResourceLoader& loader) : cResource(name, loader) { }

cSceneResource::~cSceneResource() = default;

void cSceneResource::Register()
{
    // Ties the type name to its factory and the file extension to the type name, so both calls
    // must use the same "scene_resource" word.
    cResourceManager* manager = Singletone<cResourceManager>::instance();
    manager->Register("scene_resource", ResCreate<cSceneResource>);
    manager->RegisterExtension("rscene", "scene_resource");
}

void cSceneResource::RegisterPackConverter()
{
    cPackBuilder::RegisterConverter("rscene", "scene_resource", true, ConvertForPack);
}

bool cSceneResource::Load()
{
    cMemoryStream bytes;
    // When the bytes cannot be fetched, tables from an earlier load are kept; the failures further
    // down drop them.
    if (!m_loader.Load(bytes)) {
        LOG_ERROR("scene \"%s\": its data cannot be read", m_name.c_str());
        return false;
    }
    // The path decides the format, and the content is not examined: a loader with a path is parsed
    // as XML, one without is read as binary.
    if (!m_loader.GetPath().empty()) {
        // A loose file: XML.
        cXmlFile xml;
        if (!xml.Load(&bytes)) {
            m_data.reset();
            LOG_ERROR("scene \"%s\": %s is not a well-formed XML document", m_name.c_str(),
                      m_loader.GetPath().c_str());
            return false;
        }
        return LoadFromXml(xml.root());
    }
    std::string error;
    m_data = LoadScene(&bytes, &error);
    // LoadScene does not return null, so this test needs no null check. It covers both damaged
    // data and a valid file without objects, and the log message tells them apart by the error
    // text.
    if (m_data->empty()) {
        m_data.reset();
        LOG_ERROR("scene \"%s\": damaged scene file, loaded as an empty scene: %s", m_name.c_str(),
                  error.empty() ? "it holds no objects" : error.c_str());
        return false;
    }
    return true;
}

bool cSceneResource::Unload()
{
    // Without a source the tables could not be read again: keep them.
    if (!m_loader.GetStream() && m_loader.GetPath().empty())
        return true;
    m_data.reset();
    return true;
}

void cSceneResource::RegisterObject() { Singletone<cResourceManager>::instance()->Add<cSceneResource>(this); }

void cSceneResource::UnregisterObject()
{
    // Touches the manager only while it reports ready, so a resource destroyed outside that time
    // does not call instance().
    if (Singletone<cResourceManager>::m_bReady)
        Singletone<cResourceManager>::instance()->Remove<cSceneResource>(this);
}

bool cSceneResource::Save(cStream* stream)
{
    if (!m_data)
        return cResource::Save(stream);
    // Writes the binary form even when the scene was loaded from XML.
    return SaveScene(*m_data, stream);
}

bool cSceneResource::LoadFromXml(cXmlNode* root)
{
    if (root == nullptr) {
        m_data.reset();
        LOG_ERROR("scene \"%s\": no XML element to convert", m_name.c_str());
        return false;
    }
    cMemoryStream binary;
    binary.reserve(100000);
    ConvertXml(root, m_name, &binary);
    // Writing left the position at the end; LoadScene reads its header from the current position.
    binary.seek(0, SEEK_OFFSET_BEGIN);
    std::string error;
    m_data = LoadScene(&binary, &error);
    if (m_data->empty()) {
        // Only a converter fault gets here: the conversion always makes a root.
        m_data.reset();
        LOG_ERROR("scene \"%s\": the converted XML scene cannot be read: %s", m_name.c_str(), error.c_str());
        return false;
    }
    return true;
}

const sObjectTemplate* cSceneResource::get() const
{
    // The root is always the first template, since children are stored after their parent. A scene
    // that is not loaded or is empty gives null.
    return m_data && !m_data->objects.empty() ? &m_data->objects[0] : nullptr;
}

// Without a start the first name must be the root's, so "level/door/lamp" checks "level" against
// the root and then looks for "door" and "lamp" below it. With a start the path is relative to
// that template, as in "door/lamp".
const sObjectTemplate* cSceneResource::get_by_name(const std::string& path, const sObjectTemplate* start) const
{
    if (!m_data || m_data->objects.empty())
        return nullptr;
    const sSceneData& d = *m_data;
    std::string rest = path;
    if (start == nullptr) {
        const size_t slash = rest.find('/');
        const std::string head = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        if (head != d.name(d.objects[0].name))
            return nullptr;
        start = &d.objects[0];
    } else if (!d.Contains(start)) {
        return nullptr;
    }
    // Walk down one name at a time (no recursion: the depth is the path's).
    while (true) {
        const size_t slash = rest.find('/');
        const std::string head = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        const sObjectTemplate* found = nullptr;
        // The first child with a matching name wins and there is no backtracking: with two
        // siblings called "door", only the first one's children are searched.
        for (uint32_t c = start->child_first; c < start->child_end && c < d.objects.size(); ++c) {
            if (head == d.name(d.objects[c].name)) {
                found = &d.objects[c];
                break;
            }
        }
        // Ends either on a missing name, giving null, or on the last name of the path, giving the
        // match.
        if (found == nullptr || rest.empty())
            return found;
        start = found;
    }
}
