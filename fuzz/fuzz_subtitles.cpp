// Subtitles: any bytes parsed as a SubRip file and looked up by time.
#include "fuzz_support.h"
#include "srt_resource.h"

FUZZ_SEEDS(seeds)
{
    seeds.Add("two.srt", std::string("1\r\n00:00:01,000 --> 00:00:02,500\r\nhello\r\n\r\n"
                                     "2\n00:00:03.250-->00:01:04,000 trailing\nmenu/main/play\nsecond line\n"));
    // Entry 7 has minute 61 and an end before its start; entry 8 behind it is well formed.
    seeds.Add("damaged.srt", std::string("\n\n7\n00:61:00,000 --> 00:00:01,000\nbad\n\n8\n00:00:05,000 --> "
                                         "00:00:06,000\nkept\n"));
}

FUZZ_TARGET(data, size)
{
    cSrtResource subtitles("fuzz", cResourceLoader());
    cMemoryStream input = FuzzStream(data, size);
    subtitles.parseSrt(input);
    for (float t : {-1.f, 0.f, 1.5f, 3.3f, 1e9f})
        subtitles.GetSubtitleAt(t);
    float start = 0, end = 0;
    // The whole input is also given to the time line parser directly, so it meets text that stands
    // in no entry.
    cSrtResource::ParseTimeLine(FuzzText(data, size), start, end);
}
