// Resource packs side by side with the plain code they stand on
// (bench_compare.h):
//
//   PackRead/zlib      every entry of a pack of 400 compressed entries
//                      (2-16 KB each) read through its resource loader,
//                      against a read at the entry's offset and zlib's
//                      uncompress, from a raw index
//   PackRead/plain     the same for 400 entries stored as they are
//   PackMount          mounting a pack of 2,000 entries (the resources made
//                      and registered, then the mount dropped), against
//                      reading the header, inflating the directory and
//                      indexing the entries by name in a hash table
//   PackBuild/N        a pack built from a folder of N small files (2,500 to
//                      20,000), against reading, compressing and indexing the
//                      same files and writing them out; per_file_us tells
//                      whether the cost per file stays flat as N grows
//
//     scripts/bench packs
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_compare.h"
#include "file.h"
#include "pack_builder.h"
#include "pack_writer.h"
#include "resource.h"
#include "resource_file.h"
#include "resource_manager.h"
#include "stream.h"
#include "utils.h"

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// A folder of this run's files, removed at exit.
std::string Scratch()
{
    // Never destroyed: the exit handler still needs it.
    static const std::string* dir = [] {
        const std::string* d = new std::string("/tmp/bench_packs_" + std::to_string(::getpid()));
        ::mkdir(d->c_str(), 0755);
        std::atexit([] { ::nftw(Scratch().c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); });
        return d;
    }();
    return *dir;
}

