// The game's start-up on the shipped packs: from nothing to the first frame
// in which the main menu takes input, against the plain work it stands on:
// the same packs mounted under a bare scene (no services, no loading
// screen), the scenes the game holds at the menu instantiated (the menu's
// shown, the others hidden), and every other texture, font, model, sound
// and XML resource the game holds there loaded.  What the game holds is
// taken from its first run.  The game time the road spends in
// fixed waits (the loading screen's progress animation, the menu's appear
// phase; logos and the intro are skipped here) is reported apart as
// wait_game_s, since a frame step of 1/30 s runs those frames as fast as
// the machine draws them.  Both sides finish their drawing (glFinish) before
// their time ends, so the driver's queued work is paid by the side that
// queued it.  rss_mb is the resident memory at the main menu, taken after
// the finish.
//
//   StartUpToMainMenu   both roads in this process, one after the other
//   StartUpProcesses    each road in a process of its own (this program
//                       started again with --start-up-side=game or plain),
//                       from the launch to its finished menu frame: ours_ms
//                       and peer_ms the wall time, ours_cpu_ms and
//                       peer_cpu_ms the process CPU (every thread) by then
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app_settings.h"
#include "bench_compare.h"
#include "bench_view.h"
#include "proc_status.h"
#include "framework_utils.h"
#include "game.h"
#include "game_main.h"
#include "game_manager.h"
#include "font_resource.h"
#include "game_scene.h"
#include "gscene.h"
#include "gl_view.h"
#include "graphics.h"
#include "main_menu.h"
#include "platform.h"
#include "platform_linux.h"
#include "resource_manager.h"
#include "scene_resource.h"
#include "singleton.h"
#include "sound_device.h"
#include "sound_resource.h"
#include "texture_resource.h"
#include "xml_resource.h"
#include "text_manager.h"

// After the engine's headers: it defines names of its own that the system's
// file-control macros take.
#include <fcntl.h>

