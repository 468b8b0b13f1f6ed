#pragma once
// cInputScript: timed pointer, key and text events for runs without a
// player (the shell's --input FILE).  The script is played on the game
// thread at the start of every frame, before the frame drains the input
// queue, so an event stated for frame n is seen by frame n.
//
//     # one event per line; "#" starts a comment
//     @120 tap 512 384          # at frame 120: touch down, up at frame 121
//     +30  down 100 200         # 30 frames after the line before
//     +2   move 140 200
//     +1   up 140 200
//     +0   key End              # a developer key: down, up the next frame
//     +10  text "Bob\n"         # typed text (\n Return, \b Backspace, \\, \"),
//                               # into the text field when one is open
//     +0   wait main_menu_back/start 600   # holds the script until a scene
//                               # object at that path (from the root or from
//                               # any object below it) exists and is shown
//                               # (at most 600 frames; default 1800)
//     +0   mark menu shown      # logs "input script: menu shown"
//     +30  focus lost           # the window loses the focus (the game pauses
//                               # and saves); no frame runs until
//     +50  focus back           # ...it comes back, N main-thread timer steps
//                               # (0.01 s each) after the focus was lost
//     +60  close                # the window's close button
//     +60  quit                 # quit as the end of --frames does
//
// Times: "@N" is frame N (counted from 0), "+N" is N frames after the frame
// the line before was played (for a wait: the frame it was met); lines play
// in their order, so an "@N" before the earliest frame of the line above is
// refused.  A line that cannot be read (also a position that is not a finite
// number, or a NUL character) makes Load fail with its line number, and so
// does a file that is not a file (a folder); a wait that runs out fails the
// run (Failed()).  When the last line has played the
// script logs "input script finished".
//
//     cInputScript script;
//     if (!script.Load(text, error)) ...
//     script.SetActions({close, quit});
//     // each frame, game thread:
//     script.Play(frame);
#include <functional>
#include <string>
#include <vector>

#include "input.h"

class cInputScript {
public:
    enum Kind { TAP, DOWN, MOVE, UP, KEY, TEXT, WAIT, MARK, CLOSE, QUIT, FOCUS_LOST, FOCUS_BACK };

    struct sLine {
        int number = 0;          // line in the file, for messages
        bool relative = false;   // "+N"
        long frames = 0;
        Kind kind = TAP;
        float x = 0.f;
        float y = 0.f;
        int key = 0;             // engine key code
        std::wstring text;
        std::string path;        // WAIT; MARK's text
        long timeout = 1800;     // WAIT
    };

    struct sActions {
        std::function<void()> close;  // the window's close button
        std::function<void()> quit;   // quit the run
        // The window's focus goes (true) or comes back (false): asked of the
        // main thread, which does it at its next turn.
        std::function<void(bool lost)> focus;
        // Whether the scene object at a path exists and is visible (the
        // default asks the scene).
        std::function<bool(const std::string&)> isShown;
        // Where events go (default: cInput's queue, typed text to the text
        // entry window's field while it is open).
        std::function<void(const sInputEvent&)> send;
    };

    // Parses the script's text; false with "line N: ..." in `error`.
    bool Load(const std::string& text, std::string& error);
    // Reads the file and parses it.
    bool LoadFile(const std::string& path, std::string& error);
    void SetActions(sActions actions);

    // Plays what is due at `frame` (frames must come in increasing order).
    void Play(long frame);

    // While the focus is away no frame runs: the main thread plays a
    // "focus back" line that is next, `ticks` timer steps after the focus
    // was lost; answers whether it did (the caller then gives the focus
    // back).
    bool PlayFocusBack(long ticks);
    // Where a script's events go when the actions name no other place: the
    // input queue, typed text to the open text field.
    static void SendToGame(const sInputEvent& e);

    bool IsFinished() const { return m_next >= m_lines.size() && !m_pendingUp; }
    // A wait ran out (the message is logged).
    bool Failed() const { return m_failed; }
    const std::vector<sLine>& Lines() const { return m_lines; }

    // The script's touch id: above any id the window gives.
    static constexpr int kTouchId = 1 << 20;

private:
    void Send(const sInputEvent& e);
    bool Due(const sLine& line, long frame) const;

    std::vector<sLine> m_lines;
    sActions m_actions;
    size_t m_next = 0;
    long m_anchor = 0;        // frame the line before was played
    long m_waitStart = -1;    // frame the current wait began
    bool m_pendingUp = false; // a tap or key to release at the next frame
    sInputEvent m_release;
    bool m_failed = false;
    bool m_reported = false;
    bool m_focusAway = false;  // a "focus lost" played, its "focus back" not yet
};
