#include "sound_resource.h"

#include <algorithm>

#include "log.h"
#include "ogg_format_reader.h"
#include "resource_manager.h"
#include "stream.h"
#include "wave_format_reader.h"

bool IsPlayableSoundFormat(const sWaveFormat& format, const char* what)
{
    const char* problem = nullptr;
    if (format.formatTag != 1)
        problem = "not PCM";
    else if (format.channels != 1 && format.channels != 2)
        problem = "only 1 or 2 channels can be played";
    else if (format.bitsPerSample != 8 && format.bitsPerSample != 16)
        problem = "only 8 or 16 bits per sample can be played";
    else if (format.samplesPerSec == 0 || format.samplesPerSec > kMaxSoundSampleRate)
        problem = "the sample rate is out of range";
    else if (format.blockAlign != format.channels * format.bitsPerSample / 8)
        problem = "the block align does not match channels and bits";
    if (problem == nullptr)
        return true;
    LOG_ERROR("%s refused: %s (tag %u, %u channels, %u Hz, %u bits, block %u)", what, problem,
              format.formatTag, format.channels, format.samplesPerSec, format.bitsPerSample,
              format.blockAlign);
    return false;
}

// ---------------------------------------------------------------------------
// cSoundFormatReader

cSoundFormatReader::~cSoundFormatReader() = default;

void cSoundFormatReader::Restart(sSoundFormatData& data)
{
    data.ended = false;
    data.position = m_dataStart;
    data.total = 0;
}

void cSoundFormatReader::SeekPcm(sSoundFormatData& data, int frame)
{
    data.position = frame;
    data.ended = false;
}

int cSoundFormatReader::TellPcm(sSoundFormatData& data) { return static_cast<int>(static_cast<uint32_t>(data.position)); }

int cSoundFormatReader::ConvertByteToPcm(int bytes) const
{
    const sWaveFormat* format = GetFormat();
    if (!format || format->bitsPerSample == 0 || format->channels == 0)
        return 0;
    const int64_t samples = static_cast<int64_t>(bytes) * 8 / format->bitsPerSample;
    return static_cast<int>(samples / format->channels);
}

int cSoundFormatReader::ConvertPcmToByte(int frames) const
{
    const sWaveFormat* format = GetFormat();
    if (!format)
        return 0;
    const int64_t bytes = static_cast<int64_t>(frames) * format->bitsPerSample / 8;
    return static_cast<int>(format->channels * bytes);
}

int cSoundFormatReader::GetPcmCount() { return ConvertByteToPcm(GetSoundDataSize()); }

void cSoundFormatReader::cache(bool looped)
{
    if (IsCached())
        return;
    // Decoded apart from the published block, with a record of its own, so
    // players reading the same reader meanwhile are not disturbed; the block
    // is published whole.
    const int size = GetSoundDataSize();
    if (size <= 0)
        return;
    // The block grows with what really decodes: a damaged sound may declare
    // far more PCM than its bytes hold.  So the sound is decoded once, from
    // its start to its end, whatever `looped` says (a looped record would
    // wrap and repeat it up to the declared size); a whole sound yields its
    // declared size in one pass.
    (void)looped;
    constexpr int kFirstRoom = 16 << 20;  // sounds up to this size take their room at once
    auto block = std::make_shared<std::vector<unsigned char>>();
    block->reserve(static_cast<size_t>(std::min(size, kFirstRoom)));
    sSoundFormatData data;
    Restart(data);
    data.looped = false;
    // In slices, so the players' refills of the same reader get their turns.
    constexpr int kSlice = 64 * 1024;
    std::vector<unsigned char> slice(kSlice);
    int got = 0;
    while (got < size) {
        const int n = Read(data, slice.data(), std::min(kSlice, size - got));
        if (n <= 0)
            break;
        block->insert(block->end(), slice.begin(), slice.begin() + n);
        got += n;
    }
    if (got <= 0) {
        LOG_ERROR("sound cache: no PCM could be decoded; the sound keeps streaming");
        return;
    }
    if (got < size)
        LOG_WARNING("sound cache: %d of the %d bytes the sound declares could be decoded", got, size);
    block->shrink_to_fit();
    std::lock_guard<std::mutex> guard(m_cacheLock);
    if (!m_cache)
        m_cache = std::move(block);
}

