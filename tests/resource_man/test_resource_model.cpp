// Reference counting, handles, per-class registries, creators by type and
// extension, and resource list files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resource.h"
#include "resource_file.h"
#include "resource_manager.h"
#include "support_resource_fixtures.h"

namespace {

// Mounts a folder with two probe resources and one plain data resource for the tests below.
// Nothing holds a reference yet, so each test starts with all counts at 0.
class ResourceModel : public ResourceTest {
protected:
    void SetUp() override
    {
        // Has to come first: it deletes the singletons, and an extension registered before it
        // would be lost with the old manager.
        ResourceTest::SetUp();
        // The class of a resource is chosen when its folder is mounted, so the mapping must exist
        // before LoadFile. The extension bin stays unmapped, which makes blob a cDataResource.
        Manager()->RegisterExtension("prb", "probe");
        dir.Write("res/one.prb", "first");
        dir.Write("res/two.prb", "second");
        dir.Write("res/blob.bin", "raw bytes");
        ASSERT_TRUE(Manager()->LoadFile("res"));
    }
    // Takes no reference, so checking a counter through it does not disturb the count being
    // checked.
    cProbeResource* Probe(const char* name) { return Manager()->GetRawPtr<cProbeResource>(name); }
};

TEST_F(ResourceModel, FirstReferenceLoadsAndLastReleaseUnloads)
{
    // The mount owns the resource and keeps it when the count falls to 0, so this pointer stays
    // valid for the whole test.
    cProbeResource* one = Probe("one");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->ref_count(), 0);
    EXPECT_FALSE(one->loaded);

    {
        res_ptr<cProbeResource> a;
        a = "one";
        ASSERT_EQ(a.get(), one);
        EXPECT_EQ(one->loads, 1);
        EXPECT_EQ(one->bytes, "first");

        res_ptr<cProbeResource> b(a);
        res_ptr<cProbeResource> c;
        c = std::string("one");
        // Three handles, one reached by copy and two by name, share the same object. Only the step
        // from 0 to 1 loads, so loads stays at 1.
        EXPECT_EQ(one->ref_count(), 3);
        EXPECT_EQ(one->loads, 1);

        // Re-assigning the name already held: the count rises and falls back.
        a = "one";
        a = one;
        a = a;
        EXPECT_EQ(one->ref_count(), 3);
        EXPECT_EQ(one->loads, 1);
        EXPECT_EQ(one->unloads, 0);

        // An empty name and a null pointer both just release the reference. The count goes from 3
        // to 1, and a still keeps the resource loaded.
        b = "";
        c = static_cast<const char*>(nullptr);
        EXPECT_TRUE(b.empty());
        EXPECT_TRUE(c.empty());
        EXPECT_EQ(one->ref_count(), 1);
        EXPECT_EQ(one->unloads, 0);
    }
    // Leaving the block destroys a, the last holder, which brings the count from 1 to 0 and
    // unloads once.
    EXPECT_EQ(one->ref_count(), 0);
    EXPECT_EQ(one->unloads, 1);
    EXPECT_FALSE(one->loaded);

    // Referenced again: loaded again.
    res_ptr<cProbeResource> again("one");
    // The counters add up over the life of the object, so the second load reads as 2.
    EXPECT_EQ(one->loads, 2);
    EXPECT_EQ(one->bytes, "first");
}

TEST_F(ResourceModel, AssigningAnotherNameMovesTheReference)
{
    res_ptr<cProbeResource> h("one");
    h = "two";
    // The old resource loses its only reference and is unloaded, while the new one is loaded and
    // counted once.
    EXPECT_EQ(Probe("one")->ref_count(), 0);
    EXPECT_EQ(Probe("one")->unloads, 1);
    EXPECT_EQ(Probe("two")->ref_count(), 1);
    EXPECT_EQ(h->bytes, "second");

    // An unknown name empties the handle and releases what it held.
    h = "missing";
    EXPECT_TRUE(h.empty());
    EXPECT_EQ(Probe("two")->ref_count(), 0);
}