namespace {

double ResidentMegabytes()
{
    return ProcStatusMegabytes(getpid(), "VmRSS:");
}

struct sRoad {
    int frames = 0;
    double rss = 0.0;
    bool reached = false;
};

// The resources the game holds at its main menu, by class.
struct sHeld {
    std::vector<std::string> scenes, textures, fonts, models, sounds, xml;
    bool taken = false;
};

sHeld g_held;

void TakeHeld()
{
    cResourceManager* r = Singletone<cResourceManager>::instance();
    g_held.scenes = r->LoadedNames<cSceneResource>();
    g_held.textures = r->LoadedNames<cTextureResource>();
    g_held.fonts = r->LoadedNames<cFontResource>();
    g_held.models = r->LoadedNames<cGSceneResource>();
    g_held.sounds = r->LoadedNames<cSoundResource>();
    g_held.xml = r->LoadedNames<cXmlResource>();
    g_held.taken = true;
}

// The game's road: start-up, loading screen, main menu working.
sRoad GameToMainMenu()
{
    sRoad road;
    StartGameServices(sApplicationData());
    {
        cGame game;
        StartGameFlow(game, {});
        GameManager* flow = Singletone<GameManager>::instance();
        for (; road.frames < 3000; ++road.frames) {
            game.Update(1.f / 30.f);
            game.Render();
            MainMenu* menu = flow->GetMainMenuSlot().m_pForm;
            if (menu != nullptr && menu->GetState() == FORM_STATE_WORKING) {
                road.reached = true;
                break;
            }
        }
        glFinish();
        road.rss = ResidentMegabytes();
        if (road.reached && !g_held.taken)
            TakeHeld();
    }
    SingletoneManager::process().DeleteAll();
    return road;
}

template <class T>
void Hold(const std::vector<std::string>& names, std::vector<res_ptr<T>>& out)
{
    for (const std::string& name : names)
        out.emplace_back(name);
}

// The plain work: the packs mounted, the held scenes made under a bare
// scene and the other held resources loaded; one frame drawn.
void PlainMainMenu()
{
    Singletone<MessageManager>::instance();
    cGraphics* g = Singletone<cGraphics>::instance();
    sVideoMode mode;
    mode.width = 1024;
    mode.height = 768;
    g->Initialize(mode);
    cGameScene* scene = Singletone<cGameScene>::instance();
    Singletone<cTextManager>::instance();
    Singletone<cSnd>::instance();
    cResourceManager* resources = Singletone<cResourceManager>::instance();
    resources->SetResourceRoot(GetResourceFilePath());
    resources->LoadFile("data");
    resources->LoadFile(GetCurrentLocalizationFilename(""));
    resources->LoadFile("dataAudio");
    framework_utils::Initialize("mobile");
    {
        std::vector<res_ptr<cSceneResource>> scenes;
        std::vector<res_ptr<cTextureResource>> textures;
        std::vector<res_ptr<cFontResource>> fonts;
        std::vector<res_ptr<cGSceneResource>> models;
        std::vector<res_ptr<cSoundResource>> sounds;
        std::vector<res_ptr<cXmlResource>> xml;
        std::vector<std::string> sceneNames = g_held.scenes;
        if (std::find(sceneNames.begin(), sceneNames.end(), "mainmenu") == sceneNames.end())
            sceneNames.push_back("mainmenu");
        for (const std::string& name : sceneNames) {
            res_ptr<cSceneResource> s(name);
            if (!s || s->get() == nullptr)
                continue;
            if (cGameObject* o = scene->CreateObject(s->get(), scene->GetCamera()))
                o->SetVisible(name == "mainmenu");
            scenes.push_back(s);
        }
        Hold(g_held.textures, textures);
        Hold(g_held.fonts, fonts);
        Hold(g_held.models, models);
        Hold(g_held.sounds, sounds);
        Hold(g_held.xml, xml);
        scene->Update(0.f);
        g->BeginScene();
        scene->Render();
        g->EndScene();
        glFinish();
    }
    SingletoneManager::process().DeleteAll();
}

void StartUpToMainMenu(benchmark::State& state)
{
    cAppSettings::Shared().Set("skip_fixed_waits", "1");
    if (!OpenGameView()) {
        state.SkipWithError("no GL view");
        return;
    }
    // What the game holds at the menu, once before both sides are timed.
    sRoad last = GameToMainMenu();
    if (!last.reached) {
        state.SkipWithError("the main menu was not reached");
        DestroyGLView();
        return;
    }
    bench::Compare(
        state, [&] { last = GameToMainMenu(); }, [&] { PlainMainMenu(); });
    if (!last.reached)
        state.SkipWithError("the main menu was not reached");
    bench::Goal(state, "ratio", 1.3);
    state.counters["wait_game_s"] = last.frames / 30.0;
    state.counters["rss_mb"] = last.rss;
    state.counters["held_scenes"] = double(g_held.scenes.size());
    state.counters["held_textures"] = double(g_held.textures.size());
    DestroyGLView();
}
BENCHMARK(StartUpToMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// --- each road in a process of its own ---------------------------------------

std::string g_self;  // this program's name

// The held names as lines "kind name", for the plain side's process.
std::string HeldFile()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/bench_start_up.XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0)
            close(fd);
        return std::string(pattern);
    }();
    return path;
}

void WriteHeld()
{
    std::ofstream out(HeldFile());
    auto put = [&](const char* kind, const std::vector<std::string>& names) {
        for (const std::string& n : names)
            out << kind << ' ' << n << '\n';
    };
    put("scene", g_held.scenes);
    put("texture", g_held.textures);
    put("font", g_held.fonts);
    put("model", g_held.models);
    put("sound", g_held.sounds);
    put("xml", g_held.xml);
}

