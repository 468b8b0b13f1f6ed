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
#include <benchmark/benchmark.h>

#include <chrono>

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

// Sets the three counters from the summed times of both sides.
inline void Report(benchmark::State& state, double ours, double peer)
{
    const double n = state.iterations() > 0 ? double(state.iterations()) : 1.0;
    state.counters["ours_ms"] = 1000.0 * ours / n;
    state.counters["peer_ms"] = 1000.0 * peer / n;
    state.counters["ratio"] = peer > 0.0 ? ours / peer : 0.0;
}

// Both sides in every iteration; the iteration's time (for UseManualTime)
// is that of both.
template <class Ours, class Peer>
void Compare(benchmark::State& state, Ours&& ours, Peer&& peer)
{
    double a = 0.0, b = 0.0;
    bool oursFirst = true;
    for (auto _ : state) {
        double ta, tb;
        if (oursFirst) {
            ta = Time(ours);
            tb = Time(peer);
        } else {
            tb = Time(peer);
            ta = Time(ours);
        }
        oursFirst = !oursFirst;
        a += ta;
        b += tb;
        state.SetIterationTime(ta + tb);
    }
    Report(state, a, b);
}

}  // namespace bench
