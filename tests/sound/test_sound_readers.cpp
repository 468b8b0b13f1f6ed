// Sound resources and their readers: the WAVE header cases, reads across
// the loop point for both formats, the reader factories in order, damaged
// and empty sounds, reads of one reader from several threads and caching
// while others read.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ogg_format_reader.h"
#include "stream.h"
#include "support_sound.h"
#include "wave_format_reader.h"

using namespace testsound;

namespace {

// Tries the factories on one stream, Ogg before WAVE. This works because a factory that refuses
// leaves the stream standing at its start. An accepting reader keeps the stream; only when both
// refuse is it deleted here, and the result is then a null pointer.
std::unique_ptr<cSoundFormatReader> MakeReader(const std::string& bytes)
{
    cStream* stream = StreamOf(bytes);
    cSoundFormatReader* reader = cOggFormatReader::Create(stream);
    if (!reader)
        reader = cWaveFormatReader::Create(stream);
    if (!reader)
        delete stream;
    return std::unique_ptr<cSoundFormatReader>(reader);
}

// Reads `bytes` bytes from the record.
std::string ReadBytes(cSoundFormatReader& reader, sSoundFormatData& at, int bytes)
{
    // The buffer is made at full size first and cut to what Read delivered. A negative count
    // becomes an empty string, so callers can't tell a failed read from the end of the sound. The
    // record moves on by the bytes read.
    std::string out(static_cast<size_t>(bytes), '\0');
    const int got = reader.Read(at, &out[0], bytes);
    out.resize(static_cast<size_t>(std::max(got, 0)));
    return out;
}

// The frame indices a mono 16-bit FrameCounter sound delivered.
std::vector<int> FramesOf(const std::string& bytes)
{
    std::vector<int> frames;
    // Testing i + 1 keeps an odd last byte out and is also right for an empty string, where size()
    // - 1 would wrap round. The casts to unsigned char stop bytes from 0x80 up being
    // sign-extended: 0x88 0x13 gives 0x1388, which is 5000.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        frames.push_back(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return frames;
}

// Half open: Range(40, 43) is 40, 41, 42, and the result is empty when from is not below to.
std::vector<int> Range(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i < to; ++i)
        v.push_back(i);
    return v;
}