TEST_F(ResourceModel, LookupsByClass)
{
    // Captures the whole test, so the check at the end covers each failed lookup above it.
    LogCapture log;
    // Raw lookups take no reference and load nothing.
    EXPECT_EQ(Probe("one")->ref_count(), 0);
    EXPECT_EQ(Probe("one")->loads, 0);
    EXPECT_TRUE(Manager()->IsExists<cProbeResource>("one"));
    EXPECT_TRUE(Manager()->IsExists<cDataResource>("blob"));

    // A name is found only in the registry of its own class, never through a
    // base class nor with different case.
    EXPECT_FALSE(Manager()->IsExists<cDataResource>("one"));
    EXPECT_FALSE(Manager()->IsExists<cResource>("one"));
    EXPECT_FALSE(Manager()->IsExists<cProbeResource>("blob"));
    EXPECT_FALSE(Manager()->IsExists<cProbeResource>("One"));
    EXPECT_FALSE(Manager()->IsExists<cProbeResource>(""));
    EXPECT_EQ(Manager()->Get<cProbeResource>(""), nullptr);
    EXPECT_EQ(Manager()->Get<cProbeResource>("nothing"), nullptr);
    res_ptr<cDataResource> wrongClass("one");
    EXPECT_TRUE(wrongClass.empty());

    // Get takes a reference for the caller.
    cProbeResource* got = Manager()->Get<cProbeResource>("two");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->ref_count(), 1);
    EXPECT_EQ(got->Release(), 0);
    // A release too many neither goes below 0 nor unloads again, which is why unloads is still 1
    // afterwards.
    EXPECT_EQ(got->Release(), 0);  // stays at 0
    EXPECT_EQ(got->unloads, 1);
    // A null resource gives -1, which cannot be mistaken for 0, the count after a normal last
    // release.
    EXPECT_EQ(cResourceManager::Release(nullptr), -1);
    EXPECT_EQ(log.Text(), "");  // misses are silent
}

TEST_F(ResourceModel, DataResourceReadsItsBytesOnEveryLoad)
{
    res_ptr<cDataResource> blob("blob");
    ASSERT_FALSE(blob.empty());
    EXPECT_EQ(StreamText(blob->GetStream()), "raw bytes");
    EXPECT_EQ(blob->GetStream().tell(), 0u);
    // Drops the only reference, so the stream is emptied although the object itself lives on in
    // its mount.
    blob = "";
    cDataResource* raw = Manager()->GetRawPtr<cDataResource>("blob");
    EXPECT_EQ(raw->GetStream().size(), 0u);
    // The file changes while the resource is unloaded. Getting the new text shows that the next
    // load goes back to the file and does not reuse earlier bytes.
    dir.Write("res/blob.bin", "new bytes");
    blob = "blob";
    EXPECT_EQ(StreamText(blob->GetStream()), "new bytes");
}

TEST_F(ResourceModel, ReleasesAfterTheManagerIsGoneDoNothing)
{
    // Created with new so that the test decides when the handle is destroyed, which has to be
    // after the manager is gone.
    auto* handle = new res_ptr<cProbeResource>("one");
    ASSERT_FALSE(handle->empty());
    ResetSingletons();
    // The resource died with its mount; the handle's release must not touch it.
    delete handle;
}

