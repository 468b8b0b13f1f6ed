// The kit's C interface: tables of open files and emitters by handle, the
// locked particle type and the particle lists being handed out.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kit_emitter.h"
#include "kit_file.h"
#include "log.h"
#include "magic_kit.h"

namespace {

// Every call resolves an int handle through these tables, then asks the kit::Emitter or
// kit::OpenFile found there to do the work. Draw calls run in a fixed order:
// Magic_CreateFirstRenderedParticlesList collects one emitter's quads into runs and quads, the
// next-list call steps run, and Magic_GetNextParticleVertexes steps quad inside that run. There is
// one lock and one collection for the whole kit, so locking a type or collecting for another
// emitter replaces the previous one.
struct KitState {
    std::vector<std::unique_ptr<kit::OpenFile>> files;      // handle - 1
    std::vector<std::unique_ptr<kit::Emitter>> emitters;   // handle - 1
    // Counts the files opened and stamps each one, so that a search can tell its own file from a
    // later one that got the same handle.
    unsigned serial = 0;
    // The particle type Magic_LockParticlesType made current.
    int lockedEmitter = 0;
    // Index into the locked emitter's types. It is set and reset together with lockedEmitter, with
    // -1 standing for no lock.
    int lockedType = -1;
    // The particle lists of the last Magic_CreateFirstRenderedParticlesList.
    std::vector<kit::RenderedRun> runs;
    // The quads of all runs in one array; a run picks out its share by first and count.
    std::vector<MAGIC_PARTICLE_VERTEXES> quads;
    // Index of the current run; equal to runs.size() once the lists are used up.
    size_t run = 0;
    // Index into quads of the next particle to hand out, counted from the start of the array and
    // not from the start of the run.
    size_t quad = 0;
};

// Never destroyed: emitters may be given back from destructors that run at
// process exit.
KitState& State()
{
    static KitState* const state = new KitState();
    return *state;
}

// Fills the lowest empty slot before growing the table, so handles are reused: with 1, 2 and 3 in
// use and 2 released, the next item gets 2. Items never change slot, which keeps the other handles
// valid.
template <class T>
int Insert(std::vector<std::unique_ptr<T>>& table, std::unique_ptr<T> item)
{
    for (size_t i = 0; i < table.size(); ++i) {
        if (!table[i]) {
            table[i] = std::move(item);
            return static_cast<int>(i + 1);
        }
    }
    table.push_back(std::move(item));
    return static_cast<int>(table.size());
}

// Answers null for a handle out of range and for a slot that has been emptied, so callers need
// only one test.
template <class T>
T* Find(std::vector<std::unique_ptr<T>>& table, int handle)
{
    // Zero has to be stopped here, because 0 - 1 in size_t would wrap to a huge index.
    if (handle <= 0 || size_t(handle) > table.size())
        return nullptr;
    return table[size_t(handle) - 1].get();
}

kit::Emitter* FindEmitter(int handle) { return Find(State().emitters, handle); }

// Looks the emitter up again on each call instead of keeping a pointer, so an unloaded emitter
// gives null and not a dangling type.
const kit::TypeModel* LockedType()
{
    KitState& s = State();
    kit::Emitter* e = FindEmitter(s.lockedEmitter);
    return e ? e->Type(s.lockedType) : nullptr;
}

int Answer(bool ok) { return ok ? MAGIC_SUCCESS : MAGIC_ERROR; }

// Describes the current run to the caller and sets the quad cursor to its start, which skips
// whatever was left unfetched. With runs starting at 0 and 3, moving on after a single fetch takes
// quad from 1 to 3.
void SetList(MAGIC_RENDERED_LIST* list)
{
    KitState& s = State();
    if (!list)
        return;
    if (s.run < s.runs.size()) {
        const kit::RenderedRun& r = s.runs[s.run];
        *list = {r.count, r.texture, r.intense};
        s.quad = r.first;
    } else {
        *list = {0, -1, false};
    }
}

// The first entry of the search's folder from `next` on that the mode asks for.
const char* FindFrom(MAGIC_FIND_DATA* data)
{
    kit::OpenFile* file = Find(State().files, data->file);
    // The handle alone is not enough: after a close and an open, handle 1 may name another file,
    // whose serial differs from the one the search recorded.
    if (!file || file->serial != data->serial)
        return nullptr;
    const std::vector<kit::TreeEntry>& entries = file->root.children;
    while (data->next >= 0 && size_t(data->next) < entries.size()) {
        // Steps past the entry before testing it, so the next call resumes behind a match. With a
        // folder and two emitters and mode MAGIC_EMITTER, the folder is skipped (2 & 1 is 0),
        // entry 1 is answered and next is left at 2.
        const kit::TreeEntry& e = entries[size_t(data->next++)];
        const int type = e.isFolder ? MAGIC_FOLDER : MAGIC_EMITTER;
        if (data->mode & type) {
            data->type = type;
            // Points into the open file's tree, so the name is good only while that file stays
            // open.
            data->name = e.name.c_str();
            return data->name;
        }
    }
    data->name = nullptr;
    return nullptr;
}

}  // namespace