TEST(WaveReader, HeaderCases)
{
    // 100 mono frames of 2 bytes. The same 200 bytes serve as 50 stereo frames in other cases, so
    // two more bytes there are half a frame and are dropped from the size again.
    const std::string pcm = FrameCounter(100, 1, 22050).Bytes();  // 200 bytes
    struct Case {
        const char* what;
        std::string bytes;
        bool accepted;
        // Size in whole frames of what is really there. In the case cut at 44 + 150 the headers
        // take 12 + 8 + 16 + 8 = 44 bytes, which leaves 150 of the 200 declared. It is 0 and
        // unused for refused cases.
        uint32_t dataSize;
        // For a refused case "" is a check of its own: data that isn't a WAVE file at all must be
        // turned down without an error, as another factory may still accept it.
        const char* logged;  // part of the logged error, "" for none
    } cases[] = {
        {"16-byte format chunk", WaveWriter().Format(1, 22050, 16, 16).Data(pcm).Bytes(), true, 200, ""},
        {"18-byte format chunk, PCM", WaveWriter().Format(1, 22050, 16, 18).Data(pcm).Bytes(), true, 200, ""},
        {"20-byte format chunk", WaveWriter().Format(1, 22050, 16, 20).Data(pcm).Bytes(), true, 200, ""},
        {"40-byte extensible chunk", WaveWriter().Format(2, 44100, 16, 40, 0xFFFE).Data(pcm).Bytes(), false, 0,
         "larger than 20 bytes"},
        {"chunk before the format on the grid", WaveWriter().Chunk("LIST", "abcdefgh").Format(1, 22050, 16).Data(pcm).Bytes(),
         true, 200, ""},
        {"chunk of 4n + 2 bytes: the chain is walked",
         WaveWriter().Chunk("LIST", "abcdef").Format(1, 22050, 16, 18).Data(pcm).Bytes(), true, 200, ""},
        {"stray byte after an odd chunk breaks grid and chain",
         WaveWriter().Chunk("LIST", "abcdefg").Raw(std::string(1, 'x')).Format(1, 22050, 16).Data(pcm).Bytes(), false, 0,
         "no \"fmt \" chunk"},
        {"format id two bytes off the grid", WaveWriter().Raw("xx").Format(1, 22050, 16).Data(pcm).Bytes(), false, 0,
         "no \"fmt \" chunk"},
        {"no format chunk", WaveWriter().Data(pcm).Bytes(), false, 0, "no \"fmt \" chunk"},
        {"format chunk cut short", WaveWriter().Format(1, 22050, 16).Bytes().substr(0, 30), false, 0, "cut short"},
        {"no data chunk", WaveWriter().Format(1, 22050, 16).Chunk("LIST", "abcd").Bytes(), false, 0,
         "no \"data\" chunk"},
        {"empty data chunk", WaveWriter().Format(1, 22050, 16).Data("").Bytes(), false, 0, "no whole frame"},
        {"data chunk with less than a frame", WaveWriter().Format(2, 22050, 16).Data("abc").Bytes(), false, 0,
         "no whole frame"},
        {"data cut short", WaveWriter().Format(1, 22050, 16).Data(pcm).Bytes().substr(0, 44 + 150), true, 150, ""},
        {"data of half a frame more", WaveWriter().Format(2, 22050, 16).Data(pcm + "xy").Bytes(), true, 200, ""},
        {"not PCM", WaveWriter().Format(1, 22050, 32, 18, 3).Data(pcm).Bytes(), false, 0, "not PCM"},
        {"three channels", WaveWriter().Format(3, 22050, 16).Data(pcm).Bytes(), false, 0, "1 or 2 channels"},
        {"no channels", WaveWriter().Format(0, 22050, 16).Data(pcm).Bytes(), false, 0, "1 or 2 channels"},
        {"24 bits", WaveWriter().Format(1, 22050, 24).Data(pcm).Bytes(), false, 0, "8 or 16 bits"},
        {"rate 0", WaveWriter().Format(1, 0, 16).Data(pcm).Bytes(), false, 0, "sample rate"},
        {"not RIFF", "RIFX" + WaveWriter().Format(1, 22050, 16).Data(pcm).Bytes().substr(4), false, 0, ""},
        {"not WAVE", WaveWriter().Format(1, 22050, 16).Data(pcm).Bytes("AVI "), false, 0, ""},
        {"four bytes", "RIFF", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must exist before Create runs, since the refusals are logged in there.
        StderrCapture log;
        cStream* stream = StreamOf(c.bytes);
        std::unique_ptr<cSoundFormatReader> reader(cWaveFormatReader::Create(stream));
        const std::string text = log.Text();
        EXPECT_EQ(reader != nullptr, c.accepted);
        if (reader) {
            EXPECT_EQ(static_cast<uint32_t>(reader->GetSoundDataSize()), c.dataSize);
            // Holds because each accepted case has 16-bit samples, so a frame takes 2 bytes per
            // channel.
            EXPECT_EQ(reader->GetFormat()->channels, reader->GetFormat()->blockAlign / 2);
            // Must be 0 for the 16-byte chunk too, which has no such field in the file.
            EXPECT_EQ(reader->GetFormat()->extraSize, 0);
        } else {
            // A refusing factory leaves both the position and the ownership of the stream with the
            // caller. Without the first, the next factory would start reading in the middle of the
            // header; without the second, the delete below would be a double one.
            EXPECT_EQ(stream->tell(), 0u);  // handed back where it stood
            delete stream;
        }
        if (*c.logged) {
            EXPECT_NE(text.find(c.logged), std::string::npos) << text;
        } else if (!c.accepted) {
            // Reached only by refused cases with nothing to log; accepted cases may log what they
            // like.
            EXPECT_EQ(text.find("Error"), std::string::npos) << text;
        }
    }
}

// The format chunk ends after 16 bytes, so the id of the next chunk, "data", follows directly. Its
// first two letters fall where extraSize lies, which must still read 0, and the other two stay
// behind it at offset 18. The 8-bit stereo sound has 2-byte frames: 40 bytes are 20 frames, at
// 11025 × 2 = 22050 bytes a second.
TEST(WaveReader, SixteenByteFormatChunkKeepsTheNextIdBehindTheExtraSize)
{
    std::unique_ptr<cSoundFormatReader> reader =
        MakeReader(WaveWriter().Format(2, 11025, 8, 16).Data(std::string(40, 'x')).Bytes());
    ASSERT_TRUE(reader);
    const sWaveFormat* format = reader->GetFormat();
    EXPECT_EQ(format->formatTag, 1);
    EXPECT_EQ(format->channels, 2);
    EXPECT_EQ(format->samplesPerSec, 11025u);
    EXPECT_EQ(format->avgBytesPerSec, 22050u);
    EXPECT_EQ(format->blockAlign, 2);
    EXPECT_EQ(format->bitsPerSample, 8);
    EXPECT_EQ(format->extraSize, 0);
    const char* block = reinterpret_cast<const char*>(format);
    EXPECT_EQ(std::string(block + 18, 2), "ta");  // the rest of "data"
    EXPECT_EQ(reader->GetPcmCount(), 20);
    EXPECT_FLOAT_EQ(reader->GetLength(), 40.0f / 22050.0f);
}

TEST(WaveReader, ReadsWrapWhenLoopedAndEndOtherwise)
{
    std::unique_ptr<cSoundFormatReader> reader = MakeReader(WaveBytes(FrameCounter(100, 1, 22050)));
    ASSERT_TRUE(reader);
    const int64_t start = reader->GetDataStart();
    // 12 bytes of RIFF header, 8 + 16 of format chunk and 8 of data chunk header. Positions in a
    // record count from the start of the file, not of the samples, so a restarted record stands at
    // 44 and not at 0.
    EXPECT_EQ(start, 44);

    sSoundFormatData at;
    reader->Restart(at);
    EXPECT_EQ(at.position, start);
    at.looped = true;
    // 300 bytes are 150 frames of a sound of 100: the read delivers 0 to 99, goes back to the data
    // start and adds 0 to 49. The record then stands at frame 50, and a looped record doesn't
    // count as ended.
    std::vector<int> expected = Range(0, 100);
    const std::vector<int> wrapped = Range(0, 50);
    expected.insert(expected.end(), wrapped.begin(), wrapped.end());
    EXPECT_EQ(FramesOf(ReadBytes(*reader, at, 300)), expected);
    EXPECT_FALSE(at.ended);
    EXPECT_EQ(reader->TellPcm(at), 50);

    sSoundFormatData once;
    reader->Restart(once);
    // The same request without looping comes back short, with the 200 bytes there are, and marks
    // the record. Once marked, further reads deliver nothing.
    EXPECT_EQ(FramesOf(ReadBytes(*reader, once, 300)), Range(0, 100));
    EXPECT_TRUE(once.ended);
    EXPECT_EQ(ReadBytes(*reader, once, 10), "");

    // Seeking by frames: position = data start + frames × block align.
    reader->SeekPcm(once, 40);
    // 44 + 40 × 2 = 124. The record was at its end before; the seek also clears the ended mark, or
    // the next read would stay empty.
    EXPECT_EQ(once.position, start + 80);
    EXPECT_EQ(reader->TellPcm(once), 40);
    EXPECT_EQ(FramesOf(ReadBytes(*reader, once, 6)), Range(40, 43));
    EXPECT_FALSE(once.ended);
}

// Two players of one WAVE sound read on two threads; each must get only its
// own bytes, in order.
TEST(WaveReader, ReadsOfOneReaderFromTwoThreadsKeepTheirPositions)
{
    // The values stay below 65536, so each 16-bit frame names its own index and a frame from the
    // wrong place shows at once.
    std::unique_ptr<cSoundFormatReader> reader = MakeReader(WaveBytes(FrameCounter(30000, 1, 22050)));
    ASSERT_TRUE(reader);
    // Both threads count into it, hence atomic; it is judged only after both have been joined.
    std::atomic<int> mismatches{0};
    // Each thread has its own record, while the reader and its stream are shared. A read must
    // therefore set the stream to its record's position and read from it as one step, or the other
    // thread's seek would come between.
    auto player = [&](int startFrame) {
        sSoundFormatData at;
        reader->Restart(at);
        at.looped = true;
        reader->SeekPcm(at, startFrame);
        int next = startFrame;
        for (int i = 0; i < 3000; ++i) {
            // 37 frames a read don't divide 30000 evenly, so the loop point falls inside a read.
            // 3000 reads make 111000 frames, more than three rounds of the loop.
            for (int frame : FramesOf(ReadBytes(*reader, at, 2 * 37))) {
                if (frame != next)
                    ++mismatches;
                // Goes on from the frame received, not the one expected, so one jump counts once
                // instead of making every later frame a mismatch.
                next = (frame + 1) % 30000;
            }
        }
    };
    // Starting half the sound apart makes bytes taken from the other thread's place visibly wrong.
    std::thread a(player, 0), b(player, 15000);
    a.join();
    b.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(OggReader, SizesFollowTheEncodedFrames)
{
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        // An odd length on purpose: Vorbis decodes in blocks, and the exact count must come from
        // the encoded length, not from whole blocks. Decoded samples have 16 bits, so mono gives
        // 24690 bytes and stereo 49380.
        const Pcm pcm = SquareWave(12345, channels, 22050, 8000);
        std::unique_ptr<cSoundFormatReader> reader = MakeReader(OggBytes(pcm));
        ASSERT_TRUE(reader);
        // Shows that the Ogg factory took the sound, not the WAVE one tried after it.
        EXPECT_NE(dynamic_cast<cOggFormatReader*>(reader.get()), nullptr);
        const sWaveFormat* format = reader->GetFormat();
        EXPECT_EQ(format->channels, channels);
        EXPECT_EQ(format->samplesPerSec, 22050u);
        EXPECT_EQ(format->bitsPerSample, 16);
        EXPECT_EQ(format->blockAlign, 2 * channels);
        EXPECT_EQ(format->avgBytesPerSec, 22050u * 2 * channels);
        EXPECT_EQ(reader->GetSoundDataSize(), 12345 * 2 * channels);
        EXPECT_EQ(reader->GetPcmCount(), 12345);
        EXPECT_NEAR(reader->GetLength(), 12345.0 / 22050.0, 1e-4);
    }
}

TEST(OggReader, LoopedReadsCrossTheLoopPointAndEndedRecordsReadNothing)
{
    std::unique_ptr<cSoundFormatReader> reader = MakeReader(OggBytes(SquareWave(5000, 2, 22050, 8000)));
    ASSERT_TRUE(reader);
    // 5000 stereo frames of 4 bytes: 20000.
    const int size = reader->GetSoundDataSize();

    sSoundFormatData once;
    reader->Restart(once);
    // Asks for 4000 bytes more than there are. What comes back is the reference that the looped
    // and sought reads below are compared with, byte for byte.
    const std::string whole = ReadBytes(*reader, once, size + 4000);
    EXPECT_EQ(static_cast<int>(whole.size()), size);
    EXPECT_TRUE(once.ended);
    EXPECT_EQ(reader->TellPcm(once), 5000);
    EXPECT_EQ(ReadBytes(*reader, once, 100), "");  // nothing decoded once ended

    sSoundFormatData looped;
    reader->Restart(looped);
    looped.looped = true;
    EXPECT_EQ(ReadBytes(*reader, looped, size - 1000), whole.substr(0, size - 1000));
    const std::string across = ReadBytes(*reader, looped, 3000);
    // The first looped read stopped 1000 bytes before the end, so this one takes those 1000 and
    // then 2000 from the start. 2000 / 4 puts the record at frame 500.
    EXPECT_EQ(across, whole.substr(size - 1000) + whole.substr(0, 2000));
    EXPECT_FALSE(looped.ended);
    EXPECT_EQ(reader->TellPcm(looped), 500);

    // A record that stands elsewhere is sought back before each read.
    reader->SeekPcm(once, 1000);
    EXPECT_FALSE(once.ended);
    // Frame 1000 is byte 4000 of the whole. The other record was read last and left the shared
    // decoder at frame 500, so these bytes are right only if the reader seeks for this record
    // first.
    EXPECT_EQ(ReadBytes(*reader, once, 400), whole.substr(4000, 400));
}

TEST(OggReader, SoundsWithoutPcmAreRefusedAndUndecodableLoopsAreCutShort)
{
    {
        StderrCapture log;
        // Well-formed Ogg data that holds no frames.
        EXPECT_FALSE(MakeReader(OggBytes(Pcm{2, 22050, {}})));
        EXPECT_NE(log.Text().find("Ogg Vorbis sound refused: 0 PCM frames"), std::string::npos);
    }
    {
        StderrCapture log;
        Pcm six = SquareWave(1000, 6, 22050, 8000);
        EXPECT_FALSE(MakeReader(OggBytes(six)));
        EXPECT_NE(log.Text().find("1 or 2 channels"), std::string::npos);
    }
    {
        // The length comes from the last page's granule position: one far
        // beyond what a sound may hold overflowed the size check.
        std::string huge = OggBytes(SquareWave(30000, 1, 22050, 8000));
        // The last page header carries the length of the sound. Its granule position is the 8
        // bytes from offset 6 on, lowest byte first, so 0x73 in the highest gives 0x73 × 2^56, the
        // frame count in the message below.
        const size_t last = huge.rfind("OggS");
        ASSERT_NE(last, std::string::npos);
        for (int i = 0; i < 8; ++i)
            huge[last + 6 + i] = static_cast<char>(i == 7 ? 0x73 : 0);
        // The checksum of a page covers its header too. Left stale, the page would be dropped as
        // damaged and the huge length never be seen.
        SetOggChecksums(huge);
        StderrCapture log;
        EXPECT_FALSE(MakeReader(huge));
        EXPECT_NE(log.Text().find("Ogg Vorbis sound refused: 8286623314361712640 PCM frames"), std::string::npos)
            << log.Text();
    }
    // Headers and length read well, no packet decodes.
    std::unique_ptr<cSoundFormatReader> reader =
        MakeReader(OggWithUndecodableAudio(OggBytes(SquareWave(5 * 22050, 1, 22050, 8000))));
    // Loading must succeed here: the failure shows only when a read asks for samples.
    ASSERT_TRUE(reader);
    EXPECT_GT(reader->GetPcmCount(), 0);
    sSoundFormatData looped;
    reader->Restart(looped);
    looped.looped = true;
    StderrCapture log;
    // A looped read goes back to the start when it runs out of data. If a whole round decodes
    // nothing, it has to give up with what it has, or it would go round for ever. The message must
    // come once, not once a round.
    EXPECT_EQ(ReadBytes(*reader, looped, 8000), "");
    EXPECT_EQ(CountOf(log.Text(), "looped read is cut short"), 1);
    sSoundFormatData once;
    reader->Restart(once);
    EXPECT_EQ(ReadBytes(*reader, once, 8000), "");
    // Without looping the same sound simply counts as at its end, so a player of it can finish.
    EXPECT_TRUE(once.ended);
}

// Every link of an Ogg file must be Vorbis whose decoder can be built, or
// the sound is refused at load.  vorbisfile builds its decoder only at the
// first read: when the setup header reads well but a codebook cannot be
// built, that read fails and the next read or seek decodes with the
// codebooks half built (dividing by their zero dimension).  A later link
// that is not Vorbis made vorbisfile's open fail and lose memory.  A link
// begins with the beginning pages of its streams, and every link has the
// first link's rate and channels.  Whole chained files still play every
// link.
TEST(OggReader, EveryLinkMustBeVorbisWhoseDecoderCanBeBuilt)
{
    const Pcm first = SquareWave(3000, 1, 22050, 8000), second = SquareWave(2000, 1, 22050, 4000);
    const std::string good = OggBytes(first);
    const std::string damaged = OggWithOverfullCodebook(second, 77);
    // The helper returns an empty string when it finds no codebook to damage; the cases below
    // would then test nothing.
    ASSERT_FALSE(damaged.empty()) << "the encoder stores its first codebook differently";
    std::string notVorbis = OggBytes(second, 78);
    // A packet type byte of 1 and "vorbis" open the identification header. Changing one letter and
    // renewing the checksum leaves a valid Ogg page whose stream is no longer Vorbis, so the
    // refusal can't come from a broken page.
    const size_t id = notVorbis.find("\x01vorbis");
    ASSERT_NE(id, std::string::npos);
    notVorbis[id + 1] = 'V';
    SetOggChecksums(notVorbis);
    const std::string third = OggBytes(second, 79);
    // The search starts at 1 to pass the page at offset 0, so the rest begins with the second page
    // and lacks the beginning one.
    const std::string headless = third.substr(third.find("OggS", 1));
    const struct {
        const char* what;
        std::string bytes;
        // What follows the common prefix of the message. Links are counted from 1.
        const char* logged;
    } cases[] = {
        {"codebooks damaged", damaged, "the decoder of a link cannot be built"},
        {"second link's codebooks damaged", good + damaged, "the decoder of a link cannot be built"},
        {"second link not Vorbis", good + notVorbis, "a link holds no Vorbis stream"},
        {"second link without its beginning page", good + headless, "a link does not begin with the beginning pages"},
        // Decoded in the first link's format the second would play garbled
        // and too long (a cached copy cut short).
        {"second link at another rate", good + OggBytes(SquareWave(2000, 1, 44100, 4000), 80),
         "link 2 is 44100 Hz with 1 channels, the first 22050 Hz with 1"},
        {"third link with two channels", good + OggBytes(second, 81) + OggBytes(SquareWave(2000, 2, 22050, 4000), 82),
         "link 3 is 22050 Hz with 2 channels, the first 22050 Hz with 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StderrCapture log;
        // After the Ogg refusal MakeReader offers the bytes to the WAVE factory as well, so both
        // must turn them down.
        EXPECT_FALSE(MakeReader(c.bytes));
        EXPECT_NE(log.Text().find(std::string("Ogg Vorbis sound refused: ") + c.logged), std::string::npos)
            << log.Text();
    }
    std::unique_ptr<cSoundFormatReader> chained = MakeReader(good + OggBytes(second, 77));
    ASSERT_TRUE(chained);
    // 3000 + 2000 frames: the length is the sum over the links. The read below asks for more than
    // that and must cross from one link to the next without stopping short.
    EXPECT_EQ(chained->GetPcmCount(), 5000);
    sSoundFormatData at;
    chained->Restart(at);
    EXPECT_EQ(static_cast<int>(ReadBytes(*chained, at, 20000).size()), 2 * 5000);
}

// Damaged files: a logged error or a shorter sound, never a crash; reads of
// whatever is accepted end.
TEST(SoundReaders, DamagedFilesAreRefusedOrReadSafely)
{
    const std::string ogg = OggBytes(SquareWave(20000, 2, 22050, 8000));
    const std::string wav = WaveBytes(SquareWave(2000, 2, 22050, 8000));
    std::vector<std::pair<std::string, std::string>> damaged;
    // The cuts leave nothing, part of the first page's id, a page header without its segment
    // table, exactly the first page (27 + 1 + 30 bytes), a third of the file, and all but the last
    // byte.
    for (size_t cut : {size_t(0), size_t(3), size_t(27), size_t(58), ogg.size() / 3, ogg.size() - 1})
        damaged.push_back({"ogg cut at " + std::to_string(cut), ogg.substr(0, cut)});
    for (size_t at = 0; at < ogg.size(); at += ogg.size() / 23) {
        std::string bytes = ogg;
        // XOR with a mask that isn't zero changes the byte whatever it was. The checksums are left
        // stale here, as in a file damaged on disk.
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        damaged.push_back({"ogg byte " + std::to_string(at), bytes});
    }
    // One file for each byte of the WAVE header, so every field is hit, sizes and ids included.
    for (size_t at = 0; at < 44; ++at) {
        std::string bytes = wav;
        bytes[at] = static_cast<char>(0xFF);
        damaged.push_back({"wav byte " + std::to_string(at), bytes});
    }
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.first);
        StderrCapture log;
        std::unique_ptr<cSoundFormatReader> reader = MakeReader(d.second);
        // Refusing is a good result as well; only accepted sounds go on to be read.
        if (!reader)
            continue;
        sSoundFormatData at;
        reader->Restart(at);
        std::vector<char> buffer(65536);
        int total = 0;
        // The limit of 100 reads ends the test even if a damaged sound never marks its record as
        // ended. The total below then shows the excess: it may pass the declared size by one
        // buffer at most.
        for (int i = 0; i < 100 && !at.ended; ++i)
            total += reader->Read(at, buffer.data(), static_cast<int>(buffer.size()));
        EXPECT_LE(total, reader->GetSoundDataSize() + 65536);
        at.looped = true;
        reader->Restart(at);
        // A looped read has no end to stop at, so it is the one that could hang on data that
        // doesn't decode. It must return, with any count from 0 up.
        EXPECT_GE(reader->Read(at, buffer.data(), static_cast<int>(buffer.size())), 0);
    }
}

