// The documents folder's "device_id": any bytes as the stored identifier.
// An identifier the file holds is read as it stands (one line of printable
// characters, at most 64) and reads back the same when written as the
// shell writes it; a file that holds none gets a fresh identifier, which
// the file then holds.
// Seeds: identifiers as the shell makes and writes them.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform.h"
#include "platform_linux.h"

FUZZ_SEEDS(seeds)
{
    seeds.Add("uuid", "3F2504E0-4F89-41D3-9A0C-0305E82C3301\n");
    seeds.Add("crlf", "stored-id-42\r\n");
    seeds.Add("longest", std::string(kDeviceIdMaxLength, 'A') + "\n");
}

FUZZ_TARGET(data, size)
{
    const std::string bytes = FuzzText(data, size);
    std::string parsed;
    const bool stored = ParseDeviceId(bytes, parsed);
    if (stored) {
        FuzzCheck(!parsed.empty() && parsed.size() <= kDeviceIdMaxLength, "an identifier is 1 to 64 characters");
        for (char c : parsed)
            FuzzCheck(c > 0x20 && c < 0x7F, "an identifier is printable, without blanks");
        std::string again;
        FuzzCheck(ParseDeviceId(parsed + "\n", again) && again == parsed, "a written identifier reads back");
    }

    // Through the shell's own reader, in a folder of its own.
    static int round = 0;
    const std::string folder = FuzzScratch() + "/device_" + std::to_string(round++);
    const std::string path = folder + "/" + kDeviceIdFile;
    unsetenv("ENGINE_DEVICE_ID");
    SetUserDirectory(folder);
    std::remove(path.c_str());
    cFileSystem::CreateDirectory_(folder);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string id;
    GetUDID(id);
    if (stored) {
        FuzzCheck(id == parsed, "a stored identifier is the device's");
    } else {
        std::string kept;
        FuzzCheck(ParseDeviceId(FuzzReadFile(path), kept) && kept == id, "a fresh identifier is stored");
    }
    std::remove(path.c_str());
    std::remove(folder.c_str());
}
