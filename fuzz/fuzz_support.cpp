/*
 * Runs a harness under libFuzzer and gives it the engine services it needs. LLVMFuzzerInitialize
 * comes first: it points the engine's user folder at a scratch folder and, when FUZZ_WRITE_SEEDS
 * is set, writes the seeds and dictionary and exits instead of fuzzing. Otherwise each input goes
 * through LLVMFuzzerTestOneInput to the harness, which can turn it into a stream or text and end
 * the process through FuzzCheck when a property fails. The scratch folder, GL device, camera and
 * physics scene are built on first use and shared by later inputs of the process.
 */
#include "fuzz_support.h"

#include <sanitizer/common_interface_defs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "camera.h"
#include "game_magic_emitter.h"
#include "game_object.h"
#include "game_scene.h"
#include "gl_view.h"
#include "graphics.h"
#include "graphics_types.h"
#include "iphone_application.h"
#include "phys_engine2d.h"
#include "scene_resource.h"
#include "singleton.h"
#include "xml.h"

// A seed counts only when its stream is still good after the write, and a name used twice
// overwrites the earlier file. LLVMFuzzerInitialize turns a count of zero into exit status 1.
void cFuzzSeeds::Add(const std::string& name, const std::string& bytes)
{
    std::ofstream out(m_folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out)
        ++m_count;
    else
        std::fprintf(stderr, "seed %s could not be written\n", name.c_str());
}

void cFuzzSeeds::Add(const std::string& name, const std::vector<uint8_t>& bytes)
{
    Add(name, std::string(bytes.begin(), bytes.end()));
}

void cFuzzSeeds::Add(const std::string& name, cMemoryStream& stream)
{
    Add(name, std::string(reinterpret_cast<const char*>(stream.data()), stream.size()));
}

bool FuzzSameXml(const cXmlNode* a, const cXmlNode* b)
{
    // Without recursion: documents may nest deeper than the stack allows.
    std::vector<std::pair<const cXmlNode*, const cXmlNode*>> pending{{a, b}};
    while (!pending.empty()) {
        const auto [p, q] = pending.back();
        pending.pop_back();
        if (p->name != q->name || p->value != q->value)
            return false;
        const cXmlNode* u = p->first_attrib();
        const cXmlNode* v = q->first_attrib();
        for (; u && v; u = u->next(), v = v->next())
            if (u->name != v->name || u->value != v->value)
                return false;
        // A pointer left over means one node has more attributes than the other, as the loop stops
        // at the shorter list.
        if (u || v)
            return false;
        for (u = p->first_child(), v = q->first_child(); u && v; u = u->next(), v = v->next())
            pending.emplace_back(u, v);
        if (u || v)
            return false;
    }
    return true;
}

void FuzzInstantiateScene(cSceneResource& scene)
{
    const sObjectTemplate* root = scene.get();
    if (root == nullptr)
        return;
    // The results are dropped: these calls only exercise the lookup, first with the scene's name
    // in the path and no root, then with a bare name and the root.
    scene.get_by_name(scene.GetName() + "/panel/icon", nullptr);
    scene.get_by_name("panel", root);
    cGameScene* world = Singletone<cGameScene>::instance();
    // The types the game registers at start-up besides the scene's own; the
    // physics actors build their bodies in a scene of their own.
    static cPhysScene* physics = [] {
        // Runs for the first scene only, and before CreateObject, which may meet these types in
        // the template.
        RegisterMagicParticles();
        cPhysEngine2D::RegisterClasses();
        cPhysScene* scene = new cPhysScene();
        Singletone<cPhysEngine2D>::instance()->SetCurrentScene(scene);
        return scene;
    }();
    (void)physics;
    cGameObject* made = world->CreateObject(root, world->GetRoot());
    for (float dt : {0.f, 0.25f, 3.f})
        world->Update(dt);
    cGameObject::Delete(made);
    world->Update(0.f);
}

void cFuzzSeeds::WriteDictionary() const
{
    if (m_words.empty())
        return;
    std::ofstream out(m_folder + ".dict", std::ios::trunc);
    static const char digits[] = "0123456789abcdef";
    for (const std::string& word : m_words) {
        out << '"';
        // Each byte becomes a hex escape, so quotes and backslashes need no special case: 0x2f
        // gives digits[2] and digits[15], written as 2f. The unsigned type keeps both indices
        // within 0 to 15 for bytes from 0x80 up.
        for (unsigned char c : word)
            out << "\\x" << digits[c >> 4] << digits[c & 15];
        out << "\"\n";
    }
}

