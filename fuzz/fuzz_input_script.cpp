// Input scripts of headless runs: any bytes read as a script and played over
// a few frames with the scene answering "shown" for every other frame.
#include <string>

#include "fuzz_support.h"
#include "input_script.h"

FUZZ_SEEDS(seeds)
{
    seeds.Add("run.txt", std::string("# a run\n@0 wait main_menu_back/start 30\n+60 tap 512 364\n"
                                     "+0 down 1 2\n+1 move 3.5 -4\n+1 up 5 6\n+2 key End\n"
                                     "+0 text \"Bo\\\"b\\n\\b\"  # typed\n+0 mark menu shown\n+1 close\n+0 quit\n"));
    seeds.Add("bad.txt", std::string("@x tap\r\n+1 text \"open\n@1 wait a 0\n"));
    seeds.Word("wait ");
    seeds.Word("text \"");
}

FUZZ_TARGET(data, size)
{
    cInputScript script;
    std::string error;
    if (!script.Load(FuzzText(data, size), error))
        return;
    long events = 0;
    cInputScript::sActions actions;
    actions.send = [&](const sInputEvent&) { ++events; };
    actions.close = [] {};
    actions.quit = [] {};
    bool shown = false;
    actions.isShown = [&](const std::string&) { return shown = !shown; };
    script.SetActions(actions);
    for (long frame = 0; frame < 64 && !script.IsFinished() && !script.Failed(); ++frame)
        script.Play(frame);
}