extern "C" {

int Magic_OpenFileInMemory(const char* data, size_t length)
{
    KitState& s = State();
    if (!data) {
        LOG_ERROR("particle kit: no file data to open");
        return MAGIC_ERROR;
    }
    auto file = std::make_unique<kit::OpenFile>();
    std::string error;
    const int code = kit::ReadKitFile(reinterpret_cast<const uint8_t*>(data), length, *file, error);
    // The reader's code is passed on unchanged, which lets the caller tell MAGIC_UNKNOWN from
    // MAGIC_ERROR.
    if (code != MAGIC_SUCCESS) {
        LOG_ERROR("particle kit: file refused: %s", error.c_str());
        return code;
    }
    // The comparison works on files already read, so it comes after ReadKitFile; a refused file is
    // freed on return.
    for (const auto& open : s.files) {
        if (open && kit::SameKitFile(*open, *file)) {
            LOG_ERROR("particle kit: file refused: the same file is already open");
            return MAGIC_ERROR;
        }
    }
    // Serials start at 1, so the 0 that Magic_FindFirst records for an unknown handle matches no
    // file until the counter wraps.
    file->serial = ++s.serial;
    return Insert(s.files, std::move(file));
}

// Empties the slot but leaves it in the table, since erasing it would shift the handles of the
// files behind it.
int Magic_CloseFile(int hmFile)
{
    KitState& s = State();
    if (!Find(s.files, hmFile))
        return MAGIC_ERROR;
    s.files[size_t(hmFile) - 1].reset();
    return MAGIC_SUCCESS;
}

// Handles start from 1 again afterwards, but serial is deliberately not reset: a search begun
// before this call must not match a new file under the old handle.
void Magic_DestroyAll()
{
    KitState& s = State();
    s.files.clear();
    s.emitters.clear();
    s.lockedEmitter = 0;
    s.lockedType = -1;
    s.runs.clear();
    s.quads.clear();
    s.run = s.quad = 0;
}

// Fills in the whole record even when the file is unknown, so a following Magic_FindNext on it
// answers null as well.
const char* Magic_FindFirst(int hmFile, MAGIC_FIND_DATA* data, int mode)
{
    if (!data)
        return nullptr;
    kit::OpenFile* file = Find(State().files, hmFile);
    *data = MAGIC_FIND_DATA{0, nullptr, hmFile, file ? file->serial : 0u, mode, 0};
    return file ? FindFrom(data) : nullptr;
}

const char* Magic_FindNext(int hmFile, MAGIC_FIND_DATA* data)
{
    if (!data || data->file != hmFile)
        return nullptr;
    return FindFrom(data);
}

int Magic_LoadEmitter(int hmFile, const char* name)
{
    KitState& s = State();
    kit::OpenFile* file = Find(s.files, hmFile);
    if (!file || !name)
        return 0;
    std::string error;
    std::unique_ptr<kit::Emitter> emitter = kit::LoadKitEntry(*file, name, error);
    if (!emitter) {
        // A failure without an error text is answered with 0 but not logged.
        if (!error.empty())
            LOG_ERROR("particle kit: cannot load \"%s\": %s", name, error.c_str());
        return 0;
    }
    return Insert(s.emitters, std::move(emitter));
}

int Magic_UnloadEmitter(int hmEmitter)
{
    KitState& s = State();
    if (!FindEmitter(hmEmitter))
        return MAGIC_ERROR;
    s.emitters[size_t(hmEmitter) - 1].reset();
    // The handle may be given to the next emitter loaded, which would otherwise inherit this lock.
    // Lists already collected stay fetchable, as their quads are held in the kit's state.
    if (s.lockedEmitter == hmEmitter) {
        s.lockedEmitter = 0;
        s.lockedType = -1;
    }
    return MAGIC_SUCCESS;
}

// Answers 0 for an unknown handle, so the 0 of a failed Magic_LoadEmitter can be passed straight
// in. The source stays where it is if Insert grows the table, because the table holds only
// pointers.
int Magic_DuplicateEmitter(int hmEmitter)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    if (!e)
        return 0;
    return Insert(State().emitters, std::make_unique<kit::Emitter>(*e));
}

