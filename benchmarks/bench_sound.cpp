// The sound thread's tick and PlaySound on the game thread, with 8, 32 and
// 64 streaming players, next to the same work done straight on OpenAL and
// vorbisfile.
//
//   BM_SoundTick         one tick of the sound device when every player has
//                        played one buffer (each refills one second of PCM);
//                        loopback device, ticks driven here
//   BM_RawRefill         the same refills on raw OpenAL sources, one
//                        vorbisfile decoder per source
//   BM_PlaySound         cSoundManager::PlaySound of a short streaming effect
//                        while the real sound thread ticks the players every
//                        200 ms (null output mixing in real time); "max_ms" is
//                        the longest call seen
//   BM_RawPlay           a raw source filled from a fresh decoder and started
//
// The goal: a tick far below its 200 ms period, and no PlaySound waiting a
// whole tick behind the thread's refills.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "frame_timer.h"
#include "iphone_application.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "singleton.h"
#include "sound_device.h"
#include "sound_impl.h"
#include "sound_manager.h"
#include "sound_player.h"
#include "support_loopback.h"
#include "support_sound_files.h"

namespace {

constexpr int kRate = cSoundImpl::kMixingRate;

using testsound::ManualClock;
using testsound::OpenLoopback;

void RenderLoopback(double seconds) { testsound::RenderLoopback(seconds); }

// A folder of looped streaming sounds (distinct files, as music and
// ambience are) and a short effect, mounted.
struct SoundWorld {
    // With a clock, the sound thread advances on it (the application's).
    SoundWorld(bool loopback, unsigned long tick, cFrameClock* clock = nullptr)
    {
        SingletoneManager::process().DeleteAll();
        cSoundImpl::SetDeviceOpener(loopback ? OpenLoopback : nullptr);
        cSoundImpl::SetTickInterval(tick);
        Singletone<ciPhoneApplication>::instance()->SetClock(clock);
        Singletone<cResourceManager>::instance()->SetResourceRoot(dir.path());
        Singletone<cSnd>::instance();
        for (int i = 0; i < 64; ++i)
            dir.Write("snd/stream" + std::to_string(i) + ".ogg", Stream(i));
        dir.Write("snd/effect.ogg", testsound::OggBytes(testsound::SquareWave(kRate / 3, 2, kRate, 8000)));
        Singletone<cResourceManager>::instance()->LoadFile(dir.Abs("snd"));
    }
    ~SoundWorld()
    {
        SingletoneManager::process().DeleteAll();
        cSoundImpl::SetDeviceOpener(nullptr);
        cSoundImpl::SetTickInterval(cSoundImpl::kTickInterval);
    }
    static std::string Stream(int i)
    {
        static std::vector<std::string> made(64);
        if (made[i].empty())
            made[i] = testsound::OggBytes(testsound::SquareWave(4 * kRate, 2, kRate, 8000, 20 + i));
        return made[i];
    }

    ScratchDir dir{"bench_sound"};
};

void BM_SoundTick(benchmark::State& state)
{
    ManualClock clock;
    SoundWorld world(true, INFINITE, &clock);
    cSnd* snd = Singletone<cSnd>::instance();
    std::vector<cSoundPlayer*> players;
    for (int i = 0; i < state.range(0); ++i) {
        res_ptr<cSoundResource> sound("stream" + std::to_string(i));
        cSoundPlayer* p = snd->create_player(sound, i % 4 == 0);
        p->set_looped(true);
        p->play(0.0f);
        players.push_back(p);
    }
    for (auto _ : state) {
        state.PauseTiming();
        RenderLoopback(1.001);  // every player has played one buffer
        clock.Advance(0.2);
        state.ResumeTiming();
        snd->update_sound(true);
    }
    for (cSoundPlayer* p : players)
        snd->DeletePlayer(p);
}

// Raw OpenAL and vorbisfile: one decoder and one source per stream.
struct RawStream {
    OggVorbis_File file{};
    std::string bytes;
    size_t at = 0;
    ALuint source = 0;
    ALuint buffers[3] = {0, 0, 0};
    std::vector<char> block;
    bool looped = true;

