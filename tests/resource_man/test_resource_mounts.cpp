// Mounting resource packs and loose folders: lookups, precedence between
// sources, damaged packs and loose files that go away.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "pack_writer.h"
#include "resource.h"
#include "resource_file.h"
#include "resource_manager.h"
#include "support_resource_fixtures.h"

namespace {

// Writes packs and loose folders into a scratch directory, mounts them through the shared manager
// and checks what the mounted names then yield. Content is mostly read back through DataOf, which
// holds a handle only for the call and answers "<missing>" for an empty one, so an absent resource
// differs from one holding no bytes. Byte-exact damage relies on the layout that PackBytes fills
// in while building a pack. Mounts, registrations and the resource root live in singletons, so a
// test that resets them must set the root again before it mounts.
std::string DataOf(const char* name)
{
    res_ptr<cDataResource> r(name);
    if (r.empty())
        return "<missing>";
    return StreamText(r->GetStream());
}

// Puts one entry of each sort in a single pack: plain, compressed, probe, unregistered type and
// empty. The unregistered type is still readable as a data resource, which is why DataOf("other")
// finds it.
TEST_F(ResourceTest, PackEntriesBecomeResourcesReadOnDemand)
{
    cPackWriter writer("Zlib");
    ASSERT_TRUE(writer.AddEntry("data", "plain", "stored as it is"));
    ASSERT_TRUE(writer.AddEntry("data", "packed", std::string(5000, 'z') + "end", "Zlib"));
    ASSERT_TRUE(writer.AddEntry("probe", "probed", "probe bytes"));
    ASSERT_TRUE(writer.AddEntry("not_registered", "other", "x"));
    ASSERT_TRUE(writer.AddEntry("data", "empty", ""));
    sPackLayout layout;
    dir.Write("game.pak", PackBytes(writer, &layout));

    ASSERT_TRUE(Manager()->LoadFile("game.pak"));
    EXPECT_TRUE(Manager()->LoadFile("game.pak"));  // already mounted: nothing new, no duplicates
    EXPECT_TRUE(Manager()->IsMounted("game.pak"));

    EXPECT_EQ(DataOf("plain"), "stored as it is");
    EXPECT_EQ(DataOf("packed"), std::string(5000, 'z') + "end");
    EXPECT_EQ(DataOf("other"), "x");
    EXPECT_EQ(DataOf("empty"), "");
    res_ptr<cProbeResource> probe("probed");
    ASSERT_FALSE(probe.empty());
    EXPECT_EQ(probe->bytes, "probe bytes");

    // A compressed entry reports its stored size; a plain entry is read in
    // place and stops at its window.
    cDataResource* packed = Manager()->GetRawPtr<cDataResource>("packed");
    // entries[1] is "packed", since the layout lists entries in the order they were added. The
    // 5003 bytes of content shrink when stored, and the loader must report the stored figure.
    EXPECT_EQ(packed->GetLoader().GetDataSize(), layout.entries[1].size);
    EXPECT_EQ(packed->GetLoader().GetMethod(), "Zlib");
    cDataResource* plain = Manager()->GetRawPtr<cDataResource>("plain");
    cStream* window = plain->GetLoader().AcquireData();
    ASSERT_NE(window, nullptr);
    // The content was already read above through DataOf, so the window is rewound instead of
    // relying on where its position was left.
    window->seek(0, SEEK_OFFSET_BEGIN);
    EXPECT_EQ(ReadAll(window), "stored as it is");
    char byte;
    // Other entries share the file with this one. A read at the end of the window must give 0
    // bytes and not run on into whatever follows.
    EXPECT_EQ(window->read(&byte, 1), 0u);
}

TEST_F(ResourceTest, PackMagicAndEmptyPacks)
{
    cPackWriter writer;
    ASSERT_TRUE(writer.AddEntry("data", "r_magic", "r"));
    std::string bytes = PackBytes(writer);
    // The first byte of the magic is varied below while the other three stay: "RDFZ" is accepted
    // like "VDFZ", "XDFZ" is refused.
    ASSERT_EQ(bytes.substr(0, 4), "VDFZ");
    bytes[0] = 'R';
    dir.Write("r.pak", bytes);
    EXPECT_TRUE(Manager()->LoadFile("r.pak"));
    EXPECT_EQ(DataOf("r_magic"), "r");

    bytes[0] = 'X';
    dir.Write("x.pak", bytes);
    {
        LogCapture log;
        EXPECT_FALSE(Manager()->LoadFile("x.pak"));
        EXPECT_NE(log.Text().find("): Error: cResourceFile::Load MAKE_ID dont match"), std::string::npos);
    }
    // A refused pack must leave no trace in the mount table, or a later LoadFile of the same name
    // would count as already mounted.
    EXPECT_FALSE(Manager()->IsMounted("x.pak"));

    // A well-formed pack without entries answers false, and so does an empty folder: LoadFile
    // reports success only when there is something to mount.
    dir.Write("empty.pak", PackBytes(cPackWriter()));
    EXPECT_FALSE(Manager()->LoadFile("empty.pak"));
    ASSERT_EQ(mkdir(dir.Abs("emptydir").c_str(), 0755), 0);
    EXPECT_FALSE(Manager()->LoadFile("emptydir"));
    // Capturing starts only here, so the empty text proves that an unknown name is refused
    // silently, unlike the bad magic above.
    LogCapture log;
    EXPECT_FALSE(Manager()->LoadFile("no_such_name"));
    EXPECT_EQ(log.Text(), "");
}

// A pack is outside input: each damage is refused with a logged error, the
// sound entries are mounted, and nothing reads outside the file (ASan).
TEST_F(ResourceTest, DamagedPacksMountWhatIsSound)
{
    cPackWriter writer;
    ASSERT_TRUE(writer.AddEntry("data", "alpha", "alpha-bytes"));
    ASSERT_TRUE(writer.AddEntry("data", "beta", "beta-bytes"));
    ASSERT_TRUE(writer.AddEntry("data", "gamma", "gamma-bytes", "Zlib"));
    sPackLayout layout;
    const std::string good = PackBytes(writer, &layout);
    const size_t table = layout.entryTableOffset;
    // An entry record is 20 bytes, five 32-bit words: 0 offset, 1 size, 2 type index, 3 name
    // index, 4 method index. For example field(1, 2), the type index of "beta", is table + 20 + 8.
    auto field = [&](int entry, int word) { return table + 20 * entry + 4 * word; };
    // Where the tables of the (plain) directory block begin.
    auto tableSize = [](const std::vector<std::string>& t) {
        // A string table is a 4-byte count, then a 4-byte length and the characters of each
        // string. The table {"", "Zlib"} takes 4 + 4 + 8 = 16 bytes.
        size_t n = 4;
        for (const std::string& s : t)
            n += 4 + s.size();
        return n;
    };
    // One 4-byte word opens the directory block; the tables of methods, types and names follow it
    // in that order. These offsets hold only while the directory is stored plain.
    const size_t typesAt = layout.directoryOffset + 4 + tableSize(layout.methods);
    const size_t namesAt = typesAt + tableSize(layout.types);

    // A second pack with a compressed directory serves the cases that damage the compressed bytes
    // or the method name.
    cPackWriter zipped("Zlib");
    ASSERT_TRUE(zipped.AddEntry("data", "alpha", "alpha-bytes"));
    sPackLayout zippedLayout;
    const std::string goodZipped = PackBytes(zipped, &zippedLayout);

    // One kind of damage: make builds the broken file, mounts is the expected answer of LoadFile,
    // present lists the entries that must survive, and logged is a piece of the expected error
    // text.
    struct Case {
        const char* what;
        std::function<std::string()> make;
        bool mounts;
        std::vector<const char*> present;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"truncated in the method length", [&] { return good.substr(0, 6); }, false, {}, "truncated or damaged"},
        {"truncated in the directory", [&] { return good.substr(0, layout.directoryOffset + 10); }, false, {},
         "truncated or damaged"},
        {"method length beyond the file",
         [&] {
             std::string b = good;
             // The length of the directory method name sits at offset 4, right after the magic.
             PutU32At(b, 4, 0xFFFFFFF0u);
             return b;
         },
         false, {}, "truncated or damaged"},
        {"entry count missing", [&] { return good.substr(0, layout.entryCountOffset + 2); }, false, {},
         "entry count"},
        {"type index past the table",
         [&] {
             std::string b = good;
             // The pack has the single type "data", so only index 0 is valid. Only the entry that
             // carries the bad index is dropped.
             PutU32At(b, field(1, 2), 7);
             return b;
         },
         true, {"alpha", "gamma"}, "entry 1 skipped: type index"},
        {"name index past the table",
         [&] {
             std::string b = good;
             // Three names give the indices 0 to 2, so 3 is the first one out of range and catches
             // a check that is off by one.
             PutU32At(b, field(0, 3), 3);
             return b;
         },
         true, {"beta", "gamma"}, "entry 0 skipped: name index"},
        {"method index past the table",
         [&] {
             std::string b = good;
             // With the top bit set, this index would be negative as a signed number and slip
             // under a plain "less than count" test.
             PutU32At(b, field(2, 4), 0x80000000u);
             return b;
         },
         true, {"alpha", "beta"}, "entry 2 skipped: method index"},
        {"offset past the file",
         [&] {
             std::string b = good;
             // The smallest offset that lies beyond the end of the file, again aimed at the
             // boundary.
             PutU32At(b, field(1, 0), static_cast<uint32_t>(good.size()) + 1);
             return b;
         },
         true, {"alpha", "gamma"}, "entry 1 skipped: data offset"},
        {"size overflowing the offset",
         [&] {
             std::string b = good;
             // Offset plus size comes to 0x100000001, which wraps to 1 in 32 bits. A bounds check
             // that adds the two in 32 bits would accept this entry.
             PutU32At(b, field(0, 1), 0xFFFFFFFFu - layout.entries[0].offset + 2);
             return b;
         },
         true, {"beta", "gamma"}, "entry 0 skipped: data reach"},
        {"data cut off at the end",
         [&] { return good.substr(0, good.size() - 3); },
         true, {"alpha", "beta"}, "entry 2 skipped: data reach"},
        {"entry table cut in the second entry",
         [&] { return good.substr(0, table + 20 + 7); },
         false, {}, "declares 3 entries"},
        {"entry count far beyond the file",
         [&] {
             std::string b = good;
             // The three real records must still mount even though the declared count, 2147483647,
             // could not fit in the file.
             PutU32At(b, layout.entryCountOffset, 0x7FFFFFFFu);
             return b;
         },
         true, {"alpha", "beta", "gamma"}, "declares 2147483647 entries"},
        {"directory names table cut short",
         [&] {
             // Plain directory: the names table claims one name more than
             // it holds; the names read in full are kept.
             std::string b = good;
             // The count becomes 4 while three names follow, so the read of the fourth runs out
             // after all the names in use are known.
             PutU32At(b, namesAt, 4);
             return b;
         },
         true, {"alpha", "beta", "gamma"}, "directory of"},
        {"directory types table count beyond the block",
         [&] {
             std::string b = good;
             // Names begin where the types end, so a types table that cannot be walked costs the
             // names as well and nothing mounts.
             PutU32At(b, typesAt, 1000000);
             return b;
         },
         false, {}, "directory of"},
        {"compressed directory damaged",
         [&] {
             std::string b = goodZipped;
             // The first 10 bytes of the block stay intact and the rest, up to the entry count, is
             // altered. XOR with a nonzero value changes every byte it touches.
             for (size_t i = zippedLayout.directoryOffset + 10; i < zippedLayout.entryCountOffset; ++i)
                 b[i] = static_cast<char>(b[i] ^ 0x5A);
             return b;
         },
         false, {}, "zlib uncompression failed"},
        {"directory method unknown",
         [&] {
             std::string b = goodZipped;
             // Offset 8 is the first letter of the method name: 4 bytes of magic and 4 of length
             // come before it.
             b[8] = 'z';  // "zlib" is not "Zlib"
             return b;
         },
         false, {}, "archiver method not found "},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case reuses the name bad.pak. Without the reset, a pack mounted by an earlier case
        // would count as already mounted and its entries would still be found.
        ResetSingletons();
        Manager()->SetResourceRoot(dir.path());
        dir.Write("bad.pak", c.make());
        std::string text;
        {
            LogCapture log;
            EXPECT_EQ(Manager()->LoadFile("bad.pak"), c.mounts);
            text = log.Text();
        }
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
        EXPECT_NE(text.find("Error"), std::string::npos);
        // All three names are checked both ways, so an entry that should have been skipped but was
        // mounted fails the test too.
        for (const char* name : {"alpha", "beta", "gamma"}) {
            bool expected = false;
            for (const char* p : c.present)
                expected = expected || std::string(p) == name;
            EXPECT_EQ(Manager()->IsExists<cDataResource>(name), expected) << name;
            if (expected) {
                EXPECT_EQ(DataOf(name), std::string(name) + "-bytes");
            }
        }
    }
}

