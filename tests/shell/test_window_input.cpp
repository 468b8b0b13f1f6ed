// The window's events as the engine's input events: the mouse as one finger,
// real fingers, developer keys behind their switch, typed text; the input
// scripts of headless runs and the shell's command-line options.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "input.h"
#include "egl_view.h"
#include "input_script.h"
#include "run_options.h"
#include "platform.h"
#include "text_field.h"
#include "text_input.h"

namespace {

// Gives one event as a line to compare: type, id, position and, when there is any, the text in
// quotes, such as 4 0 200,100. Positions are cut to whole numbers, so a fraction of a pixel cannot
// make a test fail, nor be noticed by one.
std::string Describe(const sInputEvent& e)
{
    std::string text;
    // Backspace and newline are spelled out to stay readable in a failure message. Other
    // characters are narrowed to one byte, so this suits ASCII text only.
    for (wchar_t c : e.text)
        text += c == L'\b' ? std::string("\\b") : c == L'\n' ? std::string("\\n") : std::string(1, char(c));
    return std::to_string(e.type) + " " + std::to_string(e.id) + " " + std::to_string(int(e.x)) + "," +
           std::to_string(int(e.y)) + (text.empty() ? "" : " \"" + text + "\"");
}

// SDL_Event is a union, so the fields to fill depend on the type. In a motion event the button
// argument becomes the mask of held buttons, in a button event the button that changed.
SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0)
{
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
        // Zero stands for no button held and is kept away from SDL_BUTTON, which shifts by the
        // button number less one and would shift by -1.
        e.motion.state = button == 0 ? 0 : SDL_BUTTON(button);
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.which = which;
        e.button.button = button;
    }
    return e;
}

// SDL gives finger positions as fractions of the window, not as pixels: 0.5, 0.25 in a view of
// 1000 by 800 is expected at 500,200.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y)
{
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Only the key code and the repeat flag are filled in; a repeat other than 0 marks a press that
// the keyboard makes while the key is held down.
SDL_Event Key(Uint32 type, SDL_Keycode key, Uint8 repeat = 0)
{
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    return e;
}

}  // namespace

