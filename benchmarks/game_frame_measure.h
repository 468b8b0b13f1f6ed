#pragma once
// The measurement behind the game-frame benchmarks (bench_game_frame,
// bench_board): the game (the shipped program and packs, headless, a fixed
// step of 1/30 s) brought into a scene by its arguments and an input
// script, against the plain SDL2 + OpenGL ES 2 program drawing the same
// frames as recorded from the game (game_frame_recorder,
// bench_game_frame_plain.cpp) and playing the scene's music as the game
// does (sScene::music).  Both finish every frame (glFinish).
//
//     const game_frame::sScene kScenes[] = {
//         {"main_menu", {}, "@0 wait main_menu_back/start 3600\n+60"},
//     };
//     const bool g_registered = game_frame::Register("GameFrame/", kScenes);
//
// Counters of each scene's benchmark:
//
//     ours_ms / peer_ms / ratio      process CPU per frame (every thread,
//                                    the GL driver's included) over the
//                                    measured frames
//     ours_rss_mb / peer_rss_mb / rss_ratio    peak resident memory
//     ours_resident_mb / peer_resident_mb / resident_ratio   resident
//                                    memory at the end of the measured
//                                    frames (VmRSS)
//                                    (the plain side's both without the
//                                    recording it holds, peer_script_mb)
//     ours_driver_ms / peer_driver_ms           of the CPU per frame, what the
//                                    GL driver's own threads (llvmpipe's
//                                    rasterisers) took
//     ours_engine_ms / peer_engine_ms / engine_ratio   the CPU per frame of
//                                    the program's own threads: the process
//                                    CPU less the rasterisers' (threads
//                                    that ended count too); on llvmpipe the
//                                    rasterisers take most of both sides'
//                                    time and the process CPU hides this
//     draws                          draw calls per frame
//     *_goal                         the goal of the counter it names
//
// Every iteration runs both programs one after the other, the order swapped
// each time.  The frames are recorded once per run of the benchmark: the
// game is started with the frame recorder preloaded and told by a signal
// to write the scene's frames (sScene::recordFrames) once it stands in it.  The including program
// defines GAME_BINARY, GAME_BUNDLE, PLAIN_BINARY and RECORDER.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game_frame_script.h"
#include "proc_status.h"

namespace game_frame {

// A measured scene: the game's arguments and the input-script lines that
// bring it there (the last line's frame is the first measured).
struct sScene {
    const char* name;
    std::vector<std::string> gameArgs;  // the game's developer arguments
    const char* reach;                  // input-script lines up to the scene
    // Frames recorded for the plain side, from the scene's first measured
    // frame on: 2 for a scene at rest (every frame draws the same), kFrames
    // for one that moves (the plain side then draws every frame the game
    // measured, each once).
    int recordFrames = 2;
    // The music the game plays in the scene (a file of the game's sounds,
    // without ".ogg"), which the plain side plays too; null for none.
    const char* music = nullptr;
};

constexpr int kFrames = 300;      // measured frames
constexpr int kPlainWarm = 60;    // frames the plain program draws first
constexpr double kTimeoutSeconds = 600;

// --- child processes ------------------------------------------------------------

// utime + stime of a /proc stat line, in seconds.
inline double CpuSecondsOfStat(const char* path)
{
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr)
        return -1.0;
    char buffer[2048];
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = '\0';
    // Fields after the command's closing bracket; utime and stime are the
    // 14th and 15th of the line.
    const char* p = std::strrchr(buffer, ')');
    if (p == nullptr)
        return -1.0;
    unsigned long long utime = 0, stime = 0;
    int field = 2;
    for (const char* q = p + 1; *q != '\0'; ++q) {
        if (*q != ' ')
            continue;
        ++field;
        if (field == 14)
            utime = std::strtoull(q + 1, nullptr, 10);
        else if (field == 15) {
            stime = std::strtoull(q + 1, nullptr, 10);
            break;
        }
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The process's CPU seconds (every thread, also those that ended).
inline double CpuSecondsOf(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    return CpuSecondsOfStat(path);
}

// The CPU seconds of the process's threads whose name starts with `prefix`.
inline double ThreadCpuSecondsOf(pid_t pid, const char* prefix)
{
    char dir[64];
    std::snprintf(dir, sizeof dir, "/proc/%d/task", int(pid));
    DIR* d = opendir(dir);
    if (d == nullptr)
        return 0.0;
    double sum = 0.0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string base = std::string(dir) + "/" + e->d_name;
        char name[64] = {};
        if (std::FILE* f = std::fopen((base + "/comm").c_str(), "r")) {
            if (std::fgets(name, sizeof name, f) == nullptr)
                name[0] = '\0';
            std::fclose(f);
        }
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0)
            sum += std::max(0.0, CpuSecondsOfStat((base + "/stat").c_str()));
    }
    closedir(d);
    return sum;
}