bool cSoundFormatReader::IsCached() const
{
    std::lock_guard<std::mutex> guard(m_cacheLock);
    return m_cache != nullptr;
}

std::shared_ptr<const std::vector<unsigned char>> cSoundFormatReader::GetCache() const
{
    std::lock_guard<std::mutex> guard(m_cacheLock);
    return m_cache;
}

// ---------------------------------------------------------------------------
// cFormatCreator

bool cFormatCreator::Add(tSoundFormatFactory factory)
{
    if (factory == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(m_lock);
    if (std::find(m_factories.begin(), m_factories.end(), factory) != m_factories.end())
        return false;
    m_factories.push_back(factory);
    return true;
}

std::vector<tSoundFormatFactory> cFormatCreator::GetFactories() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_factories;
}

// ---------------------------------------------------------------------------
// cSoundResource

cSoundResource::cSoundResource(const std::string& name, const cResourceLoader& loader) : cResource(name, loader) {}

cSoundResource::~cSoundResource() { delete m_reader; }

void cSoundResource::Register(cResourceManager* manager)
{
    manager->Register("sound", ResCreate<cSoundResource>);
    for (const char* extension : {"vag", "wav", "ogg"})
        manager->RegisterExtension(extension, "sound");
    cFormatCreator* creator = Singletone<cFormatCreator>::instance();
    creator->Add(cOggFormatReader::Create);
    creator->Add(cWaveFormatReader::Create);
}

bool cSoundResource::Load()
{
    cStream* stream = nullptr;
    if (!m_loader.GetMethod().empty()) {
        // A compressed entry is unpacked whole into memory.
        cMemoryStream* memory = new cMemoryStream();
        if (m_loader.Load(*memory)) {
            stream = memory;
        } else {
            delete memory;
        }
    } else if (cStream* data = m_loader.AcquireData()) {
        // Read in place, through a window of the reader's own (the data
        // stream is shared with every copy of the loader).
        stream = new cFragmentStream(data, 0, data->size());
    }
    cSoundFormatReader* reader = nullptr;
    if (stream == nullptr)
        LOG_ERROR("sound \"%s\": its data cannot be read", m_name.c_str());
    else if ((reader = create_reader(stream)) == nullptr)
        LOG_ERROR("sound \"%s\": no reader accepts its data; it stays silent", m_name.c_str());
    SetReader(reader);
    return reader != nullptr;
}

bool cSoundResource::Unload()
{
    SetReader(nullptr);
    return true;
}

void cSoundResource::SetReader(cSoundFormatReader* reader)
{
    if (m_reader != reader)
        delete m_reader;
    m_reader = reader;
}

void cSoundResource::RegisterObject() { Singletone<cResourceManager>::instance()->Add<cSoundResource>(this); }

void cSoundResource::UnregisterObject() { Singletone<cResourceManager>::instance()->Remove<cSoundResource>(this); }

cSoundFormatReader* cSoundResource::create_reader(cStream* stream)
{
    if (stream == nullptr)
        return nullptr;
    for (tSoundFormatFactory factory : Singletone<cFormatCreator>::instance()->GetFactories()) {
        const unsigned long position = stream->tell();
        if (cSoundFormatReader* reader = factory(stream))
            return reader;
        stream->seek(static_cast<int>(position), SEEK_OFFSET_BEGIN);
    }
    delete stream;
    return nullptr;
}

void cSoundResource::Cache(bool looped)
{
    if (m_reader)
        m_reader->cache(looped);
}