// Text that compresses as the game's data does (about 3:1).
std::string Content(uint32_t seed, size_t bytes)
{
    static const char* const words[] = {"tile", "bonus", "level", "score", "chain", "bomb", "star",
                                        "time", "move", "gem", "swap", "combo", "row", "column"};
    std::string s;
    uint32_t x = seed * 2654435761u + 1;
    while (s.size() < bytes) {
        x = x * 1664525u + 1013904223u;
        s += words[(x >> 16) % 14];
        s += (x & 7) == 0 ? '\n' : ' ';
        s += std::to_string((x >> 8) & 0x3FF);
        s += ' ';
    }
    s.resize(bytes);
    return s;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool ReadFile(const std::string& path, std::string& out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fseek(f, 0, SEEK_END);
    out.resize(size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    const bool ok = out.empty() || std::fread(&out[0], 1, out.size(), f) == out.size();
    std::fclose(f);
    return ok;
}

// A pack written once per kind, with its layout (the raw index).
struct sPack {
    std::string path;
    sPackLayout layout;
    bool ok = false;
};

sPack& Pack(const std::string& kind, int entries, bool compressed)
{
    static std::unordered_map<std::string, std::unique_ptr<sPack>> packs;
    std::unique_ptr<sPack>& p = packs[kind];
    if (!p) {
        p.reset(new sPack());
        p->path = Scratch() + "/" + kind + ".pack";
        cPackWriter writer("Zlib");
        for (int i = 0; i < entries; ++i) {
            const size_t size = 2048 + size_t(i * 7919) % 14336;
            writer.AddEntry("data", "entry_" + std::to_string(i), Content(uint32_t(i), size),
                            compressed ? "Zlib" : "");
        }
        p->ok = writer.WriteFile(p->path, &p->layout);
    }
    return *p;
}

// --- reading entries ---------------------------------------------------------

void PackRead(benchmark::State& state, bool compressed)
{
    sPack& pack = Pack(compressed ? "read_zlib" : "read_plain", 400, compressed);
    cResourceFile mount(pack.path);
    if (!pack.ok || mount.GetResources().size() != pack.layout.entries.size()) {
        state.SkipWithError("the pack does not mount");
        return;
    }
    FILE* raw = std::fopen(pack.path.c_str(), "rb");
    cMemoryStream ours;
    std::vector<unsigned char> stored, plain;
    size_t bytes = 0;
    bench::Compare(
        state,
        [&] {
            for (cResource* r : mount.GetResources()) {
                r->GetLoader().Load(ours);
                bytes += ours.size();
            }
        },
        [&] {
            for (const sResourceFileHeader& e : pack.layout.entries) {
                stored.resize(e.size);
                if (::pread(::fileno(raw), stored.data(), e.size, off_t(e.offset)) != ssize_t(e.size))
                    continue;
                if (!compressed) {
                    plain.assign(stored.begin(), stored.end());
                } else {
                    // Our zlib blocks: the plain size, then the zlib stream.
                    uLongf size = utils::ReadLE32(stored.data());
                    plain.resize(size);
                    uncompress(plain.data(), &size, stored.data() + 4, uLong(e.size - 4));
                }
                bytes += plain.size();
            }
        });
    benchmark::DoNotOptimize(bytes);
    std::fclose(raw);
}

BENCHMARK_CAPTURE(PackRead, zlib, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PackRead, plain, false)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- mounting ----------------------------------------------------------------

struct sRawIndex {
    std::vector<std::string> methods, types, names;
    std::vector<sResourceFileHeader> entries;
    std::unordered_map<std::string, size_t> byName;
};

bool ReadTable(const unsigned char*& p, const unsigned char* end, std::vector<std::string>& table)
{
    if (end - p < 4)
        return false;
    uint32_t n = utils::ReadLE32(p);
    p += 4;
    table.clear();
    table.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (end - p < 4)
            return false;
        const uint32_t len = utils::ReadLE32(p);
        p += 4;
        if (uint32_t(end - p) < len)
            return false;
        table.emplace_back(reinterpret_cast<const char*>(p), len);
        p += len;
    }
    return true;
}

// The pack's header, directory and entry table read by hand.
bool RawMount(const std::string& path, sRawIndex& index)
{
    std::string file;
    if (!ReadFile(path, file) || file.size() < 16)
        return false;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(file.data());
    const uint32_t methodLength = utils::ReadLE32(b + 4);
    const unsigned char* at = b + 8 + methodLength;
    const uint32_t stored = utils::ReadLE32(at);
    at += 4;
    uLongf plainSize = utils::ReadLE32(at);
    std::vector<unsigned char> directory(plainSize);
    if (uncompress(directory.data(), &plainSize, at + 4, stored - 4) != Z_OK)
        return false;
    at += stored;
    const unsigned char* p = directory.data();
    const unsigned char* end = p + directory.size();
    if (!ReadTable(p, end, index.methods) || !ReadTable(p, end, index.types) || !ReadTable(p, end, index.names))
        return false;
    const uint32_t count = utils::ReadLE32(at);
    at += 4;
    index.entries.resize(count);
    index.byName.clear();
    index.byName.reserve(count);
    for (uint32_t i = 0; i < count; ++i, at += 20) {
        sResourceFileHeader& e = index.entries[i];
        e.offset = utils::ReadLE32(at);
        e.size = utils::ReadLE32(at + 4);
        e.typeIndex = utils::ReadLE32(at + 8);
        e.nameIndex = utils::ReadLE32(at + 12);
        e.methodIndex = utils::ReadLE32(at + 16);
        if (e.nameIndex < index.names.size())
            index.byName[index.names[e.nameIndex]] = i;
    }
    return true;
}

void PackMount(benchmark::State& state)
{
    sPack& pack = Pack("mount", 2000, true);
    sRawIndex check;
    if (!pack.ok || !RawMount(pack.path, check) || check.entries.size() != 2000) {
        state.SkipWithError("the pack does not mount");
        return;
    }
    bench::Compare(
        state,
        [&] {
            std::unique_ptr<cResourceFile> mount(new cResourceFile(pack.path));
            benchmark::DoNotOptimize(mount->GetResources().size());
        },
        [&] {
            sRawIndex index;
            benchmark::DoNotOptimize(RawMount(pack.path, index));
        });
}

BENCHMARK(PackMount)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- building ----------------------------------------------------------------

// A folder of n small data files in 50 sub-folders.
std::string Folder(int n)
{
    const std::string dir = Scratch() + "/files_" + std::to_string(n);
    struct stat info;
    if (::stat(dir.c_str(), &info) == 0)
        return dir;
    ::mkdir(dir.c_str(), 0755);
    for (int i = 0; i < n; ++i) {
        const std::string sub = dir + "/part_" + std::to_string(i % 50);
        if (i < 50)
            ::mkdir(sub.c_str(), 0755);
        WriteFile(sub + "/item_" + std::to_string(i) + ".dat", Content(uint32_t(i), 200 + size_t(i % 7) * 60));
    }
    return dir;
}

// What a pack builder does at the least: the folder walked in name order,
// each file read, compressed and indexed by name, the whole written out.
bool RawBuild(const std::string& folder, const std::string& out)
{
    std::vector<std::string> dirs{folder};
    std::unordered_map<std::string, uint32_t> names;
    std::string data, index, bytes;
    for (size_t d = 0; d < dirs.size(); ++d) {
        DIR* dir = ::opendir(dirs[d].c_str());
        if (!dir)
            return false;
        std::vector<std::string> subs, files;
        while (dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            (e->d_type == DT_DIR ? subs : files).push_back(e->d_name);
        }
        ::closedir(dir);
        std::sort(subs.begin(), subs.end());
        std::sort(files.begin(), files.end());
        for (const std::string& s : subs)
            dirs.push_back(dirs[d] + "/" + s);
        for (const std::string& f : files) {
            if (!ReadFile(dirs[d] + "/" + f, bytes))
                return false;
            uLongf room = compressBound(uLong(bytes.size()));
            const size_t at = data.size();
            data.resize(at + 4 + room);
            utils::WriteLE32(reinterpret_cast<unsigned char*>(&data[at]), uint32_t(bytes.size()));
            compress(reinterpret_cast<Bytef*>(&data[at + 4]), &room, reinterpret_cast<const Bytef*>(bytes.data()),
                     uLong(bytes.size()));
            data.resize(at + 4 + room);
            const std::string name = f.substr(0, f.rfind('.'));
            names.emplace(name, uint32_t(names.size()));
            index += name;
            index.append(20, '\0');
        }
    }
    return WriteFile(out, index + data);
}

void PackBuild(benchmark::State& state)
{
    const int n = int(state.range(0));
    const std::string folder = Folder(n);
    const std::string ours = Scratch() + "/built_ours.pack", peer = Scratch() + "/built_raw.pack";
    bool ok = true;
    bench::Compare(
        state,
        [&] {
            cPackBuilder builder;
            ok = builder.AddFolder(folder) && builder.Write(ours) && ok;
        },
        [&] { ok = RawBuild(folder, peer) && ok; });
    if (!ok)
        state.SkipWithError("the pack was not built");
    state.counters["per_file_us"] = 1000.0 * state.counters["ours_ms"] / n;
}

BENCHMARK(PackBuild)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
