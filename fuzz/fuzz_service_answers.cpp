// libFuzzer harness over what the maker's services and the statistics
// client read back: the input is read as the stored statistics queue (and
// written and read again: the second reading must give the first), as the
// rewards answer's body and its first line as the answer's "Date" header,
// as the leaderboard manager's name conversion file, and as base64 text
// (decoded, encoded with line breaks and decoded again: the same bytes).
// Seeds: the statistics client's own stored queue, a rewards answer, a
// conversion file and base64 text written by the framework's encoder.
// fuzz-libs: app_framework
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "marketing_manager.h"
#include "of_manager.h"
#include "ombrix_additions.h"
#include "ombrix_statistics.h"

FUZZ_SEEDS(seeds)
{
    const std::vector<tStatParams> queue{{{"event", "START_SESSION"}, {"plfm", "linux"}, {"hw", "iPad Mini"}},
                                         {{"event", "Subscribe_Tap"}, {"st1", "a&b=c d"}}};
    seeds.Add("queue", OmbrixStatAccessLog::EncodeQueue(queue));
    seeds.Add("rewards", std::string("Tue, 15 Nov 1994 08:12:31 GMT\n<rewards><reward><installTimestamp>1500"
                                     "</installTimestamp></reward></rewards>"));
    seeds.Add("conversion", std::string("<conversion><Leaderboards><entry key=\"best\" value=\"com.x.best\"/>"
                                        "</Leaderboards><Achievements><entry key=\"a\" value=\"b\"/></Achievements>"
                                        "</conversion>"));
    const std::string bytes(100, '\x5a');
    seeds.Add("base64", NewBase64Encode(bytes.data(), bytes.size(), true));
}

FUZZ_TARGET(data, size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::vector<tStatParams> queue = OmbrixStatAccessLog::DecodeQueue(text);
    if (OmbrixStatAccessLog::DecodeQueue(OmbrixStatAccessLog::EncodeQueue(queue)) != queue)
        std::abort();

    const size_t line = text.find('\n');
    FlurryHelper::ParseDateHeader(text.substr(0, line));
    FlurryHelper::ParseInstallTimestamps(line == std::string::npos ? text : text.substr(line + 1));

    OFManager of;
    if (of.ReadConversion(text)) {
        of.MapName("best", "Leaderboards");
        of.checkOFID("b", "Achievements");
    }

    const std::vector<unsigned char> decoded = NewBase64Decode(text.data(), static_cast<long>(text.size()));
    const std::string again = NewBase64Encode(decoded.data(), decoded.size(), true);
    if (NewBase64Decode(again.c_str()) != decoded)
        std::abort();
}