// The cache is decoded apart and published whole: a reader of it never sees
// it change, and players streaming the same reader go on undisturbed.
TEST(SoundReaders, CachingWhileOthersReadPublishesOneCompleteBlock)
{
    for (const std::string& bytes :
         {OggBytes(SquareWave(40000, 2, 22050, 8000)), WaveBytes(FrameCounter(40000, 1, 22050))}) {
        std::unique_ptr<cSoundFormatReader> reader = MakeReader(bytes);
        ASSERT_TRUE(reader);
        sSoundFormatData fresh;
        reader->Restart(fresh);
        // Read before the threads start; both compare with it and neither changes it.
        const std::string whole = ReadBytes(*reader, fresh, reader->GetSoundDataSize());

        std::atomic<bool> done{false};
        std::atomic<int> badBlocks{0}, badStreams{0};
        std::thread watcher([&] {
            while (!done) {
                // Null until the cache is published. The shared pointer keeps the block alive
                // during the comparison, and a block seen half filled would differ from the whole.
                std::shared_ptr<const std::vector<unsigned char>> cache = reader->GetCache();
                if (cache && std::string(cache->begin(), cache->end()) != whole)
                    ++badBlocks;
            }
        });
        std::thread streamer([&] {
            sSoundFormatData at;
            reader->Restart(at);
            std::string got;
            // Stops when caching is over or the sound is complete, whichever comes first. What it
            // has may thus be only the beginning, and is compared with as much of the whole.
            while (!done && got.size() < whole.size())
                got += ReadBytes(*reader, at, 4410);
            if (got != whole.substr(0, got.size()))
                ++badStreams;
        });
        EXPECT_FALSE(reader->IsCached());
        reader->cache(false);
        reader->cache(true);  // once cached, stays as it is
        // Must come before the joins: the watcher runs until it sees this.
        done = true;
        watcher.join();
        streamer.join();
        // An ASSERT leaves the test at once, so it has to wait until both threads are joined;
        // destroying a running std::thread ends the program.
        ASSERT_TRUE(reader->IsCached());
        const std::shared_ptr<const std::vector<unsigned char>> cache = reader->GetCache();
        EXPECT_EQ(std::string(cache->begin(), cache->end()), whole);
        EXPECT_EQ(badBlocks.load(), 0);
        EXPECT_EQ(badStreams.load(), 0);
    }
}

