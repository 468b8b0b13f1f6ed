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
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <string>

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
// iteration's time (for UseManualTime) is that of both.
template <class Prepare, class Ours, class Peer>
void CompareEach(benchmark::State& state, Prepare&& prepare, Ours&& ours, Peer&& peer)
{
    double a = 0.0, b = 0.0, faultsA = 0.0, faultsB = 0.0;
    bool oursFirst = true;
    for (auto _ : state) {
        double ta, tb;
        if (oursFirst) {
            prepare();
            ta = TimeFaults(ours, faultsA);
            prepare();
            tb = TimeFaults(peer, faultsB);
        } else {
            prepare();
            tb = TimeFaults(peer, faultsB);
            prepare();
            ta = TimeFaults(ours, faultsA);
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

template <class Ours, class Peer>
void Compare(benchmark::State& state, Ours&& ours, Peer&& peer)
{
    CompareEach(state, [] {}, ours, peer);
}

}  // namespace bench