// Mounting does not unpack entries, so damage inside one shows up only when it is loaded. The
// handle must still be non-empty and hold its reference, so that taking and releasing stay
// balanced after a failed load.
TEST_F(ResourceTest, DamagedCompressedEntryLoadsAsFailedButReferenced)
{
    cPackWriter writer;
    ASSERT_TRUE(writer.AddEntry("data", "broken", std::string(300, 'q'), "Zlib"));
    ASSERT_TRUE(writer.AddEntry("data", "fine", "ok"));
    sPackLayout layout;
    std::string bytes = PackBytes(writer, &layout);
    // The first 6 stored bytes are kept and the rest overwritten, strictly within this entry, so
    // that "fine" in the same pack remains readable.
    for (uint32_t i = 6; i < layout.entries[0].size; ++i)
        bytes[layout.entries[0].offset + i] = static_cast<char>(0xA5);
    dir.Write("p.pak", bytes);
    ASSERT_TRUE(Manager()->LoadFile("p.pak"));
    LogCapture log;
    res_ptr<cDataResource> broken("broken");
    ASSERT_FALSE(broken.empty());
    EXPECT_EQ(broken->ref_count(), 1);
    EXPECT_EQ(broken->GetStream().size(), 0u);
    // Asking again must fail again: the failed first attempt may not leave the resource marked as
    // loaded.
    EXPECT_FALSE(broken->Load());
    EXPECT_NE(log.Text().find("zlib uncompression failed"), std::string::npos);
    EXPECT_EQ(DataOf("fine"), "ok");
}

