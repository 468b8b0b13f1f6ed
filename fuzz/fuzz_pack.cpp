// Resource packs: any bytes mounted as a pack file, every entry loaded (and
// so read, uncompressed and parsed by its type) and released.
#include "fuzz_support.h"
#include "pack_writer.h"
#include "resource.h"
#include "resource_file.h"
#include "resource_manager.h"
#include "srt_resource.h"
#include "xml.h"

#include <fstream>

FUZZ_SEEDS(seeds)
{
    cPackWriter writer("Zlib");
    writer.AddEntry("data", "plain", "stored as it is");
    // A run of 3000 equal characters compresses well, so this entry's stored size differs clearly
    // from its 3003 bytes unpacked, while the entries around it cover plain and zero-length data.
    writer.AddEntry("data", "packed", std::string(3000, 'z') + "end", "Zlib");
    writer.AddEntry("data", "empty", "");
    cXmlFile doc("settings");
    doc.root()->create_child("item")->create_attrib("id")->value = "a";
    cMemoryStream xml;
    cXmlFile::SaveNodeBinary(&xml, doc.root());
    writer.AddEntry("xml", "settings", std::string(reinterpret_cast<const char*>(xml.data()), xml.size()), "Zlib");
    writer.AddEntry("subtilte", "lines", "1\n00:00:01,000 --> 00:00:02,500\nhello\n\n");
    cMemoryStream pack;
    writer.Write(&pack);
    seeds.Add("game.pak", pack);

    cPackWriter plain;
    plain.AddEntry("data", "one", "x");
    cMemoryStream small;
    plain.Write(&small);
    seeds.Add("plain.pak", small);
}

FUZZ_TARGET(data, size)
{
    // The path and the registration are static, so they are set up once per process. The resource
    // root is the scratch folder, which lets the mount below name the pack as just "fuzz.pak".
    static const std::string path = FuzzScratch() + "/fuzz.pak";
    static const bool registered = [] {
        cSrtResource::Register();
        Singletone<cResourceManager>::instance()->SetResourceRoot(FuzzScratch());
        return true;
    }();
    (void)registered;
    {
        // The block closes the stream, so the bytes are written out before the pack is mounted.
        // Truncating keeps the tail of a longer earlier input from staying in the file.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    cResourceFile mount("fuzz.pak");
    for (cResource* resource : mount.GetResources()) {
        // Save runs between AddRef and Release so that the entry is held while its content is
        // written out; each AddRef needs its Release.
        resource->AddRef();
        cMemoryStream saved;
        resource->Save(&saved);
        resource->Release();
    }
}
