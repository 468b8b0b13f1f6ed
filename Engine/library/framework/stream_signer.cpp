/*
 * Frames a payload as its size, its Adler-32 checksum and then its bytes, and reads such a frame
 * back. Both methods have to keep the same order of fields.
 */
#include "stream_signer.h"

#include <algorithm>
#include <cstdint>

#include "stream.h"
#include "utils.h"

void StreamSigner::WriteToFile(cMemoryStream& payload, cStream& out)
{
    const uint32_t size = payload.size();
    out.put(size);
    out.put(utils::CalculateAdler32Hash(payload.data(), size));
    if (size != 0)
        out.write(payload.data(), size);
}

bool StreamSigner::ReadFromFile(cStream& in, cMemoryStream& payload)
{
    // Measured before the two reads below use up these 8 bytes.
    const bool header = in.remaining() >= 8;
    const uint32_t size = in.get<uint32_t>();
    const uint32_t checksum = in.get<uint32_t>();
    payload.resize(0);
    payload.seek(0, SEEK_OFFSET_BEGIN);
    if (payload.capacity() < kReserve)
        payload.reserve(kReserve);
    // A damaged size never makes us allocate more than the file holds.
    const unsigned long wanted = std::min<unsigned long>(size, in.remaining());
    payload.resize(wanted);
    const unsigned long copied = wanted != 0 ? in.read(payload.data(), wanted) : 0;
    // A short read keeps only what arrived: a size of 100 with 60 bytes left gives a payload of 60
    // and the result false.
    payload.resize(copied);
    payload.seek(0, SEEK_OFFSET_BEGIN);
    return header && copied == size &&
           utils::CalculateAdler32Hash(payload.data(), static_cast<unsigned int>(copied)) == checksum;
}