// ---------------------------------------------------------------------------
// Precedence between sources

TEST_F(ResourceTest, LaterSourcesOverrideWithinAClass)
{
    cPackWriter first;
    ASSERT_TRUE(first.AddEntry("data", "shared", "from the pack"));
    ASSERT_TRUE(first.AddEntry("data", "pack_only", "p"));
    // Names are separate per class, so this probe neither clashes with the data resource "shared"
    // nor is replaced by the folder's file.
    ASSERT_TRUE(first.AddEntry("probe", "shared", "a probe of the same name"));
    dir.Write("first.pak", PackBytes(first));
    dir.Write("second/shared.bin", "from the folder");
    dir.Write("second/folder_only.bin", "f");

    // The mount order is what is tested: the source mounted later supplies "shared", while names
    // found in only one source stay available.
    ASSERT_TRUE(Manager()->LoadFile("first.pak"));
    std::string text;
    {
        LogCapture log;
        ASSERT_TRUE(Manager()->LoadFile("second"));
        text = log.Text();
    }
    // One warning, for the data class only: the type right-aligned in 15
    // characters, two blanks, the name quoted.
    EXPECT_EQ(CountOf(text, "Duplicated"), 1) << text;
    EXPECT_NE(text.find("Warning: Duplicated:            data  \"shared\""), std::string::npos) << text;

    EXPECT_EQ(DataOf("shared"), "from the folder");
    EXPECT_EQ(DataOf("pack_only"), "p");
    EXPECT_EQ(DataOf("folder_only"), "f");
    res_ptr<cProbeResource> probe("shared");
    EXPECT_EQ(probe->bytes, "a probe of the same name");
}