const char* Magic_GetEmitterName(int hmEmitter)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    return e ? e->Name().c_str() : nullptr;
}

int Magic_SetEmitterPositionMode(int hmEmitter, int mode)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    if (!e || (mode != MAGIC_CHANGE_EMITTER_ONLY && mode != MAGIC_CHANGE_EMITTER_AND_PARTICLES))
        return MAGIC_ERROR;
    e->positionMode = mode;
    return MAGIC_SUCCESS;
}

int Magic_GetEmitterPositionMode(int hmEmitter)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    // MAGIC_ERROR is -2 and so cannot be mistaken for mode 0 or 1.
    return e ? e->positionMode : MAGIC_ERROR;
}

int Magic_SetEmitterDirectionMode(int hmEmitter, int mode)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    if (!e || (mode != MAGIC_CHANGE_EMITTER_ONLY && mode != MAGIC_CHANGE_EMITTER_AND_PARTICLES))
        return MAGIC_ERROR;
    e->directionMode = mode;
    return MAGIC_SUCCESS;
}

int Magic_GetEmitterDirectionMode(int hmEmitter)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    return e ? e->directionMode : MAGIC_ERROR;
}

int Magic_SetEmitterPosition(int hmEmitter, const MAGIC_POSITION* position)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    // NaN and infinity are refused before they reach the emitter, which keeps its previous
    // position.
    if (!e || !position || !std::isfinite(position->x) || !std::isfinite(position->y))
        return MAGIC_ERROR;
    e->MoveTo(position->x, position->y);
    return MAGIC_SUCCESS;
}

int Magic_GetEmitterPosition(int hmEmitter, MAGIC_POSITION* position)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    if (!e || !position)
        return MAGIC_ERROR;
    *position = e->Where();
    return MAGIC_SUCCESS;
}

int Magic_SetEmitterDirection(int hmEmitter, const float* degrees)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    if (!e || !degrees || !std::isfinite(*degrees))
        return MAGIC_ERROR;
    // The remainder keeps the sign of the angle: 450 becomes 90 and -450 becomes -90.
    e->TurnTo(std::fmod(*degrees, 360.0f));
    return MAGIC_SUCCESS;
}

int Magic_GetEmitterDirection(int hmEmitter, float* degrees)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    if (!e || !degrees)
        return MAGIC_ERROR;
    *degrees = e->Direction();
    return MAGIC_SUCCESS;
}

int Magic_Restart(int hmEmitter)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    if (e)
        e->Restart();
    // The pointer converts to bool, so the answer says only whether the handle was found.
    return Answer(e);
}

int Magic_Stop(int hmEmitter)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    if (e)
        e->Stop();
    return Answer(e);
}

bool Magic_Update(int hmEmitter, double milliseconds)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    // An unknown handle also gives false, which ends a caller's update loop.
    return e && e->Update(milliseconds);
}

bool Magic_InInterval(int hmEmitter)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    return e && e->Running();
}

double Magic_GetDuration(int hmEmitter)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    return e ? e->Duration() : 0.0;
}

double Magic_GetPosition(int hmEmitter)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    return e ? e->Position() : 0.0;
}

int Magic_SetPosition(int hmEmitter, double milliseconds)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    if (e)
        e->SetPosition(milliseconds);
    return Answer(e);
}

int Magic_SetInterrupt(int hmEmitter, bool interrupt)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    if (e)
        e->SetInterrupt(interrupt);
    return Answer(e);
}

bool Magic_IsInterrupt(int hmEmitter)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    return e && e->Interrupted();
}

int Magic_SetLoopMode(int hmEmitter, int mode)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    if (!e || (mode != MAGIC_NOLOOP && mode != MAGIC_LOOP))
        return MAGIC_ERROR;
    e->SetLoop(mode == MAGIC_LOOP);
    return MAGIC_SUCCESS;
}

int Magic_GetLoopMode(int hmEmitter)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    if (!e)
        return MAGIC_ERROR;
    return e->Loop() ? MAGIC_LOOP : MAGIC_NOLOOP;
}

int Magic_SetRandomMode(int hmEmitter, bool random)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    if (e)
        e->SetRandom(random);
    return Answer(e);
}

bool Magic_GetRandomMode(int hmEmitter)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    return e && e->Random();
}