cMemoryStream FuzzStream(const uint8_t* data, size_t size)
{
    cMemoryStream stream;
    if (size != 0)
        stream.write(data, static_cast<unsigned long>(size));
    // Writing moves the position behind the last byte, while readers must start at the first.
    stream.seek(0, SEEK_OFFSET_BEGIN);
    return stream;
}

cMemoryStream FuzzStream(const std::string& bytes)
{
    return FuzzStream(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string FuzzText(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

void FuzzCheck(bool holds, const char* what)
{
    if (holds)
        return;
    // Through the sanitizer's report channel: the fuzzer keeps it open while
    // the engine's own log (standard error) is dropped.
    const std::string summary = std::string("fuzz check failed: ") + what;
    __sanitizer_print_stack_trace();
    __sanitizer_report_error_summary(summary.c_str());
    std::abort();
}

namespace {

// Set once by FuzzScratch and never freed, so the exit handler can still read the path.
std::string* g_scratch = nullptr;

void RemoveScratch()
{
    if (g_scratch != nullptr) {
        // The error code overload keeps a failed removal from throwing out of an exit handler,
        // which would end in std::terminate.
        std::error_code ignored;
        std::filesystem::remove_all(*g_scratch, ignored);
    }
}

}  // namespace

const std::string& FuzzScratch()
{
    static const std::string* const folder = [] {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
        char pattern[] = "/tmp/engine_fuzz_XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        g_scratch = new std::string(pattern);
        std::atexit(RemoveScratch);
        return g_scratch;
    }();
    return *folder;
}

std::string FuzzSourcePath(const std::string& relative) { return std::string(ENGINE_SOURCE_DIR) + "/" + relative; }

std::string FuzzReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string FuzzSourceFile(const std::string& relative) { return FuzzReadFile(FuzzSourcePath(relative)); }

std::vector<std::pair<std::string, std::string>> FuzzSourceFiles(const std::string& folder,
                                                                 const std::string& extension)
{
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ignored;
    // With the error code, a folder that cannot be opened yields the end iterator and so an empty
    // list.
    for (const auto& entry : std::filesystem::directory_iterator(FuzzSourcePath(folder), ignored))
        if (entry.path().extension() == extension)
            files.emplace_back(entry.path().filename().string(), FuzzReadFile(entry.path().string()));
    // Directory order is unspecified; sorting by name gives the same order on each run.
    std::sort(files.begin(), files.end());
    return files;
}

bool FuzzDevice()
{
    // A failure is remembered too: the view is tried once per process.
    static const bool open = [] {
        // The last argument 0 keeps a video driver already set in the environment. This must come
        // before CreateGLView, which makes the view.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        sGLViewOptions options;
        options.width = 64;
        options.height = 64;
        options.hidden = true;
        options.title = "fuzz";
        if (!CreateGLView(options))
            return false;
        sVideoMode mode;
        mode.width = 64;
        mode.height = 64;
        mode.frameInterval = 0;
        mode.window = true;
        Singletone<ciPhoneApplication>::instance()->SetOrientation(ORIENTATION_PORTRAIT);
        Singletone<cGraphics>::instance()->Initialize(mode);
        return true;
    }();
    return open;
}

bool FuzzBeginScene()
{
    if (!FuzzDevice())
        return false;
    static cCamera* const camera = [] {
        cCamera* made = new cCamera();
        made->SetOrthoOffs(0.f, 0.f, 64.f, 64.f, 1.f, 1000.f);
        return made;
    }();
    // Beginning a frame clears the current camera.
    Singletone<cGraphics>::instance()->BeginScene();
    camera->ApplyCamera();
    return true;
}

void FuzzEndScene() { Singletone<cGraphics>::instance()->EndScene(); }

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Settings and saves of the engine stay in a folder of this process.
    setenv("ENGINE_USER_DIR", FuzzScratch().c_str(), 1);
    if (const char* folder = std::getenv("FUZZ_WRITE_SEEDS")) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        cFuzzSeeds seeds(folder);
        FuzzWriteSeeds(seeds);
        seeds.WriteDictionary();
        std::fprintf(stderr, "%d seeds written to %s\n", seeds.Count(), folder);
        std::exit(seeds.Count() > 0 ? 0 : 1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzOneInput(data, size);
    return 0;
}