TEST_F(ResourceTest, FolderWalkOrderIsByNameSubfoldersFirst)
{
    // Subfolders are walked before the files of a folder, each in name
    // order, so the later one of equal names is fixed whatever the file
    // system lists first.
    dir.Write("tree/x.bin", "top level");
    dir.Write("tree/b/x.bin", "in b");
    dir.Write("tree/a/x.bin", "in a");
    dir.Write("tree/a/deep/y.bin", "deep in a");
    dir.Write("tree/c/y.bin", "in c");
    // Hidden at the top and again below c, so the skipping must work at each depth, including
    // folders inside .svn.
    dir.Write("tree/.svn/z.bin", "hidden");
    dir.Write("tree/c/.svn/sub/z2.bin", "hidden too");
    LogCapture log;
    ASSERT_TRUE(Manager()->LoadFile("tree"));
    // The walk goes a/deep/y, a/x, b/x, c/y, then the top-level x. That makes x a duplicate twice
    // and y once, three in all, and the last one met wins.
    EXPECT_EQ(CountOf(log.Text(), "Duplicated"), 3);
    EXPECT_EQ(DataOf("x"), "top level");
    EXPECT_EQ(DataOf("y"), "in c");
    EXPECT_FALSE(Manager()->IsExists<cDataResource>("z"));
    EXPECT_FALSE(Manager()->IsExists<cDataResource>("z2"));
}

