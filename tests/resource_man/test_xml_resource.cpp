// XML resources: the text form of loose files, the binary node form of pack
// entries, and damaged pack data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pack_writer.h"
#include "resource_manager.h"
#include "support_resource_fixtures.h"
#include "xml.h"
#include "xml_resource.h"
#include "xml_tree_dump.h"

namespace {

std::string BinaryOf(const cXmlNode* node)
{
    cMemoryStream s;
    EXPECT_TRUE(cXmlFile::SaveNodeBinary(&s, node));
    return StreamText(s);
}

// Nodes of a tree (elements and attributes), counted without recursion.
size_t CountNodes(const cXmlNode* root)
{
    size_t count = 0;
    // A work list instead of recursion, since a damaged record may nest as deep as its bytes
    // allow. Only elements wait here; attributes have no children and are counted on the spot.
    std::vector<const cXmlNode*> todo{root};
    while (!todo.empty()) {
        const cXmlNode* n = todo.back();
        todo.pop_back();
        ++count;
        for (const cXmlNode* a = n->first_attrib(); a; a = a->next())
            ++count;
        for (const cXmlNode* c = n->first_child(); c; c = c->next())
            todo.push_back(c);
    }
    return count;
}

std::string U32(uint32_t v)
{
    std::string s(4, '\0');
    PutU32At(s, 0, v);
    return s;
}
// A string of the binary form is its length and then its bytes, with no terminator: Str("r") takes
// 5 bytes and Str("") takes 4.
std::string Str(const std::string& text) { return U32(static_cast<uint32_t>(text.size())) + text; }

const char* const kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- tuning -->\n"
    "<settings version=\"3\" note=\"a&lt;b&amp;c\" multi=\"line&#xA;two\">\n"
    "  <first a=\"1\" b=\"2\">some text &amp; more</first>\n"
    "  <group><item n=\"1\"/><item n=\"2\"/></group>\n"
    "  <empty/>\n"
    "</settings>\n";
const char* const kTree =
    "settings(version=3,note=a<b&c,multi=line\ntwo)[first(a=1,b=2){some text & more},group[item(n=1),item(n=2)],"
    "empty]";

}  // namespace

TEST_F(ResourceTest, XmlTextAndPackFormsGiveTheSameTree)
{
    dir.Write("loose/Sub/Game_Params.XML", kDocument);
    ASSERT_TRUE(Manager()->LoadFile("loose"));
    // A raw pointer takes no reference and so triggers no load; the res_ptr below does both.
    cXmlResource* loose = Manager()->GetRawPtr<cXmlResource>("game_params");
    ASSERT_NE(loose, nullptr);
    EXPECT_STREQ(loose->GetType(), "xml");
    EXPECT_FALSE(loose->IsPackRaw());
    EXPECT_EQ(loose->root()->name, "default");  // nothing loaded before the first reference
    {
        res_ptr<cXmlResource> r("game_params");
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(DumpTree(r->root()), kTree);
    }
    // The last release frees the tree.
    EXPECT_EQ(loose->root()->first_child(), nullptr);
    EXPECT_EQ(loose->root()->first_attrib(), nullptr);

    // The expected stored form: the tree in the binary node form.
    cXmlFile parsed;
    {
        cMemoryStream text;
        const std::string doc = kDocument;
        text.write(doc.data(), doc.size());
        text.seek(0, SEEK_OFFSET_BEGIN);
        ASSERT_TRUE(parsed.Load(&text));
    }
    const std::string binary = BinaryOf(parsed.root());

    struct {
        const char* pack;
        bool compress;
        const char* method;
    } const packs[] = {{"plain.pak", false, ""}, {"zlib.pak", true, "Zlib"}};
    for (const auto& p : packs) {
        cPackWriter writer("Zlib");
        // The loose tree was freed with its last reference, so it has to be loaded again for the
        // entry. The zero ref_count after the loop shows that the writer also lets go of it.
        ASSERT_TRUE(writer.AddResource(loose, p.compress)) << p.pack;
        sPackLayout layout;
        const std::string bytes = PackBytes(writer, &layout);
        ASSERT_EQ(layout.entries.size(), 1u);
        const sResourceFileHeader& e = layout.entries[0];
        EXPECT_EQ(layout.types[e.typeIndex], "xml") << p.pack;
        EXPECT_EQ(layout.names[e.nameIndex], "game_params") << p.pack;
        EXPECT_EQ(layout.methods[e.methodIndex], p.method) << p.pack;
        if (!p.compress) {
            EXPECT_EQ(bytes.substr(e.offset, e.size), binary);
        }
        dir.Write(p.pack, bytes);
    }
    EXPECT_EQ(loose->ref_count(), 0);

    // Each pack mounted over the folder replaces the loose resource, with the
    // warning, and reads the same tree from the binary form.
    for (const auto& p : packs) {
        // A new capture for each pack, so the count below is of this mount alone. The second pack
        // replaces the entry of the first, hence one warning again.
        LogCapture log;
        ASSERT_TRUE(Manager()->LoadFile(p.pack)) << p.pack;
        char warning[64];
        std::snprintf(warning, sizeof(warning), "Duplicated: %15s  \"%s\"", "xml", "game_params");
        EXPECT_EQ(CountOf(log.Text(), warning), 1) << log.Text();
        res_ptr<cXmlResource> r("game_params");
        ASSERT_FALSE(r.empty());
        EXPECT_NE(r.get(), loose);
        EXPECT_TRUE(r->GetLoader().GetPath().empty());
        EXPECT_EQ(DumpTree(r->root()), kTree) << p.pack;
        // Saving the loaded entry gives back the stored form.
        cMemoryStream again;
        EXPECT_TRUE(r->Save(&again));
        EXPECT_EQ(StreamText(again), binary);
    }
}