// One view takes all the steps in order, and each step relies on what the earlier ones left
// behind: which touches are down, the next free id, the switches. Moving or removing a row can
// change what later rows should expect.
TEST(WindowInput, PointerFingersAndKeysBecomeTheEnginesEvents)
{
    std::vector<std::string> sent;
    eglView glview([&](const sInputEvent& e) { sent.push_back(Describe(e)); });
    // The scale applies to mouse positions, so 100,50 arrives as 200,100. Fingers are multiplied
    // by the view's size instead.
    glview.SetContentScale(2.f, 2.f);  // a window of half the drawable's size
    glview.SetViewSize(1000, 800);

    // Rows with a blank SDL_Event flip a switch rather than send an event, and the loop below
    // knows them by their exact text. Reword such a row only together with its comparison. Ids are
    // given out by accepted presses alone: the mouse gets 0, the fingers 1 and 2, the next press
    // 3, while the right button and the made-up click use none up.
    const struct Step {
        const char* what;
        SDL_Event event;
        std::vector<std::string> expected;
    } steps[] = {
        {"a touch before the logos end", Mouse(SDL_MOUSEBUTTONDOWN, 10, 10), {}},
        {"accepting touches", SDL_Event{}, {}},
        {"its move has no began", Mouse(SDL_MOUSEMOTION, 11, 10), {}},
        {"its end neither", Mouse(SDL_MOUSEBUTTONUP, 12, 10), {}},
        {"left button down", Mouse(SDL_MOUSEBUTTONDOWN, 100, 50), {"4 0 200,100"}},
        {"moved while held", Mouse(SDL_MOUSEMOTION, 110, 60), {"5 0 220,120"}},
        {"right button", Mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_RIGHT), {}},
        {"up", Mouse(SDL_MOUSEBUTTONUP, 120, 70), {"6 0 240,140"}},
        {"moved with no button", Mouse(SDL_MOUSEMOTION, 130, 70, 0), {}},
        {"a mouse click made up from a finger", Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), {}},
        {"first finger", Finger(SDL_FINGERDOWN, 1, 0.5f, 0.25f), {"4 1 500,200"}},
        {"second finger", Finger(SDL_FINGERDOWN, 2, 0.1f, 0.1f), {"4 2 100,80"}},
        {"first moves", Finger(SDL_FINGERMOTION, 1, 0.6f, 0.25f), {"5 1 600,200"}},
        {"second up", Finger(SDL_FINGERUP, 2, 0.1f, 0.2f), {"6 2 100,160"}},
        {"a finger never seen moves", Finger(SDL_FINGERMOTION, 9, 0.f, 0.f), {}},
        {"a new press gets a new id", Mouse(SDL_MOUSEBUTTONDOWN, 0, 0), {"4 3 0,0"}},
        {"one touch at a time", SDL_Event{}, {}},
        {"a finger while two are down", Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f), {}},
        {"its move", Finger(SDL_FINGERMOTION, 5, 0.6f, 0.5f), {}},
        {"several at a time again", SDL_Event{}, {}},
        {"End without the developer switch", Key(SDL_KEYDOWN, SDLK_END), {}},
        {"switch on", SDL_Event{}, {}},
        {"End", Key(SDL_KEYDOWN, SDLK_END), {"7 119 0,0"}},
        {"End repeated", Key(SDL_KEYDOWN, SDLK_END, 1), {}},
        {"End up", Key(SDL_KEYUP, SDLK_END), {"8 119 0,0"}},
        {"Home", Key(SDL_KEYDOWN, SDLK_HOME), {"7 115 0,0"}},
        {"F1", Key(SDL_KEYDOWN, SDLK_F1), {"7 122 0,0"}},
        {"a key that is not a developer key", Key(SDL_KEYDOWN, SDLK_a), {}},
    };
    for (const Step& s : steps) {
        // Cleared before each step, so the comparison sees the events of this step alone and an
        // unexpected extra one is caught.
        sent.clear();
        if (std::string(s.what) == "accepting touches")
            glview.setCan_recieve_touches(true);
        else if (std::string(s.what) == "switch on")
            glview.SetDeveloperKeys(true);
        else if (std::string(s.what) == "one touch at a time")
            EnableMultyTouch(false);
        else if (std::string(s.what) == "several at a time again")
            EnableMultyTouch(true);
        else
            glview.Map(s.event);
        EXPECT_EQ(sent, s.expected) << s.what;
    }

    // The pointer leaves: what is down ends where it was last seen.
    sent.clear();
    glview.CancelTouches();
    // Finger 1 was last at 600,200 and the mouse press with id 3 at 0,0. Finger 2 is already up
    // and finger 5 was refused, so neither may get an end here.
    EXPECT_EQ(sent, (std::vector<std::string>{"6 1 600,200", "6 3 0,0"}));
    EXPECT_EQ(glview.GetLiveTouchCount(), 0);
}

TEST(WindowInput, TypedTextBackspaceAndReturnReachTheInputQueue)
{
    // The input queue lives in a singleton, so it is dropped before and after the test to keep
    // keys of other tests out of this one, and the other way round.
    SingletoneManager::process().DeleteAll();
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // SDL passes typed text as UTF-8: the two bytes c3 ab are one character, U+00EB, and must come
    // out as one wide character below.
    std::snprintf(text.text.text, sizeof(text.text.text), "%s", "Zo\xc3\xab");
    for (const SDL_Event& e : {text, Key(SDL_KEYDOWN, SDLK_BACKSPACE), Key(SDL_KEYDOWN, SDLK_RETURN)})
        EXPECT_TRUE(QueueTextInputEvent(e));
    // End carries no text, so the function must report that it did not take the event; the string
    // compared below shows that it queued nothing either.
    EXPECT_FALSE(QueueTextInputEvent(Key(SDL_KEYDOWN, SDLK_END)));
    cInput* input = Singletone<cInput>::instance();
    input->Update(0.f);
    // Backspace arrives as a character of its own and does not remove the one typed before it;
    // acting on it is left to the reader of the keys.
    EXPECT_EQ(input->GetPressedKeys(), std::wstring(L"Zo\u00eb\b\n"));
    SingletoneManager::process().DeleteAll();
}