// ---------------------------------------------------------------------------
// Loose files

TEST_F(ResourceTest, LooseFilesResolveAgainstTheResourceRoot)
{
    dir.Write("loose/a.bin", "content of a");
    ScratchDir elsewhere;
    // Results are gathered while the process is in the other directory and checked only after the
    // return. A failing assertion in between would leave the test and leave later tests in the
    // wrong directory.
    const std::string saved = cFileSystem::GetCurrentDirectory();
    ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
    const bool mounted = Manager()->LoadFile("loose");
    cDataResource* a = Manager()->GetRawPtr<cDataResource>("a");
    const std::string path = a ? a->GetLoader().GetPath() : std::string();
    const std::string content = DataOf("a");
    ASSERT_EQ(chdir(saved.c_str()), 0);

    EXPECT_TRUE(mounted);
    EXPECT_EQ(path, dir.Abs("loose/a.bin"));
    EXPECT_EQ(content, "content of a");
    // Read once more from the original directory: the answer may not depend on the current
    // directory in either place.
    EXPECT_EQ(DataOf("a"), "content of a");
}

TEST_F(ResourceTest, LooseFileRemovedAfterMountingFailsToLoad)
{
    dir.Write("loose/gone.bin", "soon removed");
    dir.Write("loose/gone.prb", "soon removed too");
    // Registered before the mount, so that gone.prb becomes a probe and gone.bin a data resource,
    // two classes under one name.
    Manager()->RegisterExtension("prb", "probe");
    ASSERT_TRUE(Manager()->LoadFile("loose"));
    ASSERT_EQ(std::remove(dir.Abs("loose/gone.bin").c_str()), 0);
    ASSERT_EQ(std::remove(dir.Abs("loose/gone.prb").c_str()), 0);

    LogCapture log;
    cDataResource* gone = Manager()->GetRawPtr<cDataResource>("gone");
    // The resource outlives its file: mounting recorded the name, and only access to the content
    // fails.
    ASSERT_NE(gone, nullptr);
    EXPECT_FALSE(gone->Load());
    EXPECT_EQ(gone->GetLoader().GetDataSize(), 0u);
    EXPECT_EQ(gone->GetLoader().AcquireData(), nullptr);
    EXPECT_EQ(gone->Save(nullptr), false);
    cMemoryStream sink;
    // A failed save must also leave the target untouched, hence the size check that follows.
    EXPECT_FALSE(gone->Save(&sink));
    EXPECT_EQ(sink.size(), 0u);

    res_ptr<cProbeResource> probe("gone");
    ASSERT_FALSE(probe.empty());
    // The load ran exactly once and the handle counts as one reference, although there was nothing
    // to read.
    EXPECT_EQ(probe->loads, 1);
    EXPECT_EQ(probe->ref_count(), 1);
    EXPECT_EQ(probe->bytes, "");
    EXPECT_NE(log.Text().find("cFileHandle"), std::string::npos);
}

