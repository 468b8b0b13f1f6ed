#pragma once
// Side-by-side timing for the benchmarks: every iteration runs our code and
// the peer's (the raw library or the plain code it stands on) on the same
// input, one right after the other, the order swapped each time, so a busy
// machine weighs on both alike.  The counters give both times and their
// ratio; run with repetitions and read the medians:
//
//     void XmlParse(benchmark::State& state)
//     {
//         bench::Compare(state, [&] { OurParse(text); }, [&] { PeerParse(text); });
//     }
//     BENCHMARK(XmlParse)->UseManualTime()->Unit(benchmark::kMillisecond);
//
//     ours_ms   our side per iteration (milliseconds)
//     peer_ms   the peer's side per iteration
//     ratio     ours / peer (1.0: as fast as the peer)
//     ours_faults, peer_faults   minor page faults of each side per
//               iteration (getrusage), the cost of memory the allocator
//               handed back to the system and faulted in again
//
// CompareOnThreads runs each side on a thread of its own (cSideThread), as
// a loader thread runs its loads one after another: each side's allocator
// state is its own from one iteration to the next.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Times one call.
template <class F>
double Time(F&& f)
{
    const Clock::time_point start = Clock::now();
    f();
    return Seconds(start, Clock::now());
}

// Minor page faults of the calling thread so far.
inline long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Times one call and counts the minor page faults it took (added to faults).
template <class F>
double TimeFaults(F&& f, double& faults)
{
    const long before = MinorFaults();
    const double t = Time(f);
    faults += double(MinorFaults() - before);
    return t;
}

// Prints a counter's goal beside it: counters[name + "_goal"].
inline void Goal(benchmark::State& state, const char* counter, double goal)
{
    state.counters[std::string(counter) + "_goal"] = goal;
}

// Sets the three counters from the summed times of both sides.
inline void Report(benchmark::State& state, double ours, double peer)
{
    const double n = state.iterations() > 0 ? double(state.iterations()) : 1.0;
    state.counters["ours_ms"] = 1000.0 * ours / n;
    state.counters["peer_ms"] = 1000.0 * peer / n;
    state.counters["ratio"] = peer > 0.0 ? ours / peer : 0.0;
}

// Both sides in every iteration, `prepare` (untimed) before each side; the
// iteration's time (for UseManualTime) is that of both.  `timeOurs` and
// `timePeer` run their side and answer its time, adding its minor page
// faults to the count they are given.
template <class Prepare, class TimeOurs, class TimePeer>
void CompareTimed(benchmark::State& state, Prepare&& prepare, TimeOurs&& timeOurs, TimePeer&& timePeer)
{
    double a = 0.0, b = 0.0, faultsA = 0.0, faultsB = 0.0;
    bool oursFirst = true;
    for (auto _ : state) {
        double ta, tb;
        if (oursFirst) {
            prepare();
            ta = timeOurs(faultsA);
            prepare();
            tb = timePeer(faultsB);
        } else {
            prepare();
            tb = timePeer(faultsB);
            prepare();
            ta = timeOurs(faultsA);
        }
        oursFirst = !oursFirst;
        a += ta;
        b += tb;
        state.SetIterationTime(ta + tb);
    }
    Report(state, a, b);
    // The minor page faults of each side per iteration, paid inside its
    // time: memory the allocator gave back and had to fault in again.
    const double n = state.iterations() > 0 ? double(state.iterations()) : 1.0;
    state.counters["ours_faults"] = faultsA / n;
    state.counters["peer_faults"] = faultsB / n;
}

template <class Prepare, class Ours, class Peer>
void CompareEach(benchmark::State& state, Prepare&& prepare, Ours&& ours, Peer&& peer)
{
    CompareTimed(
        state, prepare, [&](double& faults) { return TimeFaults(ours, faults); },
        [&](double& faults) { return TimeFaults(peer, faults); });
}

// A thread that runs one side's calls, one at a time, each timed and its
// page faults counted there.
class cSideThread {
public:
    cSideThread() : m_thread([this] { Loop(); }) {}
    ~cSideThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    cSideThread(const cSideThread&) = delete;
    cSideThread& operator=(const cSideThread&) = delete;

    // Runs f on the thread and waits for it; answers its time and adds its
    // minor page faults to `faults`.
    double Run(const std::function<void()>& f, double& faults)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_job = &f;
        m_faults = 0.0;
        m_wake.notify_all();
        m_wake.wait(lock, [this] { return m_job == nullptr; });
        faults += m_faults;
        return m_time;
    }

private:
    void Loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_quit || m_job != nullptr; });
            if (m_quit)
                return;
            m_time = TimeFaults(*m_job, m_faults);
            m_job = nullptr;
            m_wake.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    const std::function<void()>* m_job = nullptr;
    double m_time = 0.0;
    double m_faults = 0.0;
    bool m_quit = false;
    std::thread m_thread;
};

// Each side on its own thread (kept from one call to the next by the
// caller), with no preparation between them.
inline void CompareOnThreads(benchmark::State& state, cSideThread& oursThread, const std::function<void()>& ours,
                             cSideThread& peerThread, const std::function<void()>& peer)
{
    CompareTimed(
        state, [] {}, [&](double& faults) { return oursThread.Run(ours, faults); },
        [&](double& faults) { return peerThread.Run(peer, faults); });
}

template <class Ours, class Peer>
void Compare(benchmark::State& state, Ours&& ours, Peer&& peer)
{
    CompareEach(state, [] {}, ours, peer);
}

}  // namespace bench