// The peak (VmHWM) and the present (VmRSS) resident memory.
inline void ResidentMegabytes(pid_t pid, double& peak, double& now)
{
    // A process that has ended keeps the figures read last.
    const double hwm = ProcStatusMegabytes(pid, "VmHWM:");
    const double rss = ProcStatusMegabytes(pid, "VmRSS:");
    if (hwm > 0.0)
        peak = hwm;
    if (rss > 0.0)
        now = rss;
}

struct sMeasure {
    bool ok = false;
    double cpuPerFrame = 0.0;  // seconds
    double driverPerFrame = 0.0;
    double peakMb = 0.0;
    double residentMb = 0.0;
    double scriptMb = 0.0;     // the plain side's recording in memory, taken off both
    std::string log;           // the child's last lines, for an error
};

// Runs a program; `onLine` sees each line of its standard error (and
// output) as it comes.  Answers whether it ended with status 0.
inline bool Run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
         const std::function<void(pid_t, const std::string&)>& onLine, std::string& tail)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        std::fprintf(stderr, "cannot start %s\n", args[0]);
        _exit(127);
    }
    close(pipeFds[1]);
    const auto start = std::chrono::steady_clock::now();
    std::string pending;
    bool timedOut = false;
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = poll(&p, 1, 1000);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed > kTimeoutSeconds) {
            timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        pending.append(buffer, size_t(n));
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            onLine(pid, line);
            tail += line + "\n";
            if (tail.size() > 4000)
                tail.erase(0, tail.size() - 4000);
        }
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (timedOut)
        tail += "(timed out)\n";
    return !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The process CPU between the "frame_start" and "frame_stop" lines, and the
// peak resident memory at "frame_stop".
inline sMeasure MeasureBetweenMarks(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    sMeasure m;
    double first = -1.0, last = -1.0, driverFirst = 0.0, driverLast = 0.0;
    const bool ended = Run(
        argv, env,
        [&](pid_t pid, const std::string& line) {
            if (line.find("frame_start") != std::string::npos) {
                first = CpuSecondsOf(pid);
                driverFirst = ThreadCpuSecondsOf(pid, "llvmpipe");
            } else if (line.find("frame_stop") != std::string::npos) {
                last = CpuSecondsOf(pid);
                driverLast = ThreadCpuSecondsOf(pid, "llvmpipe");
                ResidentMegabytes(pid, m.peakMb, m.residentMb);
            } else if (const size_t at = line.find("script_mb "); at != std::string::npos) {
                m.scriptMb = std::atof(line.c_str() + at + 10);
            }
        },
        m.log);
    m.ok = ended && first >= 0.0 && last >= first;
    m.peakMb = std::max(0.0, m.peakMb - m.scriptMb);
    m.residentMb = std::max(0.0, m.residentMb - m.scriptMb);
    m.cpuPerFrame = m.ok ? (last - first) / kFrames : 0.0;
    m.driverPerFrame = m.ok ? (driverLast - driverFirst) / kFrames : 0.0;
    return m;
}

// --- the two sides --------------------------------------------------------------