int Magic_GetParticlesCount(int hmEmitter)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    return e ? e->ParticleCount() : 0;
}

int Magic_RecalcBBox(int hmEmitter)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    if (e)
        e->RecalcBox();
    return Answer(e);
}

int Magic_GetBBox(int hmEmitter, MAGIC_BBOX* box)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    if (!e || !box)
        return MAGIC_ERROR;
    *box = e->Box();
    return MAGIC_SUCCESS;
}

int Magic_GetParticlesTypeCount(int hmEmitter)
{
    kit::Emitter* e = FindEmitter(hmEmitter);
    return e ? e->TypeCount() : 0;
}

int Magic_LockParticlesType(int hmEmitter, int index)
{
    KitState& s = State();
    kit::Emitter* e = FindEmitter(hmEmitter);
    // Type also serves as the range check for index. A refused call leaves an earlier lock in
    // place, while a successful one replaces it without an unlock.
    if (!e || !e->Type(index))
        return MAGIC_ERROR;
    s.lockedEmitter = hmEmitter;
    s.lockedType = index;
    return MAGIC_SUCCESS;
}

int Magic_UnlockParticlesType()
{
    KitState& s = State();
    // Read before the reset, so that unlocking with nothing locked, or after the locked emitter
    // was unloaded, answers MAGIC_ERROR.
    const bool locked = s.lockedEmitter != 0;
    s.lockedEmitter = 0;
    s.lockedType = -1;
    return Answer(locked);
}

int Magic_GetTextureCount()
{
    const kit::TypeModel* type = LockedType();
    return type ? static_cast<int>(type->textures.size()) : 0;
}

int Magic_GetTexture(int index, MAGIC_TEXTURE* texture)
{
    const kit::TypeModel* type = LockedType();
    if (!type || !texture || index < 0 || size_t(index) >= type->textures.size())
        return MAGIC_ERROR;
    const kit::TextureModel& t = type->textures[size_t(index)];
    *texture = MAGIC_TEXTURE{};
    texture->length = t.data ? static_cast<unsigned int>(t.data->size()) : 0u;
    // The bytes and texts are handed out as pointers into the type's texture, not as copies.
    texture->data = t.data ? reinterpret_cast<const char*>(t.data->data()) : nullptr;
    texture->crc = t.crc;
    texture->file = t.file.empty() ? nullptr : t.file.c_str();
    texture->path = t.path.c_str();
    texture->left = t.uv[0];
    texture->top = t.uv[1];
    texture->right = t.uv[2];
    texture->bottom = t.uv[3];
    texture->frame_width = t.frameWidth;
    texture->frame_height = t.frameHeight;
    texture->texture_width = t.textureWidth;
    texture->texture_height = t.textureHeight;
    texture->pivot_x = texture->pivot_y = 0.5f;
    texture->scale = 1.0f;
    return MAGIC_SUCCESS;
}

int Magic_CreateFirstRenderedParticlesList(int hmEmitter, MAGIC_RENDERED_LIST* list)
{
    KitState& s = State();
    // The old collection is dropped before the handle is checked, so an unknown emitter yields an
    // empty list together with MAGIC_ERROR. An emitter without particles still answers
    // MAGIC_SUCCESS, so loops must test particles_count.
    s.runs.clear();
    s.quads.clear();
    s.run = s.quad = 0;
    kit::Emitter* e = FindEmitter(hmEmitter);
    if (e)
        e->Collect(s.runs, s.quads);
    SetList(list);
    return Answer(e);
}

int Magic_CreateNextRenderedParticlesList(MAGIC_RENDERED_LIST* list)
{
    KitState& s = State();
    // Stops at runs.size(), so further calls keep answering the empty list and MAGIC_ERROR.
    if (s.run < s.runs.size())
        ++s.run;
    SetList(list);
    return Answer(s.run < s.runs.size());
}

int Magic_GetNextParticleVertexes(MAGIC_PARTICLE_VERTEXES* vertexes)
{
    KitState& s = State();
    if (!vertexes || s.run >= s.runs.size())
        return MAGIC_ERROR;
    const kit::RenderedRun& r = s.runs[s.run];
    // Ends the run even when quads of a later one follow, since those may need another texture or
    // blending. With first 3 and count 2, quads 3 and 4 are handed out and the cursor at 5 is
    // refused.
    if (s.quad >= r.first + size_t(r.count))
        return MAGIC_ERROR;
    *vertexes = s.quads[s.quad++];
    return MAGIC_SUCCESS;
}

}  // extern "C"