// ---------------------------------------------------------------------------
// Input scripts
// ---------------------------------------------------------------------------

TEST(InputScript, EventsPlayAtTheirFramesAndWaitsHoldTheRest)
{
    // A "+" counts from the line before, "@" from the start. The tap is at 2, down and move at 5,
    // up at 6, where the wait begins too. What follows the wait counts from the frame its path was
    // shown, here 9: text and key at 10, mark at 11, close and quit at 12.
    const char* text =
        "# a run\n"
        "@2 tap 10 20\n"
        "+3 down 1 2   # three frames after the tap\n"
        "+0 move 3 4\n"
        "+1 up 5 6\n"
        "+0 wait menu/start 4\n"
        "+1 text \"Bo\\\"b\\n\"\n"
        "+0 key Home\n"
        "+1 mark  menu shown \n"
        "+1 close\n"
        "+0 quit\n";
    cInputScript script;
    std::string error;
    ASSERT_TRUE(script.Load(text, error)) << error;
    // The comment line does not count, which leaves ten actions; index 7 is the mark, whose text
    // loses the blanks at its ends but keeps the one inside.
    ASSERT_EQ(script.Lines().size(), 10u);
    EXPECT_EQ(script.Lines()[7].path, "menu shown");

    std::vector<std::string> log;
    bool shown = false;
    cInputScript::sActions actions;
    actions.send = [&](const sInputEvent& e) { log.push_back(Describe(e)); };
    actions.close = [&] { log.push_back("close"); };
    actions.quit = [&] { log.push_back("quit"); };
    // Answers for the one path in the script and only once the flag is set, so a wait that asked
    // for another path would run out and fail the test.
    actions.isShown = [&](const std::string& path) { return path == "menu/start" && shown; };
    script.SetActions(actions);

    const int t = cInputScript::kTouchId;
    const std::string id = std::to_string(t);
    std::vector<std::vector<std::string>> frames;
    for (long frame = 0; frame < 16; ++frame) {
        // Set before Play, so the wait sees it in frame 9 itself. It began at 6 with a limit of 4
        // frames, so it is still in time.
        if (frame == 9)
            shown = true;
        log.clear();
        script.Play(frame);
        frames.push_back(log);
    }
    // One row a frame. A tap and a key release themselves one frame after the press: down at 2 and
    // up at 3, Home down at 10 and up at 11. The mark sends no event, so frame 11 holds the
    // release alone.
    const std::vector<std::vector<std::string>> expected = {
        {}, {},
        {"4 " + id + " 10,20"},                      // 2: tap
        {"6 " + id + " 10,20"},                      // 3: its release
        {}, {"4 " + id + " 1,2", "5 " + id + " 3,4"},  // 5
        {"6 " + id + " 5,6"},                        // 6: the wait starts
        {}, {},                                      // 7, 8: not shown yet
        {}, {"9 0 0,0 \"Bo\"b\\n\"", "7 115 0,0"},     // 9 shown; 10: text, key
        {"8 115 0,0"},                               // 11: the key's release
        {"close", "quit"},                           // 12
        {}, {}, {},
    };
    EXPECT_EQ(frames, expected);
    EXPECT_TRUE(script.IsFinished());
    EXPECT_FALSE(script.Failed());
}