// Load's result tells whether the bytes could be had, not whether they were good XML: broken and
// blank files load as empty trees, while a missing file and a failed inflate return false.
TEST_F(ResourceTest, XmlLoadOutcomes)
{
    dir.Write("loose/broken.xml", "<r><c></d></r>\n");
    dir.Write("loose/blank.xml", "");
    dir.Write("loose/gone.xml", "<r/>\n");
    ASSERT_TRUE(Manager()->LoadFile("loose"));

    // A syntax error loads as an empty root, and the load still succeeds.
    cXmlResource* broken = Manager()->GetRawPtr<cXmlResource>("broken");
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->Load());
    EXPECT_EQ(broken->root()->first_child(), nullptr);
    EXPECT_EQ(broken->root()->first_attrib(), nullptr);

    cXmlResource* blank = Manager()->GetRawPtr<cXmlResource>("blank");
    ASSERT_NE(blank, nullptr);
    EXPECT_TRUE(blank->Load());
    // An empty file still replaces the tree: the root's name goes from "default", which it has
    // before a load, to an empty one.
    EXPECT_EQ(blank->root()->name, "");

    // Bytes that cannot be had: a loose file removed since mounting, a pack
    // entry that does not inflate.
    cXmlResource* gone = Manager()->GetRawPtr<cXmlResource>("gone");
    ASSERT_NE(gone, nullptr);
    // Removed only after the mount, so the manager still lists the resource but finds no file to
    // read.
    ASSERT_EQ(unlink(dir.Abs("loose/gone.xml").c_str()), 0);
    {
        LogCapture log;
        EXPECT_FALSE(gone->Load());
    }

    // An entry that claims "Zlib" but holds something else.
    sPackLayout layout;
    cPackWriter two;
    ASSERT_TRUE(two.AddEntry("xml", "bad_zlib", "definitely not zlib data"));
    // This entry is only here to put "Zlib" in the pack's method table. The first entry has the
    // empty method at index 0, which leaves index 1 for "Zlib".
    ASSERT_TRUE(two.AddEntry("data", "uses_zlib", "x", "Zlib"));
    std::string bytes = PackBytes(two, &layout);
    PutU32At(bytes, layout.entryTableOffset + 16, 1);  // entry 0 now says "Zlib"
    ASSERT_EQ(layout.methods[1], "Zlib");
    dir.Write("bad.pak", bytes);
    ASSERT_TRUE(Manager()->LoadFile("bad.pak"));
    cXmlResource* bad = Manager()->GetRawPtr<cXmlResource>("bad_zlib");
    ASSERT_NE(bad, nullptr);
    {
        LogCapture log;
        EXPECT_FALSE(bad->Load());
    }
    EXPECT_EQ(bad->root()->first_child(), nullptr);
}