    static size_t Read(void* p, size_t size, size_t n, void* self)
    {
        RawStream* s = static_cast<RawStream*>(self);
        const size_t count = std::min(size * n, s->bytes.size() - s->at);
        std::memcpy(p, s->bytes.data() + s->at, count);
        s->at += count;
        return count;
    }
    static int Seek(void* self, ogg_int64_t offset, int whence)
    {
        RawStream* s = static_cast<RawStream*>(self);
        const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(s->at) : static_cast<int64_t>(s->bytes.size());
        s->at = static_cast<size_t>(std::clamp<int64_t>(base + offset, 0, static_cast<int64_t>(s->bytes.size())));
        return 0;
    }
    static long Tell(void* self) { return static_cast<long>(static_cast<RawStream*>(self)->at); }

    explicit RawStream(std::string data) : bytes(std::move(data))
    {
        ov_open_callbacks(this, &file, nullptr, 0, ov_callbacks{Read, Seek, nullptr, Tell});
        block.resize(kRate * 4);
        alGenSources(1, &source);
        alGenBuffers(3, buffers);
    }
    ~RawStream()
    {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        alDeleteSources(1, &source);
        alDeleteBuffers(3, buffers);
        ov_clear(&file);
    }
    // One second of PCM into the buffer, wrapping at the end when looped.
    void Fill(ALuint buffer)
    {
        int got = 0;
        while (got < static_cast<int>(block.size())) {
            int section = 0;
            const long n = ov_read(&file, block.data() + got, static_cast<int>(block.size()) - got, 0, 2, 1, &section);
            if (n > 0)
                got += static_cast<int>(n);
            else if (looped)
                ov_pcm_seek(&file, 0);
            else
                break;
        }
        if (got == 0)
            return;
        alBufferData(buffer, AL_FORMAT_STEREO16, block.data(), got, kRate);
        alSourceQueueBuffers(source, 1, &buffer);
    }
};

void BM_RawRefill(benchmark::State& state)
{
    std::vector<ALCint> attributes;
    ALCdevice* device = OpenLoopback(attributes);
    attributes.push_back(0);
    ALCcontext* context = alcCreateContext(device, attributes.data());
    alcMakeContextCurrent(context);
    std::vector<RawStream*> streams;
    for (int i = 0; i < state.range(0); ++i) {
        streams.push_back(new RawStream(SoundWorld::Stream(i)));
        for (ALuint b : streams.back()->buffers)
            streams.back()->Fill(b);
        alSourcePlay(streams.back()->source);
    }
    for (auto _ : state) {
        state.PauseTiming();
        RenderLoopback(1.001);
        state.ResumeTiming();
        for (RawStream* s : streams) {
            ALint processed = 0;
            alGetSourcei(s->source, AL_BUFFERS_PROCESSED, &processed);
            for (ALint k = 0; k < processed; ++k) {
                ALuint b = 0;
                alSourceUnqueueBuffers(s->source, 1, &b);
                s->Fill(b);
            }
        }
    }
    for (RawStream* s : streams)
        delete s;
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

void BM_PlaySound(benchmark::State& state)
{
    SoundWorld world(false, cSoundImpl::kTickInterval);  // the real thread, real time
    cSnd* snd = Singletone<cSnd>::instance();
    std::vector<cSoundPlayer*> players;
    for (int i = 0; i < state.range(0); ++i) {
        cSoundPlayer* p = snd->create_player(res_ptr<cSoundResource>("stream" + std::to_string(i)), false);
        p->set_looped(true);
        p->play(0.0f);
        players.push_back(p);
    }
    cSoundManager* sounds = Singletone<cSoundManager>::instance();
    res_ptr<cSoundResource> effect("effect");
    double longest = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sounds->PlaySound(effect, false, 0.0f, 1.0f);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        longest = std::max(longest, took);
        sounds->StopAll();
        // Spread the calls over the thread's ticks, as frames would.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    state.counters["max_ms"] = longest * 1e3;
    for (cSoundPlayer* p : players)
        snd->DeletePlayer(p);
}

void BM_RawPlay(benchmark::State& state)
{
    ALCdevice* device = alcOpenDevice(nullptr);
    const ALCint attributes[] = {ALC_FREQUENCY, kRate, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    alcMakeContextCurrent(context);
    const std::string effect = testsound::OggBytes(testsound::SquareWave(kRate / 3, 2, kRate, 8000));
    double longest = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        RawStream* s = new RawStream(effect);
        s->looped = false;
        for (ALuint b : s->buffers)
            s->Fill(b);
        alSourcePlay(s->source);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        longest = std::max(longest, took);
        delete s;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    state.counters["max_ms"] = longest * 1e3;
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

}  // namespace

BENCHMARK(BM_SoundTick)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRefill)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaySound)->Arg(8)->Arg(32)->Arg(64)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawPlay)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