TEST(InputScript, AWaitThatRunsOutFailsTheRun)
{
    cInputScript script;
    std::string error;
    // The tap is due at the same frame as the wait, so it would be sent at once if the wait did
    // not hold it back.
    ASSERT_TRUE(script.Load("@0 wait nowhere 3\n@0 tap 1 1\n", error));
    bool quit = false;
    int sent = 0;
    cInputScript::sActions actions;
    actions.quit = [&] { quit = true; };
    actions.send = [&](const sInputEvent&) { ++sent; };
    actions.isShown = [](const std::string&) { return false; };
    script.SetActions(actions);
    // Ten frames are well past the limit of 3. The script has no quit line, so the quit seen below
    // comes from the failed wait, and the tap behind it must never be sent.
    for (long frame = 0; frame < 10; ++frame)
        script.Play(frame);
    EXPECT_TRUE(script.Failed());
    EXPECT_TRUE(quit);
    EXPECT_EQ(sent, 0);
}

// No frame runs while the focus is away: the main thread plays the
// "focus back" line, counted in its own timer steps.
TEST(InputScript, TheFocusGoesAndTheMainThreadBringsItBack)
{
    cInputScript script;
    std::string error;
    ASSERT_TRUE(script.Load("@2 focus lost\n+5 focus back\n+3 tap 1 1\n", error));
    std::vector<std::string> seen;
    cInputScript::sActions actions;
    actions.focus = [&](bool lost) { seen.push_back(lost ? "lost" : "back"); };
    actions.send = [&](const sInputEvent& e) { seen.push_back(e.type == TOUCH_DOWN ? "down" : "other"); };
    script.SetActions(actions);
    // These frames pass 7, where "+5" would put the return if it counted frames. Play must leave
    // that line alone and hold the tap behind it.
    for (long frame = 0; frame < 12; ++frame)
        script.Play(frame);  // frames that still run before the focus goes
    EXPECT_EQ(seen, std::vector<std::string>{"lost"});
    // The argument is the number of timer steps since the focus went: 4 is too early, 5 is due,
    // and 6 finds the line already used up. The answer tells the caller to bring the focus back;
    // the focus action is not called for it, so "back" never shows up in the list.
    EXPECT_FALSE(script.PlayFocusBack(4));
    EXPECT_TRUE(script.PlayFocusBack(5));
    EXPECT_FALSE(script.PlayFocusBack(6));
    // The next line counts from the frame the focus went.
    script.Play(12);
    // The focus went at frame 2 and the tap is three frames later, at 5, so it is overdue and goes
    // out in the first frame played after the return.
    EXPECT_EQ(seen, (std::vector<std::string>{"lost", "down"}));
}