// The runs' scratch folder (scripts, recordings, documents folders); it
// goes with the program.
inline std::string WorkDir()
{
    struct sWorkDir {
        std::string path;
        sWorkDir()
        {
            char pattern[] = "/tmp/bench_game_frame.XXXXXX";
            if (mkdtemp(pattern) != nullptr)
                path = pattern;
        }
        ~sWorkDir()
        {
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove_all(path, ignored);
        }
    };
    static const sWorkDir dir;
    return dir.path.empty() ? std::string("/tmp") : dir.path;
}

inline bool WriteFile(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr)
        return false;
    std::fputs(text.c_str(), f);
    return std::fclose(f) == 0;
}

// The game's command line and environment for one run with `script`; a
// fresh documents folder each time (every run is a first start).
inline void GameCommand(const sScene& scene, const std::string& script, std::vector<std::string>& argv,
                 std::vector<std::string>& env)
{
    static int runs = 0;
    const std::string user = WorkDir() + "/user" + std::to_string(++runs);
    mkdir(user.c_str(), 0700);
    const std::string settings = user + "/app_settings.xml";
    // Every frame finished before it is presented, as the plain side does.
    WriteFile(settings,
              "<app_settings>\n\t<setting name=\"view.finish_frames\" value=\"1\"/>\n</app_settings>\n");
    argv = {GAME_BINARY, "--headless", "--step", "0.0333333", "--frames", "100000", "--input", script,
            "--user-dir", user, "--resources", GAME_BUNDLE};
    argv.insert(argv.end(), scene.gameArgs.begin(), scene.gameArgs.end());
    env = {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null", "ENGINE_APP_SETTINGS=" + settings};
}

// The scene's frames, recorded once per run of the benchmark.
inline const std::string* Recording(const sScene& scene, std::string& error)
{
    static std::map<std::string, std::string> recorded;
    auto it = recorded.find(scene.name);
    if (it != recorded.end())
        return &it->second;
    const std::string file = WorkDir() + "/" + scene.name + ".gfs";
    const std::string script = WorkDir() + "/" + scene.name + "_record.txt";
    WriteFile(script, std::string(scene.reach) + " mark frame_record\n+" + std::to_string(scene.recordFrames + 30) +
                          " quit\n");
    std::vector<std::string> argv, env;
    GameCommand(scene, script, argv, env);
    env.push_back(std::string("LD_PRELOAD=") + RECORDER);
    env.push_back("GAME_FRAME_RECORD=" + file);
    env.push_back("GAME_FRAME_RECORD_FRAMES=" + std::to_string(scene.recordFrames));
    std::string tail;
    bool wrote = false;
    const bool ended = Run(
        argv, env,
        [&](pid_t pid, const std::string& line) {
            if (line.find("frame_record") != std::string::npos)
                kill(pid, SIGUSR1);
            if (line.find("frame recorder: wrote") != std::string::npos)
                wrote = true;
        },
        tail);
    if (!ended || !wrote) {
        error = "the game's frames were not recorded:\n" + tail;
        return nullptr;
    }
    return &(recorded[scene.name] = file);
}

inline sMeasure GameSide(const sScene& scene)
{
    const std::string script = WorkDir() + "/" + scene.name + "_measure.txt";
    WriteFile(script, std::string(scene.reach) + " mark frame_start\n+" + std::to_string(kFrames) +
                          " mark frame_stop\n+30 quit\n");
    std::vector<std::string> argv, env;
    GameCommand(scene, script, argv, env);
    return MeasureBetweenMarks(argv, env);
}

inline sMeasure PlainSide(const sScene& scene, const std::string& recording)
{
    std::vector<std::string> argv = {PLAIN_BINARY, recording, std::to_string(kPlainWarm), std::to_string(kFrames)};
    if (scene.music != nullptr)
        argv.push_back(std::string(GAME_SOUNDS) + "/" + scene.music + ".ogg");
    return MeasureBetweenMarks(argv, {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null"});
}

inline int DrawsPerFrame(const std::string& recording)
{
    gfs::sScript s;
    std::string error;
    if (!gfs::Read(s, recording, error) || s.frames.empty())
        return 0;
    int draws = 0;
    for (const gfs::sEvent& e : s.frames[0].events)
        draws += e.kind == gfs::EVENT_DRAW;
    return draws;
}

// The resident memory of both sides after the scene's frames and its goal:
// what a loading freed is handed back, so the game holds within 1.3 times
// the plain program's.
inline void ReportResident(benchmark::State& state, double ours, double peer)
{
    state.counters["ours_resident_mb"] = ours;
    state.counters["peer_resident_mb"] = peer;
    state.counters["resident_ratio"] = peer > 0.0 ? ours / peer : 0.0;
    state.counters["resident_ratio_goal"] = 1.3;
}

inline void GameFrame(benchmark::State& state, const sScene* scene)
{
    std::string error;
    const std::string* recording = Recording(*scene, error);
    if (recording == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    double ours = 0.0, peer = 0.0, oursMb = 0.0, peerMb = 0.0, oursNow = 0.0, peerNow = 0.0;
    double oursDriver = 0.0, peerDriver = 0.0, peerScript = 0.0;
    bool oursFirst = true;
    for (auto _ : state) {
        sMeasure a, b;
        if (oursFirst) {
            a = GameSide(*scene);
            b = PlainSide(*scene, *recording);
        } else {
            b = PlainSide(*scene, *recording);
            a = GameSide(*scene);
        }
        oursFirst = !oursFirst;
        if (!a.ok || !b.ok) {
            const std::string what = std::string(!a.ok ? "the game" : "the plain program") +
                                     " did not run its frames:\n" + (!a.ok ? a.log : b.log);
            state.SkipWithError(what.c_str());
            return;
        }
        state.SetIterationTime(a.cpuPerFrame + b.cpuPerFrame);
        ours += a.cpuPerFrame;
        peer += b.cpuPerFrame;
        oursDriver += a.driverPerFrame;
        peerDriver += b.driverPerFrame;
        oursMb = std::max(oursMb, a.peakMb);
        peerMb = std::max(peerMb, b.peakMb);
        oursNow = std::max(oursNow, a.residentMb);
        peerNow = std::max(peerNow, b.residentMb);
        peerScript = std::max(peerScript, b.scriptMb);
    }
    const double n = state.iterations() > 0 ? double(state.iterations()) : 1.0;
    state.counters["ours_ms"] = 1000.0 * ours / n;
    state.counters["peer_ms"] = 1000.0 * peer / n;
    state.counters["ratio"] = peer > 0.0 ? ours / peer : 0.0;
    state.counters["ours_driver_ms"] = 1000.0 * oursDriver / n;
    state.counters["peer_driver_ms"] = 1000.0 * peerDriver / n;
    state.counters["ours_engine_ms"] = 1000.0 * (ours - oursDriver) / n;
    state.counters["peer_engine_ms"] = 1000.0 * (peer - peerDriver) / n;
    state.counters["engine_ratio"] = peer - peerDriver > 0.0 ? (ours - oursDriver) / (peer - peerDriver) : 0.0;
    state.counters["ours_rss_mb"] = oursMb;
    state.counters["peer_rss_mb"] = peerMb;
    state.counters["rss_ratio"] = peerMb > 0.0 ? oursMb / peerMb : 0.0;
    ReportResident(state, oursNow, peerNow);
    state.counters["peer_script_mb"] = peerScript;
    state.counters["draws"] = DrawsPerFrame(*recording);
    // The goals: the engine's own CPU within 1.5 times the plain program's,
    // the process CPU and the peak memory within 1.1 times.
    state.counters["ratio_goal"] = 1.1;
    state.counters["engine_ratio_goal"] = 1.5;
    state.counters["rss_ratio_goal"] = 1.1;
}


// Registers one benchmark per scene, named prefix + the scene's name.
template <std::size_t N>
inline bool Register(const char* prefix, const sScene (&scenes)[N])
{
    for (const sScene& scene : scenes)
        benchmark::RegisterBenchmark((std::string(prefix) + scene.name).c_str(), GameFrame, &scene)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return true;
}

}  // namespace game_frame