TEST_F(ResourceModel, DumpListsLoadedResourcesLargestFirst)
{
    // Sizes are listed in millions of bytes with two decimals: 3000000 + 1000 bytes give a total
    // of 3.00, and the small one alone shows as 0.00.
    dir.Write("dump/small.prb", std::string(1000, 's'));
    dir.Write("dump/large.prb", std::string(3000000, 'l'));
    dir.Write("dump/idle.prb", "never referenced");
    ASSERT_TRUE(Manager()->LoadFile("dump"));
    {
        LogCapture log;
        Manager()->DumpResourceList<cProbeResource>();
        // One dump prints the total twice, here as zero because no resource is referenced yet.
        EXPECT_EQ(CountOf(log.Text(), "total size: 0.00\n"), 2);
        EXPECT_EQ(CountOf(log.Text(), "name: "), 0);
    }
    res_ptr<cProbeResource> small("small"), large("large");
    LogCapture log;
    Manager()->DumpResourceList<cProbeResource>();
    const std::string text = log.Text();
    EXPECT_NE(text.find("beginning dumping resource list"), std::string::npos);
    EXPECT_NE(text.find("resource type: resource"), std::string::npos);
    EXPECT_EQ(CountOf(text, "total size: 3.00\n"), 2);
    const size_t largeAt = text.find("name: large\n");
    const size_t smallAt = text.find("name: small\n");
    ASSERT_NE(largeAt, std::string::npos);
    ASSERT_NE(smallAt, std::string::npos);
    EXPECT_LT(largeAt, smallAt);
    // Searching from the position of small's name keeps the match from being found in an earlier
    // part of the listing.
    EXPECT_NE(text.find("size: 0.00\n", smallAt), std::string::npos);
    // It was mounted but never referenced, so it is not loaded and does not appear.
    EXPECT_EQ(text.find("idle"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Creators and extensions

TEST_F(ResourceTest, TypeByExtension)
{
    // The case of an extension does not matter on either side: "png" has to match Play.PNG, and
    // "Lvl" has to match level.lvl.
    Manager()->RegisterExtension("png", "probe");
    Manager()->RegisterExtension("Lvl", "unknown_type");  // mapped, but nobody creates it
    dir.Write("tree/Menu/Icons/Play.PNG", "p");
    dir.Write("tree/shot.png", "s");
    dir.Write("tree/level.lvl", "l");
    dir.Write("tree/notes.txt", "n");
    dir.Write("tree/README", "r");
    dir.Write("tree/archive.tar.GZ", "a");
    dir.Write("tree/x.y/plain", "d");
    ASSERT_TRUE(Manager()->LoadFile("tree"));

    struct Case {
        const char* name;
        bool probe;  // else a data resource
    };
    // Only the part after the last dot of the file name counts as extension, so archive.tar.GZ
    // becomes archive.tar.
    const Case cases[] = {
        {"play", true},      // two folders deep, lowered, capital extension
        {"shot", true},
        {"level", false},    // an unregistered type name gives data
        {"notes", false},    // an unmapped extension gives data
        {"readme", false},   // no extension: the lowered file name
        {"archive.tar", false},
        {"plain", false},    // a dot in a folder name is no extension
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Manager()->IsExists<cProbeResource>(c.name), c.probe);
        // Checks the other class too, so that a resource registered under both would fail.
        EXPECT_EQ(Manager()->IsExists<cDataResource>(c.name), !c.probe);
    }
    res_ptr<cProbeResource> play("play");
    EXPECT_EQ(play->bytes, "p");
    EXPECT_STREQ(play->GetType(), "probe");
}

TEST_F(ResourceTest, CreateFallsBackToDataAndRegistrationsReplace)
{
    cResource* r = Manager()->Create("no_such_type", "n", cResourceLoader());
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->GetType(), "data");
    EXPECT_EQ(r->GetName(), "n");
    // Create gives back a resource that belongs to no mount, so the test has to delete it itself.
    delete r;

    EXPECT_EQ(Manager()->GetTypeByExt("xml"), "xml");  // known from the start
    Manager()->RegisterExtension("dat", "probe");
    // Extensions are compared without case, so this replaces the mapping made for "dat" and does
    // not add a second one.
    Manager()->RegisterExtension("DAT", "other");
    EXPECT_EQ(Manager()->GetTypeByExt("dat"), "other");
    r = Manager()->CreateByExt("dat", "m", cResourceLoader());
    // The extension now leads to the type "other", which has no creator yet, so the result falls
    // back to data.
    EXPECT_STREQ(r->GetType(), "data");
    delete r;
    // The creator is looked up on each call: the same extension gives a probe as soon as its type
    // is registered, with no need to map it again.
    Manager()->Register("other", ResCreate<cProbeResource>);
    r = Manager()->CreateByExt("DAT", "m", cResourceLoader());
    EXPECT_STREQ(r->GetType(), "probe");
    delete r;
    EXPECT_EQ(Manager()->GetPackFileNameWithExt("data"), "data");
}

// ---------------------------------------------------------------------------
// Resource list files

TEST_F(ResourceTest, ListFileDeclaresResourcesLoadedFromTheirElement)
{
    // Only resource elements with a name declare something: Alpha and beta as probes, and gamma as
    // data because its type has no creator. The element called other declares nothing but shares
    // the name beta, which matters on load.
    const std::string list =
        "<resources>\n"
        "  <resource type=\"probe\" name=\"Alpha\" value=\"a1\"/>\n"
        "  <other name=\"beta\" value=\"ignored element, but found by name on load\"/>\n"
        "  <resource type=\"probe\" name=\"beta\" value=\"b1\"/>\n"
        "  <resource type=\"nobody\" name=\"gamma\"/>\n"
        "  <resource type=\"probe\" value=\"nameless\"/>\n"
        "</resources>\n";
    dir.Write("lists/set.resource", list);
    {
        LogCapture log;
        ASSERT_TRUE(Manager()->LoadFile("lists"));
        // The nameless element is logged and skipped, and the mount still succeeds.
        EXPECT_EQ(CountOf(log.Text(), "resource without a name"), 1);
    }
    // Names from a list keep their case, unlike names made from files, which are lowered.
    cProbeResource* alpha = Manager()->GetRawPtr<cProbeResource>("Alpha");
    ASSERT_NE(alpha, nullptr);
    // The loader points at the list file itself, since the resource's content is its element in
    // that file.
    EXPECT_EQ(alpha->GetLoader().GetPath(), dir.Abs("lists/set.resource"));
    EXPECT_TRUE(alpha->GetLoader().IsListFile());
    EXPECT_EQ(alpha->xmlLoads, 0);  // nothing read before the first reference
    EXPECT_TRUE(Manager()->IsExists<cDataResource>("gamma"));

    {
        res_ptr<cProbeResource> a("Alpha"), b("beta");
        EXPECT_EQ(a->xmlValue, "a1");
        EXPECT_EQ(a->loads, 0);  // list resources load from their element only
        // The first element carrying the name wins, whatever its element name.
        EXPECT_EQ(b->xmlValue, "ignored element, but found by name on load");
    }

    // The file is read afresh on every load: an element removed since
    // mounting loads nothing, yet the resource counts as referenced.
    dir.Write("lists/set.resource", "<resources><resource type=\"probe\" name=\"beta\"/></resources>");
    res_ptr<cProbeResource> a("Alpha");
    EXPECT_EQ(a->ref_count(), 1);
    // Still 1 from the block above: with no element to pass on, LoadFromXml is not called a second
    // time. The flag loaded stays false from the unload at the end of that block.
    EXPECT_EQ(a->xmlLoads, 1);
    EXPECT_FALSE(a->loaded);
}

TEST_F(ResourceTest, ListFileDeclaringNothingBecomesOneDataResource)
{
    dir.Write("lists/Sub/Empty.resource", "<resources><item name=\"x\"/></resources>");
    ASSERT_TRUE(Manager()->LoadFile("lists"));
    // Such a file is named by its whole path in lower case, extension included, and not by the
    // bare file name that ordinary files get.
    res_ptr<cDataResource> d("lists/sub/empty.resource");
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(StreamText(d->GetStream()), "<resources><item name=\"x\"/></resources>");
}

TEST_F(ResourceTest, ListFileWithFilterKeepsOnlyThatName)
{
    dir.Write("f.resource",
              "<r><resource type=\"probe\" name=\"keep\"/><resource type=\"probe\" name=\"drop\"/></r>");
    // A mount name that does not exist leaves the mount without resources, so what it holds
    // afterwards comes from LoadFileEx alone.
    cResourceFile mount("no_such_mount");
    EXPECT_TRUE(mount.LoadFileEx("f.resource", "keep"));
    ASSERT_EQ(mount.GetResources().size(), 1u);
    EXPECT_EQ(mount.GetResources()[0]->GetName(), "keep");
    // The filter also applies to the manager: the dropped element is not merely left out of the
    // mount's list, it is never registered.
    EXPECT_TRUE(Manager()->IsExists<cProbeResource>("keep"));
    EXPECT_FALSE(Manager()->IsExists<cProbeResource>("drop"));
}

}  // namespace