// A record is name, value, attribute count, attributes as name and value pairs, child count, then
// the children as records of the same form. Each case gives a false length or count or cuts the
// record short, and the load must still end with a tree made of what the bytes held.
TEST_F(ResourceTest, DamagedBinaryEntriesLoadSafely)
{
    cXmlNode tree("root");
    tree.value = "text";
    tree.create_attrib("k")->value = "v";
    tree.create_child("child")->create_attrib("b")->value = "2";
    tree.create_child("second");
    const std::string valid = BinaryOf(&tree);

    struct Case {
        std::string what;
        std::string data;
        std::string expectName;  // the root's name must come out as this
    };
    // A length past the end takes the bytes that are left, so the first case yields "abc". As
    // signed numbers 0x80000000 and 0xFFFFFFFF are negative; a whole valid record follows the
    // negative child count and must not be picked up as a child. The 4096 zero bytes read as 256
    // empty elements of 16 bytes each, after which both huge counts run out of data.
    std::vector<Case> cases = {
        {"huge name length", U32(0xFFFFFFFFu) + "abc", "abc"},
        {"huge value length", Str("r") + U32(0xFFFFFFF0u) + "xyz", "r"},
        {"huge attribute count", Str("r") + Str("") + U32(0x7FFFFFFFu) + Str("a") + Str("1"), "r"},
        {"negative attribute count", Str("r") + Str("") + U32(0x80000000u) + U32(0), "r"},
        {"huge child count", Str("r") + Str("") + U32(0) + U32(0x7FFFFFFFu), "r"},
        {"negative child count", Str("r") + Str("") + U32(0) + U32(0xFFFFFFFFu) + valid, "r"},
        {"nested huge child counts",
         Str("r") + Str("") + U32(0) + U32(0x7FFFFFFFu) + Str("c") + Str("") + U32(0) + U32(0x7FFFFFFFu) +
             std::string(4096, '\0'),
         "r"},
        {"huge attribute name length", Str("r") + Str("") + U32(1) + U32(0xFFFFFFFFu) + "nm", "r"},
    };
    // Every cut of a valid record.
    for (size_t n = 0; n < valid.size(); ++n)
        cases.push_back({"cut at " + std::to_string(n), valid.substr(0, n), n <= 4 ? "" : std::string("root").substr(0, n - 4)});

    // The valid record is 87 bytes, so the loop above adds cuts at 0 to 86. Up to 4 bytes the name
    // is still empty; a cut at 6 leaves the length and "ro", which is then the expected name.
    cPackWriter writer;
    for (size_t i = 0; i < cases.size(); ++i)
        ASSERT_TRUE(writer.AddEntry("xml", "damaged" + std::to_string(i), cases[i].data));
    ASSERT_TRUE(writer.AddEntry("xml", "valid", valid));
    dir.Write("damaged.pak", PackBytes(writer));
    ASSERT_TRUE(Manager()->LoadFile("damaged.pak"));

    LogCapture log;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        res_ptr<cXmlResource> r("damaged" + std::to_string(i));
        ASSERT_FALSE(r.empty()) << c.what;
        // For the 23 bytes of the huge attribute count the bound below is 23 / 8 + 2 = 4 nodes.
        // The extra 2 matter for the shortest cuts, where the root exists although the division
        // gives 0.
        const cXmlNode* root = r->root();
        // Never more than the bytes could hold: every name or value no
        // longer than the data, every record at least 8 bytes.
        EXPECT_LE(CountNodes(root), c.data.size() / 8 + 2) << c.what;
        EXPECT_LE(root->value.size(), c.data.size()) << c.what;
        EXPECT_EQ(root->name, c.expectName) << c.what;
    }
    // A truncated record keeps what came before the cut.
    res_ptr<cXmlResource> cut("damaged" + std::to_string(cases.size() - 1));
    // The last case is the cut at 86, which loses a single byte of the final child count. Both
    // children are already in the tree by then.
    ASSERT_FALSE(cut.empty());
    EXPECT_EQ(cut->root()->name, "root");
    EXPECT_EQ(cut->root()->value, "text");
    EXPECT_EQ(cut->root()->children_count(), 2);
    // Index 5 is the negative child count in the table above; a case inserted before it shifts
    // this number.
    res_ptr<cXmlResource> negative("damaged5");
    EXPECT_EQ(negative->root()->children_count(), 0);
    res_ptr<cXmlResource> good("valid");
    EXPECT_EQ(DumpTree(good->root()), DumpTree(&tree));
}

// Only entry 0 is patched, with an index far beyond the tables. The mount as a whole must succeed
// and the next entry must still be read, so one bad entry costs no more than itself.
TEST_F(ResourceTest, PackEntriesWithBadTableIndicesAreSkipped)
{
    const struct {
        const char* what;
        size_t field;  // offset inside the 20-byte entry
    } cases[] = {{"type index", 8}, {"name index", 12}, {"method index", 16}};
    for (const auto& c : cases) {
        // The names and the pack file repeat in each round, so the manager is made anew; its
        // resource root then has to be set again.
        ResetSingletons();
        Manager()->SetResourceRoot(dir.path());
        cPackWriter writer("Zlib");
        cXmlNode a("a");
        cXmlNode b("b");
        ASSERT_TRUE(writer.AddEntry("xml", "first", BinaryOf(&a)));
        ASSERT_TRUE(writer.AddEntry("xml", "second", BinaryOf(&b)));
        sPackLayout layout;
        std::string bytes = PackBytes(writer, &layout);
        PutU32At(bytes, layout.entryTableOffset + c.field, 0xFFFFFFF0u);
        dir.Write("indices.pak", bytes);

        LogCapture log;
        ASSERT_TRUE(Manager()->LoadFile("indices.pak")) << c.what;
        EXPECT_NE(log.Text().find("entry 0 skipped"), std::string::npos) << c.what;
        EXPECT_FALSE(Manager()->IsExists<cXmlResource>("first")) << c.what;
        res_ptr<cXmlResource> second("second");
        ASSERT_FALSE(second.empty()) << c.what;
        EXPECT_EQ(second->root()->name, "b") << c.what;
    }
}