TEST_F(ResourceTest, SaveWritesTheStoredData)
{
    cPackWriter writer;
    ASSERT_TRUE(writer.AddEntry("data", "z", "zipped content", "Zlib"));
    dir.Write("s.pak", PackBytes(writer));
    ASSERT_TRUE(Manager()->LoadFile("s.pak"));
    cMemoryStream out;
    ASSERT_TRUE(Manager()->GetRawPtr<cDataResource>("z")->Save(&out));
    // The saved bytes are the unpacked content, not the compressed block held in the pack.
    EXPECT_EQ(StreamText(out), "zipped content");
}

TEST_F(ResourceTest, FolderPackedByTheWriterMountsTheSame)
{
    Manager()->RegisterExtension("prb", "probe");
    dir.Write("src/a.prb", "probe text");
    dir.Write("src/sub/b.bin", std::string(3000, 'b'));
    dir.Write("src/empty.bin", "");
    cPackWriter writer("Zlib");
    sPackLayout layout;
    {
        cResourceFile source("src");
        ASSERT_EQ(source.GetResources().size(), 3u);
        for (cResource* r : source.GetResources())
            ASSERT_TRUE(writer.AddResource(r, true));
        ASSERT_TRUE(writer.WriteFile(dir.Abs("built.pak"), &layout));
    }
    // Both methods occur: "" for empty.bin, which is stored plain, and "Zlib" for the two files
    // with content.
    EXPECT_EQ(layout.methods, (std::vector<std::string>{"", "Zlib"}));

    ResetSingletons();
    Manager()->SetResourceRoot(dir.path());
    // The reset dropped the registration of "probe". The extension need not be registered again,
    // since the pack records each entry's type itself.
    Manager()->Register("probe", ResCreate<cProbeResource>);
    ASSERT_TRUE(Manager()->LoadFile("built.pak"));
    res_ptr<cProbeResource> a("a");
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a->bytes, "probe text");
    EXPECT_EQ(a->GetLoader().GetMethod(), "Zlib");
    EXPECT_EQ(DataOf("b"), std::string(3000, 'b'));
    EXPECT_EQ(DataOf("empty"), "");
    // An empty file is stored plain, so it loads as the empty loose file
    // does instead of as a block that inflates to nothing.
    cDataResource* empty = Manager()->GetRawPtr<cDataResource>("empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetLoader().GetMethod(), "");
    EXPECT_TRUE(empty->Load());
}

}  // namespace
