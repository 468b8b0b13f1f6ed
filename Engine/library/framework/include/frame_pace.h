#pragma once
// cFramePace: a run that replays frame for frame.  Threads that keep their
// own time would otherwise decide what a frame shows: a loader thread hands
// its work to the game thread at whatever frame it happens to be ready, a
// movie's picture follows its sound device's clock, so the same run shows
// them some frames earlier or later on another machine or under another
// load.  With the pace on (a fixed-step run played from a script) every
// loader that joined takes exactly one step of its work per frame, and the
// game thread waits at the start of each frame until every such loader has
// finished the step of that frame: a loader made in frame n hands over in
// frame n + k, k being the number of steps of its work, in every run.  Others
// that follow a clock of their own ask IsOn and follow the frames instead.
// With the pace off (the default) nothing here waits.
//
//     cFramePace::SetOn(true);              // the shell, before the game runs
//
//     class cMyLoader : public cThread {
//         cFramePace::cTurns m_pace;
//         cMyLoader() { m_pace.Join(); RunThread(); }      // game thread
//         bool ProcessThread() override                   // loader thread
//         {
//             m_pace.Begin(*this);   // the turn of this frame
//             BuildNextPiece();
//             if (Done()) m_pace.Leave(); else m_pace.End();
//             return !Done();
//         }
//         ~cMyLoader() { m_pace.Leave(); WaitForExit(); }
//     };
//
//     cFramePace::RunFrame();               // game thread, first in every frame
//
// Threads: SetOn before any loader joins; Join and RunFrame on the game
// thread; Begin and End on the loader's thread; Leave on any.
#include <memory>

class cThread;

class cFramePace {
public:
    // Switches pacing on or off for loaders that join from now on.
    static void SetOn(bool on);
    static bool IsOn();
    // Gives every joined loader the turn of this frame and waits until each
    // has ended it or left.  A step that takes longer than kStepLimitSeconds
    // is logged and its loader no longer paced (a hang is no replay either).
    static void RunFrame();
    static constexpr int kStepLimitSeconds = 120;

    // One loader's part in the pace.
    class cTurns {
    public:
        cTurns() = default;
        ~cTurns();
        cTurns(const cTurns&) = delete;
        cTurns& operator=(const cTurns&) = delete;

        // Takes part while the pace is on; nothing otherwise.
        void Join();
        // Waits for a turn not yet taken: answers true once it is there,
        // false at once when not paced (never joined, or left), and false
        // when `worker` is told to end meanwhile.
        bool Begin(const cThread& worker);
        // The step of the turn is done.
        void End();
        // No further step is paced (the game thread stops waiting for it).
        void Leave();
        bool IsJoined() const { return m_state != nullptr; }

        struct sState;

    private:
        std::shared_ptr<sState> m_state;
    };
};
