#pragma once
// Sounds as resources, and the readers that turn their bytes into PCM.
//
// A sound is a resource of type "sound" (files "ogg", "wav", "vag").  Loading
// it hands its bytes to the registered reader factories in order; the first
// that accepts them makes the sound's reader (Ogg Vorbis first, then RIFF
// WAVE).  One reader serves every player of the sound: the reader holds the
// decoder and the stream, each player keeps its own read position in an
// sSoundFormatData record that it passes to every call.  A reader may also
// decode the whole sound into memory once (cache); players that start after
// that hand the whole block to the device instead of streaming it.
//
//     res_ptr<cSoundResource> click("click");      // loads on first use
//     cSoundFormatReader* reader = click->GetReader();
//     sSoundFormatData at;
//     reader->Restart(at);
//     at.looped = true;
//     int got = reader->Read(at, block, sizeof(block));   // wraps at the end
//
// Readers of other containers (a movie's sound track, say) derive from
// cSoundFormatReader, register their factory with cFormatCreator and may keep
// per-player state in sSoundFormatData::optional.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "resource.h"
#include "singleton.h"

class cResourceManager;
class cStream;

// Per-player state a reader keeps in the player's read record (a movie
// reader's own stream, say).  Ogg and WAVE keep none.
struct sOptionalParams {
    virtual ~sOptionalParams() = default;
};

// One player's read state, owned by the player and passed to every reader
// call.
struct sSoundFormatData {
    bool ended = false;    // the last read hit the end and the sound does not loop
    bool looped = false;   // reads wrap from the end of the data to its start
    int64_t position = 0;  // Ogg: the next PCM frame; WAVE: byte offset in the reader's window
    uint32_t total = 0;    // set to 0 by Restart; readers may count delivered bytes in it
    std::shared_ptr<sOptionalParams> optional;
};

// The format record of a reader: the layout of a WAVE format chunk
// (little-endian, packed).  WAVE readers keep the chunk's extra bytes right
// after it.
#pragma pack(push, 1)
struct sWaveFormat {
    uint16_t formatTag;       // 1 = PCM
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;      // bytes per frame
    uint16_t bitsPerSample;
    uint16_t extraSize;
};
#pragma pack(pop)
static_assert(sizeof(sWaveFormat) == 18, "sWaveFormat must have the WAVE chunk layout");

// The highest sample rate a sound may declare; one second of PCM is one
// streaming buffer, so the rate bounds what a player allocates.
constexpr uint32_t kMaxSoundSampleRate = 384000;

// Whether the device can play PCM of this format (PCM, 1 or 2 channels, 8 or
// 16 bits, a rate of 1 to kMaxSoundSampleRate, block align matching).  A
// refusal is logged as an error naming `what`.
bool IsPlayableSoundFormat(const sWaveFormat& format, const char* what);

// The abstract reader.
class cSoundFormatReader {
public:
    cSoundFormatReader() = default;
    cSoundFormatReader(const cSoundFormatReader&) = delete;
    cSoundFormatReader& operator=(const cSoundFormatReader&) = delete;

    // Answers false (no reader here is ever locked).
    virtual bool IsLocked() { return false; }
    // Length in seconds.
    virtual float GetLength() = 0;
    // Size of the whole decoded PCM in bytes.
    virtual int GetSoundDataSize() = 0;
    virtual const sWaveFormat* GetFormat() const = 0;
    virtual ~cSoundFormatReader();
    // ended := false, position := the data start, total := 0; looped and
    // optional stay as they are.
    virtual void Restart(sSoundFormatData& data);
    // Seeks the reader's source stream to that absolute byte position.
    virtual void SetStreamPosition(unsigned long position) = 0;
    // Copies up to `bytes` bytes of PCM from the record's position into the
    // buffer, advances the record and answers the count.  A looped record
    // wraps to the start within the call; a looped read whose restart brings
    // no bytes is cut short (logged once).  Safe from several threads: reads
    // of one reader are serialised.
    virtual int Read(sSoundFormatData& data, void* buffer, int bytes) = 0;
    // position := frame, ended := false.
    virtual void SeekPcm(sSoundFormatData& data, int frame);
    // The low 32 bits of the position.
    virtual int TellPcm(sSoundFormatData& data);

    // (bytes × 8 / bits per sample) / channels, truncating; 0 for a format
    // without bits or channels.
    int ConvertByteToPcm(int bytes) const;
    // channels × (frames × bits per sample / 8).
    int ConvertPcmToByte(int frames) const;
    // The frame count of the whole sound.
    int GetPcmCount();

    // Decodes the whole sound into memory, once (later calls do nothing).
    // Players already running keep streaming; players that start afterwards
    // play the block.  It decodes in slices, so players streaming the same
    // reader meanwhile wait for one slice at most.  The block holds the
    // sound once, as far as it decodes (never more than GetSoundDataSize),
    // and takes memory as it fills; `looped` changes nothing.
    void cache(bool looped);
    bool IsCached() const;
    // The decoded block, or null while the reader is not cached.  The block
    // never changes once published; holders may keep it past the reader.
    std::shared_ptr<const std::vector<unsigned char>> GetCache() const;

    int64_t GetDataStart() const { return m_dataStart; }

protected:
    // Where Restart puts the position.
    int64_t m_dataStart = 0;

private:
    mutable std::mutex m_cacheLock;
    std::shared_ptr<const std::vector<unsigned char>> m_cache;
};

// A reader factory: answers a new reader that owns the stream, or null and
// leaves the stream (at any position) to the caller.
typedef cSoundFormatReader* (*tSoundFormatFactory)(cStream* stream);

// The ordered list of reader factories; the first that accepts a sound's
// bytes makes its reader.
class cFormatCreator : public Singletone<cFormatCreator> {
public:
    // Appends the factory unless it is listed already (answers whether it
    // was added).
    bool Add(tSoundFormatFactory factory);
    // The factories in order (a copy: loads run on loader threads).
    std::vector<tSoundFormatFactory> GetFactories() const;

private:
    mutable std::mutex m_lock;
    std::vector<tSoundFormatFactory> m_factories;
};

class cSoundResource : public cResource {
public:
    cSoundResource(const std::string& name, const cResourceLoader& loader);
    ~cSoundResource() override;

    // Makes the reader from the resource's bytes; true when a factory
    // accepted them.  A refused sound keeps no reader (logged) and plays
    // nothing.
    bool Load() override;
    // Deletes the reader (and with it any cache).
    bool Unload() override;
    void RegisterObject() override;
    void UnregisterObject() override;
    // Sounds are stored as they are: compressing them buys nothing and
    // would force a copy into memory at every load.
    bool IsArchivingAllowed() override { return false; }
    const char* GetType() override { return "sound"; }

    // The type "sound", the extensions "vag", "wav" and "ogg", and the Ogg
    // and WAVE factories (in that order).  Safe to call more than once.
    static void Register(cResourceManager* manager);

    // Tries the factories on the stream in order, seeking it back between
    // them; takes ownership of the stream in every case (deleted when no
    // factory accepts it).
    cSoundFormatReader* create_reader(cStream* stream);

    // Decodes the sound into memory (cSoundFormatReader::cache) when it has
    // a reader.
    void Cache(bool looped);

    // Null before Load, after Unload and when no factory accepted the data.
    cSoundFormatReader* GetReader() const { return m_reader; }

protected:
    // Replaces the reader (the old one is deleted unless it is the same).
    void SetReader(cSoundFormatReader* reader);

    cSoundFormatReader* m_reader = nullptr;  // owned
};