// A cache takes the memory of what decodes, not of what the sound
// declares: the length of an Ogg sound comes from its last page, which a
// damaged file may put far beyond its packets.  The block holds the sound
// once, also for a looped cache.
TEST(SoundReaders, ACacheTakesTheMemoryOfWhatReallyDecodes)
{
    std::string lying = OggBytes(SquareWave(30000, 1, 22050, 8000));
    // As above, the granule position of the last page is replaced: 0x10 in byte 3 is 2^28 frames,
    // at 2 bytes each 512 MiB. The packets still hold only about 30000 frames.
    const size_t last = lying.rfind("OggS");
    ASSERT_NE(last, std::string::npos);
    for (int i = 0; i < 8; ++i)
        lying[last + 6 + i] = static_cast<char>(i == 3 ? 0x10 : 0);  // 2^28 frames
    SetOggChecksums(lying);
    const struct {
        const char* what;
        std::string bytes;
        bool looped;
    } cases[] = {
        {"declares 512 MiB", lying, false},
        {"whole, looped cache", OggBytes(SquareWave(30000, 2, 22050, 8000)), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<cSoundFormatReader> reader = MakeReader(c.bytes);
        ASSERT_TRUE(reader);
        sSoundFormatData once;
        reader->Restart(once);
        std::string decoded;
        // Reads until the record ends or a read brings nothing, since the declared length says
        // nothing about what will come. The result is the measure for the cache.
        for (std::string part; !once.ended && !(part = ReadBytes(*reader, once, 65536)).empty();)
            decoded += part;
        reader->cache(c.looped);
        ASSERT_TRUE(reader->IsCached());
        const std::shared_ptr<const std::vector<unsigned char>> block = reader->GetCache();
        EXPECT_EQ(std::string(block->begin(), block->end()), decoded);
        // Twice the size leaves room for a vector that grows by doubling, but not for one reserved
        // by the declared length. The comparison above covers the looped case: a block with the
        // start of a second round would be longer.
        EXPECT_LE(block->capacity(), 2 * decoded.size());
    }
}

// ---------------------------------------------------------------------------
// The resource type

class SoundResourceTest : public ::testing::Test {
protected:
    // Starts from no singletons, so types, factories and resources of earlier tests are gone. The
    // registration comes after that, as it goes into the newly created manager.
    void SetUp() override
    {
        SingletoneManager::process().DeleteAll();
        Singletone<cResourceManager>::instance()->SetResourceRoot(dir.path());
        cSoundResource::Register(Singletone<cResourceManager>::instance());
    }
    void TearDown() override { SingletoneManager::process().DeleteAll(); }

    // Built before SetUp and destroyed after TearDown, so the directory exists as long as the
    // manager that has it as its root.
    ScratchDir dir{"sound_resource"};
};

TEST_F(SoundResourceTest, RegistrationMapsTheExtensionsAndListsEachFactoryOnce)
{
    // The second registration, after the one in SetUp. It must add nothing to the factory list.
    cSoundResource::Register(Singletone<cResourceManager>::instance());
    cResourceManager* manager = Singletone<cResourceManager>::instance();
    for (const char* ext : {"ogg", "wav", "vag"})
        EXPECT_EQ(manager->GetTypeByExt(ext), "sound") << ext;
    const std::vector<tSoundFormatFactory> factories = Singletone<cFormatCreator>::instance()->GetFactories();
    // The order matters: it is the order in which the factories are tried. "vag" is mapped to the
    // type above, yet no factory reads it.
    EXPECT_EQ(factories, (std::vector<tSoundFormatFactory>{cOggFormatReader::Create, cWaveFormatReader::Create}));
    EXPECT_FALSE(Singletone<cFormatCreator>::instance()->Add(cWaveFormatReader::Create));
}

TEST_F(SoundResourceTest, LoadingPicksTheReaderByContentAndRefusedSoundsKeepNone)
{
    dir.Write("snd/music.ogg", OggBytes(SquareWave(3000, 2, 22050, 8000)));
    dir.Write("snd/named_wrongly.wav", OggBytes(SquareWave(3000, 1, 22050, 8000)));  // the bytes decide
    dir.Write("snd/click.wav", WaveBytes(SquareWave(300, 1, 22050, 8000)));
    dir.Write("snd/old.vag", std::string(64, 'v'));
    dir.Write("snd/silent.wav", WaveWriter().Format(1, 22050, 16).Data("").Bytes());
    // Makes the files known under their names without folder or extension.
    ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(dir.Abs("snd")));

    struct Case {
        const char* name;
        bool ogg, wave;
    } cases[] = {
        {"music", true, false}, {"named_wrongly", true, false}, {"click", false, true},
        {"old", false, false},  {"silent", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created before the handle, so that a message logged while the handle loads the sound is
        // caught.
        StderrCapture log;
        res_ptr<cSoundResource> sound(c.name);
        ASSERT_FALSE(sound.empty());
        EXPECT_STREQ(sound->GetType(), "sound");
        EXPECT_FALSE(sound->IsArchivingAllowed());
        cSoundFormatReader* reader = sound->GetReader();
        EXPECT_EQ(dynamic_cast<cOggFormatReader*>(reader) != nullptr, c.ogg);
        EXPECT_EQ(dynamic_cast<cWaveFormatReader*>(reader) != nullptr, c.wave);
        if (!reader) {
            EXPECT_NE(log.Text().find("no reader accepts its data"), std::string::npos);
        }
        // Also called on sounds without a reader, where it must do nothing rather than crash.
        sound->Cache(false);
        // The left side tests the pointer first, so this reads: cached exactly when there is a
        // reader.
        EXPECT_EQ(reader != nullptr && reader->IsCached(), reader != nullptr);
    }
    // The last reference unloads: the reader (and its cache) goes.
    cSoundResource* music = Singletone<cResourceManager>::instance()->GetRawPtr<cSoundResource>("music");
    EXPECT_EQ(music->GetReader(), nullptr);
}

}  // namespace
