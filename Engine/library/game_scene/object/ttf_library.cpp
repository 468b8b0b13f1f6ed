/*
 * Opens FreeType faces from font resources and shares them by name and size. GenerateFace starts
 * FreeType when needed and either adds a reference to an existing entry or opens a new face;
 * DeleteFace takes a reference back and shuts FreeType down after the last face. The public steps
 * call each other while holding m_lock, so that lock must allow the same thread to enter it again.
 */
#include "ttf_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "log.h"

namespace {

const char* const kLibrarySource = "Engine/library/game_scene/source/object/TTFLibrary";

// FreeType's error for a file it cannot read as a font.
constexpr int kUnknownFileFormat = 2;

template <class... Args>
void Say(int line, const char* format, Args... args)
{
    MessageManager* log = Singletone<MessageManager>::instance();
    log->PrepareMessage(MessageManager::Message, kLibrarySource, line);
    log->WriteMessage(format, args...);
}

}  // namespace

// ---------------------------------------------------------------------------
// cTTFFontResource
// ---------------------------------------------------------------------------

cTTFFontResource::cTTFFontResource(const std::string& name, const cResourceLoader& loader) : cResource(name, loader)
{
}

cTTFFontResource::~cTTFFontResource() = default;

bool cTTFFontResource::Load()
{
    m_loader.Load(m_stream);
    return true;
}

bool cTTFFontResource::Unload() { return true; }

void cTTFFontResource::RegisterObject() { Singletone<cResourceManager>::instance()->Add<cTTFFontResource>(this); }

void cTTFFontResource::UnregisterObject()
{
    Singletone<cResourceManager>::instance()->Remove<cTTFFontResource>(this);
}

// An empty stream gives null with size 0, which GenerateFace reports as an empty file.
const unsigned char* cTTFFontResource::get(unsigned long& size) const
{
    size = m_stream.size();
    return size == 0 ? nullptr : m_stream.data();
}

// ---------------------------------------------------------------------------
// TTFLibrary
// ---------------------------------------------------------------------------

TTFLibrary::TTFLibrary() = default;

TTFLibrary::~TTFLibrary() { Reset(); }

// Does nothing when already running. After a failure m_initialised stays false, so the next
// GenerateFace tries again.
void TTFLibrary::Init()
{
    cCriticalSectionLock lock(m_lock);
    if (m_initialised)
        return;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        Say(__LINE__, "Error: init freetype library");
        return;
    }
    m_library = library;
    m_initialised = true;
    m_resolution = 96;
}

// Closes the faces whatever their reference counts, so face pointers handed out earlier are dead
// afterwards. The entries are cleared last because they keep the font data the open faces read
// from.
void TTFLibrary::Reset()
{
    cCriticalSectionLock lock(m_lock);
    // Done_FreeType closes the faces it still owns.
    if (m_initialised)
        FT_Done_FreeType(m_library);
    m_library = nullptr;
    m_initialised = false;
    m_faces.clear();
}

// The result points into m_faces and is good only until the list changes.
TTFLibrary::TTFFace* TTFLibrary::FindExistingFace(const std::string& name, int size)
{
    cCriticalSectionLock lock(m_lock);
    for (TTFFace& entry : m_faces)
        if (entry.name == name && entry.size == size)
            return &entry;
    return nullptr;
}

bool TTFLibrary::GenerateFace(const std::string& name, int size, FT_FaceRec_*& face)
{
    cCriticalSectionLock lock(m_lock);
    if (!m_initialised)
        Init();
    if (!m_initialised)
        return false;
    // Sharing is by exact name and size; the same font at another size gets a face of its own.
    if (TTFFace* shared = FindExistingFace(name, size)) {
        ++shared->refs;
        face = shared->face;
        return true;
    }

    res_ptr<cTTFFontResource> resource(name);
    if (resource.empty()) {
        Say(__LINE__, "Error: freetype create face error because file not found %s", name.c_str());
        return false;
    }
    unsigned long bytes = 0;
    const unsigned char* data = resource->get(bytes);
    if (data == nullptr) {
        Say(__LINE__, "Error: freetype create face error because file is empty %s", name.c_str());
        return false;
    }
    FT_Face opened = nullptr;
    const FT_Error error =
        FT_New_Memory_Face(m_library, data, static_cast<FT_Long>(bytes), 0, &opened);
    if (error != 0) {
        if (error == kUnknownFileFormat)
            Say(__LINE__, "Error: FT_Err_Unknown_File_Format %s", name.c_str());
        else
            Say(__LINE__, "Error: freetype create face error %s", name.c_str());
        return false;
    }
    const FT_UInt dpi = static_cast<FT_UInt>(m_resolution);
    // FreeType takes sizes in 1/64 point: size 12 becomes 768, which at 96 dpi is 12 * 96 / 72 =
    // 16 pixels.
    if (size <= 0 || FT_Set_Char_Size(opened, size * 64, size * 64, dpi, dpi) != 0) {
        FT_Done_Face(opened);
        Say(__LINE__, "FreeType Error: FT_Set_Char_Size %s, %d", name.c_str(), size);
        return false;
    }
    TTFFace entry;
    entry.name = name;
    entry.size = size;
    entry.refs = 1;
    entry.face = opened;
    // A memory face reads from the caller's buffer without copying it, so the entry keeps the
    // resource for as long as the face is open.
    entry.resource = resource;
    m_faces.push_back(entry);
    face = opened;
    return true;
}

// Name, size and pointer must all match; a face that Reset has already closed finds no entry and
// is left alone.
void TTFLibrary::DeleteFace(const std::string& name, int size, FT_FaceRec_* face)
{
    cCriticalSectionLock lock(m_lock);
    for (auto it = m_faces.begin(); it != m_faces.end(); ++it) {
        if (it->name != name || it->size != size || it->face != face)
            continue;
        if (--it->refs <= 0) {
            if (m_initialised)
                FT_Done_Face(it->face);
            m_faces.erase(it);
        }
        break;
    }
    // Without faces FreeType is shut down, and the next GenerateFace starts it again through Init.
    if (m_faces.empty() && m_initialised) {
        FT_Done_FreeType(m_library);
        m_library = nullptr;
        m_initialised = false;
    }
}
