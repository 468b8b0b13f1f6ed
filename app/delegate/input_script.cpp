/*
 * Reads a script of timed input lines and plays it into the game frame by frame. Load turns the
 * text into m_lines and checks order and arguments up front; SetActions installs the hooks through
 * which events, visibility checks, focus, close and quit can go. Play, given the current frame,
 * walks m_lines from m_next and carries out the lines that are due, while PlayFocusBack plays the
 * line that ends a lost focus. Both advance the same m_next, and m_anchor holds the frame that
 * relative lines count from. A wait that runs out sets m_failed, which stops both until a Load
 * succeeds.
 */
#include "input_script.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "converter.h"
#include "game_scene.h"
#include "egl_view.h"
#include "log.h"
#include "text_input.h"

namespace {

// Frame counts up to a billion (about half a year at 60 frames a second), so
// sums of them never overflow.
constexpr long kMaxFrames = 1000000000L;

// Writes `out` only on success. strtol would accept a sign, so both signs are refused here: for
// "+-5" the caller has cut off the first "+", and "-5" fails. An empty word, as left by a lone
// "@", fails too.
bool ReadFrames(const std::string& word, long& out)
{
    if (word.empty() || word[0] == '-' || word[0] == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < 0 || v > kMaxFrames)
        return false;
    out = v;
    return true;
}

// A coordinate: a finite number.  `word` keeps what was read.
bool ReadFloat(std::istringstream& in, float& out, std::string& word)
{
    // Cleared first, so after a failure the caller can tell a missing word (empty) from a bad one
    // (the word itself).
    word.clear();
    if (!(in >> word))
        return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    return *end == '\0' && errno == 0 && std::isfinite(out);
}

// The quoted text after the action, with its escapes.
bool ReadQuoted(const std::string& rest, std::string& out)
{
    size_t i = rest.find_first_not_of(" \t");
    if (i == std::string::npos || rest[i] != '"')
        return false;
    for (++i; i < rest.size(); ++i) {
        char c = rest[i];
        // The closing quote must be the last thing on the line apart from blanks; a text that runs
        // out without one ends at the `return false` below.
        if (c == '"')
            return rest.find_first_not_of(" \t", i + 1) == std::string::npos;
        if (c == '\\') {
            if (++i >= rest.size())
                return false;
            switch (rest[i]) {
            case 'n': c = '\n'; break;
            case 'b': c = '\b'; break;
            case '\\': c = '\\'; break;
            case '"': c = '"'; break;
            default: return false;
            }
        }
        out.push_back(c);
    }
    return false;
}

// Translates a script's key name, matched with its case, to the code the view uses for that key.
// -1 means the name is not in the table, and Load rejects negative codes.
int KeyByName(const std::string& name)
{
    struct Entry {
        const char* name;
        int32_t sdl;
    };
    static const Entry keys[] = {{"End", SDLK_END},   {"Home", SDLK_HOME},   {"F1", SDLK_F1},
                                 {"Left", SDLK_LEFT}, {"Right", SDLK_RIGHT}, {"Escape", SDLK_ESCAPE}};
    for (const Entry& k : keys)
        if (name == k.name)
            return eglView::DeveloperKeyCode(k.sdl);
    return -1;
}

// Whether the path leads from `from` or from any object below it to an
// object that is shown.
bool ShownBelow(const cGameObject* from, const std::string& path)
{
    // The path is tried at this object first, then below each child, depth first. A match that is
    // hidden does not end the search, so another object with the same path elsewhere in the tree
    // can still count.
    const cGameObject* object = from->children().FindChildEx(path);
    if (object != nullptr && object->IsVisibleEffective())
        return true;
    for (const cGameObject* child : from->children().GetChildren())
        if (child != nullptr && ShownBelow(child, path))
            return true;
    return false;
}

bool SceneShows(const std::string& path)
{
    // m_bReady is tested before instance(), so a wait that starts before the scene is ready just
    // sees "not shown" and goes on waiting.
    if (!Singletone<cGameScene>::m_bReady)
        return false;
    const cGameObject* root = Singletone<cGameScene>::instance()->GetRoot();
    return root != nullptr && ShownBelow(root, path);
}

}  // namespace