void ReadHeld(const std::string& path)
{
    std::ifstream in(path);
    std::string kind, name;
    while (in >> kind && std::getline(in >> std::ws, name)) {
        std::vector<std::string>* to = kind == "scene"     ? &g_held.scenes
                                       : kind == "texture" ? &g_held.textures
                                       : kind == "font"    ? &g_held.fonts
                                       : kind == "model"   ? &g_held.models
                                       : kind == "sound"   ? &g_held.sounds
                                       : kind == "xml"     ? &g_held.xml
                                                           : nullptr;
        if (to)
            to->push_back(name);
    }
    g_held.taken = true;
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// The side's process: its road, then a line with its CPU so far on file
// descriptor 3 (its parent's pipe); answers the exit status.
int RunSide(const std::string& side, const std::string& held)
{
    cAppSettings::Shared().Set("skip_fixed_waits", "1");
    if (!OpenGameView())
        return 2;
    bool reached = true;
    if (side == "game") {
        reached = GameToMainMenu().reached;
    } else {
        ReadHeld(held);
        PlainMainMenu();
    }
    if (!reached)
        return 3;
    char line[64];
    const int n = std::snprintf(line, sizeof line, "reached cpu=%.6f\n", ProcessCpuSeconds());
    if (write(3, line, size_t(n)) != n)
        _exit(4);
    // The teardown is no part of the road.
    _exit(0);
}

struct sLaunch {
    bool ok = false;
    double wall = 0.0, cpu = 0.0;
};

// Starts this program as one side; the time from the launch to its line.
sLaunch Launch(const char* side)
{
    sLaunch l;
    int fds[2];
    if (pipe(fds) != 0)
        return l;
    const auto start = bench::Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return l;
    if (pid == 0) {
        // The game's log goes nowhere; the line comes on descriptor 3.
        close(fds[0]);
        if (fds[1] != 3) {
            dup2(fds[1], 3);
            close(fds[1]);
        }
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        const std::string sideArg = std::string("--start-up-side=") + side;
        const std::string heldArg = "--held=" + HeldFile();
        execl("/proc/self/exe", g_self.c_str(), sideArg.c_str(), heldArg.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while (out.find('\n') == std::string::npos && (n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(n));
    l.wall = bench::Seconds(start, bench::Clock::now());
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const size_t at = out.find("reached cpu=");
    l.ok = at != std::string::npos && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (l.ok)
        l.cpu = std::atof(out.c_str() + at + 12);
    return l;
}

void StartUpProcesses(benchmark::State& state)
{
    if (!g_held.taken) {
        state.SkipWithError("what the game holds at its menu is not known (StartUpToMainMenu first)");
        return;
    }
    WriteHeld();
    double ours = 0.0, peer = 0.0, oursCpu = 0.0, peerCpu = 0.0;
    bool oursFirst = true;
    for (auto _ : state) {
        sLaunch a, b;
        if (oursFirst) {
            a = Launch("game");
            b = Launch("plain");
        } else {
            b = Launch("plain");
            a = Launch("game");
        }
        oursFirst = !oursFirst;
        if (!a.ok || !b.ok) {
            state.SkipWithError(!a.ok ? "the game's process did not reach its menu" : "the plain process failed");
            break;
        }
        ours += a.wall;
        peer += b.wall;
        oursCpu += a.cpu;
        peerCpu += b.cpu;
        state.SetIterationTime(a.wall + b.wall);
    }
    bench::Report(state, ours, peer);
    const double n = state.iterations() > 0 ? double(state.iterations()) : 1.0;
    state.counters["ours_cpu_ms"] = 1000.0 * oursCpu / n;
    state.counters["peer_cpu_ms"] = 1000.0 * peerCpu / n;
    state.counters["cpu_ratio"] = peerCpu > 0.0 ? oursCpu / peerCpu : 0.0;
    bench::Goal(state, "ratio", 1.3);
    std::remove(HeldFile().c_str());
}
BENCHMARK(StartUpProcesses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    g_self = argv[0];
    std::string side, held;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--start-up-side=", 16) == 0)
            side = argv[i] + 16;
        else if (std::strncmp(argv[i], "--held=", 7) == 0)
            held = argv[i] + 7;
    }
    if (!side.empty())
        return RunSide(side, held);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
