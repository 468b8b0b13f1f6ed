#pragma once
// The envelope around every saved profile file: the payload's size and its
// Adler-32 checksum in front of it.  It detects damage only (a cut file, a
// changed byte); it is no protection against deliberate changes.
//
//     u32 payload size      u32 Adler-32 of the payload      payload
//
//     cMemoryStream payload;  ...build the record...
//     cMemoryStream file;
//     StreamSigner::WriteToFile(payload, file);
//
//     cMemoryStream record;
//     if (StreamSigner::ReadFromFile(file_stream, record)) ...read the record...
class cMemoryStream;
class cStream;

class StreamSigner {
public:
    // Writes the size, the checksum and the payload's bytes.
    static void WriteToFile(cMemoryStream& payload, cStream& out);
    // Reads an envelope from the stream's position: copies at most the
    // stated number of bytes (never more than the stream holds) into
    // `payload` and answers true, with `payload` rewound, only when the
    // stream holds at least the 8 header bytes, the whole stated payload was
    // there and its checksum matches.
    static bool ReadFromFile(cStream& in, cMemoryStream& payload);

    // What ReadFromFile reserves in the payload stream up front (1 MiB).
    static constexpr unsigned long kReserve = 1048576;
};