// Builds the new script in a local list and stores it only after the last line has passed, so a
// bad script leaves the old lines and the playing state as they were. Blank and comment-only lines
// count in the numbering of errors but add no entry.
bool cInputScript::Load(const std::string& text, std::string& error)
{
    std::vector<sLine> lines;
    std::istringstream all(text);
    std::string raw;
    int number = 0;
    long previous = 0;  // the earliest frame of the line above
    while (std::getline(all, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        if (raw.find('\0') != std::string::npos) {
            error = "line " + std::to_string(number) + ": a NUL character";
            return false;
        }
        // A comment starts at "#" outside a quoted text.
        bool quoted = false;
        for (size_t i = 0; i < raw.size(); ++i) {
            // A backslash inside quotes hides the next character, so \" does not end the quoted
            // part: in text "a\"#b" #c the cut falls before #c.
            if (raw[i] == '\\' && quoted) {
                ++i;
            } else if (raw[i] == '"') {
                quoted = !quoted;
            } else if (raw[i] == '#' && !quoted) {
                raw.resize(i);
                break;
            }
        }
        std::istringstream in(raw);
        std::string when;
        if (!(in >> when))
            continue;
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        sLine line;
        line.number = number;
        if (when[0] != '@' && when[0] != '+')
            return fail("a line starts with @FRAME or +FRAMES");
        line.relative = when[0] == '+';
        if (!ReadFrames(when.substr(1), line.frames))
            return fail("bad frame count \"" + when + "\"");
        // The earliest frame the line can play at: lines play in their order.
        const long earliest = line.relative ? previous + line.frames : line.frames;
        if (!line.relative && earliest < previous)
            return fail("frame " + std::to_string(line.frames) + " comes before the line above (frame " +
                        std::to_string(previous) + " at the earliest)");
        previous = earliest;
        std::string action;
        if (!(in >> action))
            return fail("no action");
        if (action == "tap" || action == "down" || action == "move" || action == "up") {
            line.kind = action == "tap" ? TAP : action == "down" ? DOWN : action == "move" ? MOVE : UP;
            std::string word;
            if (!ReadFloat(in, line.x, word) || !ReadFloat(in, line.y, word))
                return fail(word.empty() ? action + " needs X and Y" : "bad position \"" + word + "\"");
        } else if (action == "key") {
            std::string name;
            in >> name;
            line.kind = KEY;
            line.key = KeyByName(name);
            if (line.key < 0)
                return fail("unknown key \"" + name + "\"");
        } else if (action == "text") {
            std::string rest;
            std::getline(in, rest);
            std::string utf8;
            if (!ReadQuoted(rest, utf8))
                return fail("text needs one quoted text");
            line.kind = TEXT;
            line.text = converter::to_wide(utf8);
        } else if (action == "wait") {
            line.kind = WAIT;
            if (!(in >> line.path))
                return fail("wait needs a path");
            std::string limit;
            if (in >> limit && (!ReadFrames(limit, line.timeout) || line.timeout < 1))
                return fail("bad wait limit \"" + limit + "\"");
        } else if (action == "mark") {
            line.kind = MARK;
            std::getline(in, line.path);
            const size_t first = line.path.find_first_not_of(" \t");
            line.path = first == std::string::npos ? std::string() : line.path.substr(first);
            while (!line.path.empty() && (line.path.back() == ' ' || line.path.back() == '\t'))
                line.path.pop_back();
        } else if (action == "focus") {
            std::string which;
            in >> which;
            if (which != "lost" && which != "back")
                return fail("focus is \"lost\" or \"back\"");
            line.kind = which == "lost" ? FOCUS_LOST : FOCUS_BACK;
        } else if (action == "close") {
            line.kind = CLOSE;
        } else if (action == "quit") {
            line.kind = QUIT;
        } else {
            return fail("unknown action \"" + action + "\"");
        }
        std::string extra;
        // Text and mark have already read to the end of the line; for the others a leftover word,
        // such as the 3 in "tap 1 2 3", is an error.
        if (line.kind != TEXT && line.kind != MARK && in >> extra)
            return fail("unexpected \"" + extra + "\"");
        lines.push_back(line);
    }
    m_lines = std::move(lines);
    m_next = 0;
    m_anchor = 0;
    m_waitStart = -1;
    m_pendingUp = false;
    m_failed = false;
    m_reported = false;
    m_focusAway = false;
    return true;
}

bool cInputScript::LoadFile(const std::string& path, std::string& error)
{
    struct stat st {};
    // A directory can open as a stream without an error and would then read as an empty script, so
    // it is refused here. A path that stat cannot find goes on to the open below, which reports
    // it.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = path + " is not a file";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (!Load(text.str(), error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

void cInputScript::SetActions(sActions actions) { m_actions = std::move(actions); }

void cInputScript::SendToGame(const sInputEvent& e)
{
    if (e.type == KEY_CHAR)
        QueueTypedText(e.text);  // as the window's typed text goes
    else
        Singletone<cInput>::instance()->HandleInputEvent(e);
}

void cInputScript::Send(const sInputEvent& e)
{
    if (m_actions.send)
        m_actions.send(e);
    else
        SendToGame(e);
}

// Plays the next line if it is the focus's return and `ticks` has reached its count; true means it
// was played. m_anchor stays at the frame where the focus went: after "focus lost" on frame 500,
// "+60 focus back" plays at tick 60 and a following "+10" line is due from frame 510.
bool cInputScript::PlayFocusBack(long ticks)
{
    if (m_next >= m_lines.size() || m_failed)
        return false;
    const sLine& line = m_lines[m_next];
    if (line.kind != FOCUS_BACK || ticks < line.frames)
        return false;
    m_focusAway = false;
    if (++m_next == m_lines.size() && !m_reported) {
        m_reported = true;
        LOG_MESSAGE("input script finished");
    }
    return true;
}

bool cInputScript::Due(const sLine& line, long frame) const
{
    return line.relative ? frame >= m_anchor + line.frames : frame >= line.frames;
}

void cInputScript::Play(long frame)
{
    // A tap or key press is spread over two calls: the release saved by the last one goes out
    // before any new line, so a line due on this frame finds the touch or key already up.
    if (m_pendingUp) {
        m_pendingUp = false;
        Send(m_release);
    }
    while (m_next < m_lines.size() && !m_failed) {
        const sLine& line = m_lines[m_next];
        // Frames that still run before the focus has gone play nothing: the
        // main thread plays the focus's return.
        if (m_focusAway && line.kind == FOCUS_BACK)
            return;
        if (!Due(line, frame))
            return;

        if (line.kind == WAIT) {
            if (m_waitStart < 0)
                m_waitStart = frame;
            // Visibility is checked before the limit: a wait that began on frame 50 with a limit
            // of 100 still passes if the object shows on frame 150, and fails if it does not.
            const bool shown = m_actions.isShown ? m_actions.isShown(line.path) : SceneShows(line.path);
            if (!shown) {
                if (frame - m_waitStart >= line.timeout) {
                    LOG_ERROR("input script, line %d: \"%s\" was not shown within %ld frames", line.number,
                              line.path.c_str(), line.timeout);
                    m_failed = true;
                    if (m_actions.quit)
                        m_actions.quit();
                }
                return;
            }
            m_waitStart = -1;
        }
        // The frame the line really played at, not the one it was due on: after a wait that ends
        // on frame 130, "+5" is due on 135.
        m_anchor = frame;
        // m_next moves on before the action runs, because the tap, key and lost-focus cases return
        // from inside the switch and would otherwise play again on the next call.
        if (++m_next == m_lines.size() && !m_reported) {
            m_reported = true;
            LOG_MESSAGE("input script finished");
        }
        switch (line.kind) {
        case TAP:
            Send(sInputEvent(TOUCH_DOWN, kTouchId, std::wstring(), line.x, line.y));
            m_release = sInputEvent(TOUCH_UP, kTouchId, std::wstring(), line.x, line.y);
            m_pendingUp = true;
            return;  // the release is the next frame's
        case DOWN:
            Send(sInputEvent(TOUCH_DOWN, kTouchId, std::wstring(), line.x, line.y));
            break;
        case MOVE:
            Send(sInputEvent(TOUCH_MOVE, kTouchId, std::wstring(), line.x, line.y));
            break;
        case UP:
            Send(sInputEvent(TOUCH_UP, kTouchId, std::wstring(), line.x, line.y));
            break;
        case KEY:
            Send(sInputEvent(KEY_DOWN, line.key));
            m_release = sInputEvent(KEY_UP, line.key);
            m_pendingUp = true;
            return;
        case TEXT:
            Send(sInputEvent(KEY_CHAR, 0, line.text));
            break;
        case WAIT:
            break;
        case MARK:
            LOG_MESSAGE("input script: %s", line.path.c_str());
            break;
        case CLOSE:
            if (m_actions.close)
                m_actions.close();
            break;
        case QUIT:
            if (m_actions.quit)
                m_actions.quit();
            break;
        case FOCUS_LOST:
            m_focusAway = true;
            if (m_actions.focus)
                m_actions.focus(true);
            return;  // the next frame runs once the focus is back
        case FOCUS_BACK:
            // Met while frames run: the focus was never away.
            if (m_actions.focus)
                m_actions.focus(false);
            break;
        }
    }
}