TEST(InputScript, UnreadableLinesNameTheirLine)
{
    // The text is a std::string because one case holds a NUL, which would end a C string early;
    // its length, 20, is given by hand and must follow any change to that text. In the case with
    // "+10", 5 and 10 make 15, so "@12" comes too early even though it is later than the last "@"
    // line.
    const struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"tap 1 2\n", "line 1: a line starts with @FRAME or +FRAMES"},
        {"\n@x tap 1 2\n", "line 2: bad frame count \"@x\""},
        {"+9223372036854775807 quit\n", "line 1: bad frame count \"+9223372036854775807\""},
        {"@1000000001 quit\n", "line 1: bad frame count \"@1000000001\""},
        {"+-1 quit\n", "line 1: bad frame count \"+-1\""},
        {"@1\n", "line 1: no action"},
        {"@1 tap 1\n", "line 1: tap needs X and Y"},
        {"@1 key Q\n", "line 1: unknown key \"Q\""},
        {"@1 text Bob\n", "line 1: text needs one quoted text"},
        {"@1 text \"a\\q\"\n", "line 1: text needs one quoted text"},
        {"@1 wait\n", "line 1: wait needs a path"},
        {"@1 wait a 0\n", "line 1: bad wait limit \"0\""},
        {"@1 jump\n", "line 1: unknown action \"jump\""},
        {"@1 quit now\n", "line 1: unexpected \"now\""},
        {"@1 tap nan 2\n", "line 1: bad position \"nan\""},
        {"@1 down 1 1e999\n", "line 1: bad position \"1e999\""},
        {"@1 move -inf 0\n", "line 1: bad position \"-inf\""},
        {std::string("@1 quit\n@2 mark a\0b\n", 20), "line 2: a NUL character"},
        {"@5 tap 1 1\n@3 tap 2 2\n", "line 2: frame 3 comes before the line above (frame 5 at the earliest)"},
        {"@5 quit\n+10 tap 1 1\n@12 quit\n",
         "line 3: frame 12 comes before the line above (frame 15 at the earliest)"},
        {"@1 focus\n", "line 1: focus is \"lost\" or \"back\""},
        {"@1 focus gone\n", "line 1: focus is \"lost\" or \"back\""},
    };
    for (const Case& c : cases) {
        // A new script and an empty error for each case, so that no message or line of an earlier
        // case can pass for this one's.
        cInputScript script;
        std::string error;
        EXPECT_FALSE(script.Load(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // Lines at the same frame, and "@N" after relative lines that end
    // before it, are in order.
    cInputScript script;
    std::string error;
    // The lines fall at 5, 5, 7 and 7: an equal frame is allowed, only an earlier one is refused.
    EXPECT_TRUE(script.Load("@5 tap 1 1\n@5 key End\n+2 quit\n@7 quit\n", error)) << error;
    // A folder is not a script.
    EXPECT_FALSE(script.LoadFile("/", error));
    EXPECT_EQ(error, "/ is not a file");
}

TEST(RunOptions, TheShellsOptionsAndTheGamesArgumentsApart)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string here = cwd;
    // Only the first row is good. It mixes in "-level 3", which has a single dash and is passed
    // over as the game's, while an unknown name with two dashes is an error wherever it stands.
    // The seeds test both sides of the 32-bit limit: 4294967295 is taken, 4294967296 is not.
    const struct Case {
        std::vector<const char*> args;
        bool ok;
        const char* error;
    } cases[] = {
        {{"game", "--headless", "-level", "3", "--frames", "120", "--step", "0.0166", "--capture", "out",
          "--capture-every", "10", "--input", "run.txt", "--user-dir", "/u", "--resources", "r", "--seed", "4294967295"},
         true, ""},
        {{"game", "--frames"}, false, "--frames needs a value"},
        {{"game", "--frames", "0"}, false, "--frames: unusable value \"0\""},
        {{"game", "--frames", "12x"}, false, "--frames: unusable value \"12x\""},
        {{"game", "--frames", "-3"}, false, "--frames: unusable value \"-3\""},
        {{"game", "--step", "2"}, false, "--step: unusable value \"2\""},
        {{"game", "--step", "nan"}, false, "--step: unusable value \"nan\""},
        {{"game", "--capture", ""}, false, "--capture: unusable value \"\""},
        {{"game", "--seed", "4294967296"}, false, "--seed: unusable value \"4294967296\""},
        {{"game", "--seed", "0x10"}, false, "--seed: unusable value \"0x10\""},
        {{"game", "--verbose"}, false, "unknown option \"--verbose\""},
        {{"game", "-level", "3", "--frame", "10"}, false, "unknown option \"--frame\""},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        // The parser takes char**, as main gets it, but these pointers lead to string literals, so
        // it must not write through them.
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        sRunOptions o;
        std::string error;
        EXPECT_EQ(ParseRunOptions(int(argv.size()), argv.data(), o, error), c.ok) << c.error;
        EXPECT_EQ(error, c.error);
        // The values below are those of the single good row; another good row would need
        // expectations of its own.
        if (c.ok) {
            EXPECT_TRUE(o.headless);
            EXPECT_EQ(o.frames, 120);
            EXPECT_DOUBLE_EQ(o.step, 0.0166);
            // Relative paths are made absolute: the engine changes folder.
            EXPECT_EQ(o.captureDir, here + "/out");
            EXPECT_EQ(o.captureEvery, 10);
            EXPECT_EQ(o.inputFile, here + "/run.txt");
            // An absolute path stays as given, whereas "r" below gets the current folder put in
            // front.
            EXPECT_EQ(o.userDir, "/u");
            EXPECT_EQ(o.resourceDir, here + "/r");
            EXPECT_TRUE(o.seeded);
            EXPECT_EQ(o.seed, 4294967295u);
        }
    }
}

// Every argument is either the shell's (an option of the table with its
// value) or the game's, never both and never neither: after "--" they are
// all the game's.  The usage lists every option of the table.
TEST(RunOptions, TheShellAndTheGameShareTheArgumentsBetweenThem)
{
    // A game argument stands before, between and after the shell's options, so an option that took
    // one value too many or too few would show up in the game's list.
    std::vector<const char*> argv = {"game", "-empty"};
    for (const sRunOption& option : RunOptionTable()) {
        argv.push_back(option.name);
        // Each kind gets a value that its check accepts: "2" does for a count or a seed but is
        // refused as a step, hence "0.5". An option that takes no value gets none.
        if (option.value == sRunOption::COUNT || option.value == sRunOption::SEED)
            argv.push_back("2");
        else if (option.value == sRunOption::STEP)
            argv.push_back("0.5");
        else if (option.value == sRunOption::PATH)
            argv.push_back("some/where");
        argv.push_back("-store");
    }
    argv.push_back("--");
    argv.push_back("--headless");
    sRunOptions o;
    std::string error;
    EXPECT_TRUE(ParseRunOptions(int(argv.size()), const_cast<char**>(argv.data()), o, error)) << error;
    EXPECT_TRUE(o.headless);
    // One "-store" follows each option of the table, and the two extra places are overwritten with
    // the first and last argument. The program's name and the "--" itself are not handed on, and
    // "--headless" behind it is the game's although the shell knows that name.
    std::vector<std::string> game(RunOptionTable().size() + 2, "-store");
    game.front() = "-empty";
    game.back() = "--headless";
    EXPECT_EQ(GameArguments(int(argv.size()), const_cast<char**>(argv.data())), game);

    const std::string usage = RunOptionsUsage("match3");
    // The blanks around the name matter: without the one behind it, "--capture" would be found
    // inside "--capture-every" even if its own line were gone.
    for (const sRunOption& option : RunOptionTable())
        EXPECT_NE(usage.find(std::string("  ") + option.name + " "), std::string::npos) << option.name;
}

TEST(InputScript, TypedTextGoesIntoTheOpenTextFieldElseToTheInputQueue)
{
    SingletoneManager::process().DeleteAll();
    ResetTextField();
    cInputScript script;
    std::string error;
    ASSERT_TRUE(script.Load("@0 text \"Ann\"\n@1 text \"a\\n\"\n@2 text \"x\"\n", error)) << error;
    // Opened before the first frame is played, as the text goes to whatever is open at that
    // moment.
    ShowTextField(nullptr);
    script.Play(0);
    script.Play(1);  // Return closes the field
    std::wstring text;
    bool closed = false;
    GetUserProfileName(text, closed);
    // The two lines add up, "Ann" and then "a"; the Return closes the field and leaves no
    // character in the text.
    EXPECT_EQ(text, L"Anna");
    EXPECT_TRUE(closed);
    cInput* input = Singletone<cInput>::instance();
    input->Update(0.f);
    // Nothing typed into the field may reach the queue as well, or the game would see the same
    // keys twice.
    EXPECT_EQ(input->GetPressedKeys(), std::wstring());
    script.Play(2);
    input->Update(0.f);
    EXPECT_EQ(input->GetPressedKeys(), std::wstring(L"x"));
    // The field's state is shared by the whole process, as the singletons are, so a field left as
    // it is here could leak into a later test.
    ResetTextField();
    SingletoneManager::process().DeleteAll();
}
