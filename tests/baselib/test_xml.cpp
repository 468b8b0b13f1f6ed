// The XML tree, the text reader and writer, the binary node form and the
// element dispatcher.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "callback.h"
#include "file_size_limit.h"
#include "scratch_dir.h"
#include "stderr_capture.h"
#include "stream.h"
#include "stream_text.h"
#include "xml.h"
#include "xml_tree_dump.h"

namespace {

// Loads text; answers the Load result and the dump of the root.
std::pair<bool, std::string> LoadText(const std::string& text)
{
    cMemoryStream s = StreamOf(text);
    cXmlFile f;
    bool ok = f.Load(&s);
    return {ok, DumpTree(f.root())};
}

// Items of a short text each, enough for several blocks of nodes.
std::string ItemDocumentForChanges()
{
    std::string text = "<doc>";
    for (int i = 0; i < 300; ++i)
        text += "<item id=\"" + std::to_string(i) + "\" kind=\"k" + std::to_string(i) + "\">text " +
                std::to_string(i) + "</item>";
    return text + "</doc>";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// ---------------------------------------------------------------------------
// Reader dialect

struct DialectCase {
    const char* what;
    std::string input;
    bool ok;
    const char* tree;  // dump of the root after loading (a failed load keeps only
                       // the root's own name, "default")
};

TEST(XmlReader, Dialect)
{
    const DialectCase cases[] = {
        {"nesting, attributes, self-closing", "<root a=\"1\" b=\"x y\"><c>text</c><e/></root>\n", true,
         "root(a=1,b=x y)[c{text},e]"},
        {"line break right after the name", "<root\nattr=\"v\"/>\n", true, "root(attr=v)"},
        {"blanks around = and inside tags", "<r  a = \"1\"\t/>\n", true, "r(a=1)"},
        {"text before the first child is the value", "<r>  hello  <c/></r>\n", true, "r{hello}[c]"},
        {"text after a child element fails", "<r><c/>tail</r>\n", false, "default"},
        {"text after a comment fails", "<r><!-- x -->tail</r>\n", false, "default"},
        {"text at top level fails", "hello<r/>\n", false, "default"},
        {"comments are dropped", "<!-- head --><r><!-- a <b> \"c\" --><c/></r>\n", true, "r[c]"},
        {"<!--> is a complete empty comment", "<!--><r/>\n", true, "r"},
        {"value stops at the comment", "<r>v<!-- c --></r>\n", true, "r{v}"},
        {"open comment runs to the end", "<r><c/><!-- never closed <d/></r>\n", true, "r[c]"},
        {"xml declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r/>\n", true, "r"},
        {"byte-order mark", "\xEF\xBB\xBF<r/>\n", true, "r"},
        {"empty stream", "", true, ""},
        {"blank stream", " \t\r\n ", true, ""},
        {"attribute entities", "<r a=\"&quot;&lt;&gt;&rt;&amp;lt;\" b=\"1&#xA;2&#xD;&#xA;3\"/>\n", true,
         "r(a=\"<>>&lt;,b=1\n2\n3)"},
        {"text entities and line feed references", "<r>&lt;&rt;&gt;&amp;&#xA;&#xD;&#xA;</r>\n", true,
         "r{<>>&\n\n}"},
        {"numeric references, decimal and hexadecimal, as UTF-8",
         "<r a=\"&#65;&#x42;&#xe9;&#x20AC;&#x1F600;\">&#9;&#x20;x</r>\n", true,
         "r(a=AB\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80){\t x}"},
        {"a lone carriage return reference", "<r a=\"1&#xD;2\"/>\n", true, "r(a=1\r2)"},
        {"what is no entity stays as it stands",
         "<r a=\"&#xD800;&#x110000;&#;&#x;&#12a;&nbsp;&amp&#xA\">& x</r>\n", true,
         "r(a=&#xD800;&#x110000;&#;&#x;&#12a;&nbsp;&amp&#xA){& x}"},
        {"text trims blanks, keeps UTF-8 at its ends", "<r>\n\t \xC3\xA9 x \xC3\xA9\r\n</r>\n", true,
         "r{\xC3\xA9 x \xC3\xA9}"},
        {"single quotes are not recognised", "<r a='1' b=\"2\"/>\n", true, "r(a=2)"},
        {"attribute value taken raw", "<r a=\"<b>/=\nc\"/>\n", true, "r(a=<b>/=\nc)"},
        {"same-named children keep order", "<r><i n=\"1\"/><i n=\"2\"/></r>\n", true, "r[i(n=1),i(n=2)]"},
        {"second top-level element joins the root", "<a x=\"1\"><c/></a><b y=\"2\"/>\n", true,
         "b(x=1,y=2)[c]"},
        {"end tag does not match", "<r><c></d></r>\n", false, "default"},
        {"end tag with nothing open", "</r>\n", false, "default"},
        {"attribute without =", "<r a/>\n", false, "default"},
        {"/ not followed by >", "<r/x>\n", false, "default"},
        {"name may hold a backslash", "<r><a\\b/></r>\n", true, "r[a\\b]"},
        {"attributes need no blank between them", "<r a=\"1\"b=\"2\">t</r>\n", true, "r(a=1,b=2){t}"},
        {"document without a final line feed", "<r a=\"1\"><c>t</c></r>", true, "r(a=1)[c{t}]"},
        {"a > inside a comment does not end it", "<r><!--x>y--><c/></r>\n", true, "r[c]"},
        {"an end tag skips to its >", "<r><c></c  junk></r>\n", true, "r[c]"},
        {"&amp; is decoded last, so it does not chain", "<r a=\"&amp;quot;\">&amp;quot;</r>\n", true,
         "r(a=&quot;){&quot;}"},
        {"a delimiter read as a name right after another name", "<r><g==\"x\"/><=/></r>\n", true,
         "r[g(==x),=]"},
    };
    for (const DialectCase& c : cases) {
        auto [ok, tree] = LoadText(c.input);
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(tree, c.tree) << c.what;
    }
}

TEST(XmlReader, TruncatedDocumentLoadsWhatWasRead)
{
    const DialectCase cases[] = {
        {"cut inside text", "<r><c a=\"1\"/><d>te", true, "r[c(a=1),d{te}]"},
        {"cut inside an attribute value", "<r><c a=\"unterminated", true, "r[c(a=unterminated)]"},
        {"cut after a start tag", "<r><c>", true, "r"},
        {"cut in the end tag", "<r><c/></r", true, "r[c]"},
        {"cut inside the declaration", "<?xml version=\"1.0", true, ""},
    };
    for (const DialectCase& c : cases) {
        auto [ok, tree] = LoadText(c.input);
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(tree, c.tree) << c.what;
        cMemoryStream s = StreamOf(c.input);
        cXmlFile f;
        f.Load(&s);
        EXPECT_TRUE(f.IsTruncated()) << c.what;
    }
}

// The reader tells a whole document from one that ended before its root
// closed, so that a file cut short is not taken for all there was.
TEST(XmlReader, OnlyADocumentWhoseRootClosedIsWhole)
{
    const struct {
        const char* what;
        std::string input;
        bool truncated;
    } cases[] = {
        {"self-closing root, the stream's last byte its >", "<r/>", false},
        {"self-closing root with blanks before the >", "<r a=\"1\" / >", false},
        {"end tag, with and without a line feed", "<r><c/></r>", false},
        {"end tag and a line feed", "<r><c/></r>\n", false},
        {"declaration, comments around", "<?xml version=\"1.0\"?><!-- a --><r/><!-- b -->", false},
        {"a second top-level element, closed", "<a/><b/>", false},
        {"a second top-level element, cut", "<a/><b>", true},
        {"empty stream", "", true},
        {"blanks only", " \n", true},
        {"declaration only", "<?xml version=\"1.0\"?>\n", true},
        {"comment only", "<!-- settings -->", true},
        {"a child self-closing at the end", "<r><c/>", true},
        {"cut after the / of the root", "<r/", true},
        {"cut after the root's end-tag name", "<r></r", true},
        {"a comment left open inside the root", "<r><!-- </r>", true},
    };
    for (const auto& c : cases) {
        cMemoryStream s = StreamOf(c.input);
        cXmlFile f;
        EXPECT_TRUE(f.Load(&s)) << c.what;
        EXPECT_EQ(f.IsTruncated(), c.truncated) << c.what;
    }

    // What the writer writes is whole, and so is no cut of it; a failed
    // load is no cut document.
    cXmlFile doc("settings");
    cXmlNode* child = doc.root()->create_child("entry");
    child->create_attrib("key")->value = "k";
    child->value = "v";
    doc.root()->create_child("empty");
    cMemoryStream written;
    ASSERT_TRUE(doc.Save(&written));
    const std::string text = StreamText(written);
    for (size_t length = 0; length <= text.size(); ++length) {
        cMemoryStream s = StreamOf(text.substr(0, length));
        cXmlFile f;
        EXPECT_TRUE(f.Load(&s));
        EXPECT_EQ(f.IsTruncated(), length < text.size()) << length;
    }
    cMemoryStream bad = StreamOf("<r></x>\n");
    cXmlFile f;
    EXPECT_FALSE(f.Load(&bad));
    EXPECT_FALSE(f.IsTruncated());
}

TEST(XmlReader, DamagedInputNeverReadsOutOfBounds)
{
    // Every prefix and every single-byte corruption of a document that uses
    // all of the dialect: the reader must neither crash nor read beyond the
    // data (checked by the sanitizers), and a prefix is never a syntax error
    // unless the whole document is.
    const std::string doc =
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c -->\n<root a=\"1&amp;2\" b=\"&#xA;\">text\n"
        "\t<child x=\"y\">v</child>\n\t<empty/>\n</root>\n";
    for (size_t n = 0; n <= doc.size(); ++n) {
        auto [ok, tree] = LoadText(doc.substr(0, n));
        EXPECT_TRUE(ok) << "prefix of " << n << " bytes";
    }
    const char bytes[] = {'<', '>', '/', '"', '=', '!', '-', '?', ' ', '\0', '\xFF', 'x'};
    for (size_t i = 0; i < doc.size(); ++i) {
        for (char b : bytes) {
            std::string bad = doc;
            bad[i] = b;
            LoadText(bad);
        }
    }
    // Load into a file that already holds a tree: a failed load leaves it empty.
    cXmlFile f("keep");
    f.root()->create_child("old");
    cMemoryStream s = StreamOf("<r><c></d></r>\n");
    EXPECT_FALSE(f.Load(&s));
    EXPECT_EQ(f.root()->first_child(), nullptr);
}

TEST(XmlReader, VeryDeepNestingLoadsAndFrees)
{
    // Deep hostile nesting must not exhaust the stack when the tree is built,
    // stored in binary form or deleted.
    const int depth = 200000;
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    text += "\n";
    cMemoryStream s = StreamOf(text);
    cXmlFile f;
    ASSERT_TRUE(f.Load(&s));
    int levels = 0;
    for (const cXmlNode* n = f.root(); n; n = n->first_child())
        ++levels;
    EXPECT_EQ(levels, depth);

    cMemoryStream bin;
    EXPECT_TRUE(cXmlFile::SaveNodeBinary(&bin, f.root()));
    bin.seek(0, SEEK_OFFSET_BEGIN);
    cXmlNode copy;
    cXmlFile::LoadNodeBinary(&bin, &copy);
    levels = 0;
    for (const cXmlNode* n = &copy; n; n = n->first_child())
        ++levels;
    EXPECT_EQ(levels, depth);
}

TEST(XmlReader, LoadFromAnyStreamStartsAtItsBeginning)
{
    const std::string text = "<r a=\"1\"/>\n";
    cMemoryStream source = StreamOf(text);
    source.seek(4, SEEK_OFFSET_BEGIN);
    cXmlFile f(static_cast<cStream*>(&source));
    EXPECT_EQ(DumpTree(f.root()), "r(a=1)");

    // The memory-stream form reads from the current position.
    cMemoryStream mem = StreamOf("junk<r/>\n");
    mem.seek(4, SEEK_OFFSET_BEGIN);
    cXmlFile g;
    EXPECT_TRUE(g.Load(&mem));
    EXPECT_EQ(g.root()->name, "r");
}

// ---------------------------------------------------------------------------
// Tree operations

TEST(XmlNode, FindChildPaths)
{
    cXmlNode root("root");
    cXmlNode* a1 = root.create_child("a");
    cXmlNode* b1 = a1->create_child("b");
    cXmlNode* c1 = b1->create_child("c");
    cXmlNode* a2 = root.create_child("a");
    cXmlNode* b2 = a2->create_child("b");
    cXmlNode* x = root.create_child("x");
    a1->create_attrib("id")->value = "1";
    a1->create_attrib("id")->value = "2";

    const struct {
        const char* path;
        const cXmlNode* expected;
    } cases[] = {
        {"", a1},         {"a", a1},       {"a\\b", b1},  {"a\\b\\c", c1}, {"x", x},
        {"a\\", b1},      {"a\\x", nullptr}, {"y", nullptr}, {"y\\b", nullptr}, {"A", nullptr},
        {"a\\b\\c\\d", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(root.find_child(c.path), c.expected) << "path \"" << c.path << "\"";
    EXPECT_EQ(x->find_child(""), nullptr);
    (void)b2;

    ASSERT_NE(a1->find_attrib("id"), nullptr);
    EXPECT_EQ(a1->find_attrib("id")->value, "1");  // the first one wins
    EXPECT_EQ(a1->find_attrib("ID"), nullptr);
    EXPECT_EQ(a1->attributes_count(), 2);
    EXPECT_EQ(root.children_count(), 3);
}

TEST(XmlNode, CreateMoveSwapClear)
{
    cXmlNode root("root");
    cXmlNode* q1 = root.create_child("p\\q");
    cXmlNode* q2 = root.create_child("p\\q");
    EXPECT_EQ(DumpTree(&root), "root[p[q,q]]");
    EXPECT_NE(q1, q2);
    EXPECT_EQ(q1->parent(), root.find_child("p"));
    EXPECT_EQ(q2->prev(), q1);

    // add_node moves a node from its old parent to the end of the new one.
    cXmlNode* other = root.create_child("other");
    other->add_node(q1);
    EXPECT_EQ(DumpTree(&root), "root[p[q],other[q]]");
    EXPECT_EQ(q1->parent(), other);
    EXPECT_EQ(q1->prev(), nullptr);
    EXPECT_EQ(q2->prev(), nullptr);

    // A node cannot become a child of its own subtree.
    q1->add_node(other);
    q1->add_node(q1);
    EXPECT_EQ(DumpTree(&root), "root[p[q],other[q]]");

    // swap exchanges content, keeps the nodes' own places.
    cXmlNode* p = root.find_child("p");
    p->value = "pv";
    p->create_attrib("k")->value = "v";
    p->swap(*other);
    EXPECT_EQ(DumpTree(&root), "root[other[q],p(k=v){pv}[q]]");
    EXPECT_EQ(q2->parent(), other);
    EXPECT_EQ(q1->parent(), p);
    EXPECT_EQ(root.first_child(), p);

    // ... but never with an ancestor or a descendant, which would put the
    // tree inside itself.
    {
        StderrCapture log;
        p->swap(*q1);
        q1->swap(root);
        EXPECT_NE(log.Text().find("one line of descent"), std::string::npos);
    }
    EXPECT_EQ(DumpTree(&root), "root[other[q],p(k=v){pv}[q]]");

    other->clear();
    EXPECT_EQ(DumpTree(&root), "root[other[q],p{pv}]");
    EXPECT_EQ(other->children_count(), 0);
    EXPECT_EQ(other->attributes_count(), 0);

    // Deleting a child unlinks it from its parent.
    delete other;
    EXPECT_EQ(DumpTree(&root), "root[other[q]]");
}

// Nodes a reader made go wherever the program takes them: moved into other
// trees that outlive the document, deleted one by one or on other threads.
// Whether a node is an attribute rides on its parent link: every way a
// node gets or changes a parent keeps it, and the lists it picks stay apart.
TEST(XmlNode, AttributesAndChildrenKeepTheirKindThroughEveryLink)
{
    const std::string text = "<e a=\"1\" b=\"2\" c=\"3\"><x/><y/></e>";
    auto fromText = [&](cXmlFile& f) {
        cMemoryStream s = StreamOf(text);
        ASSERT_TRUE(f.Load(&s));
    };
    auto fromBinary = [&](cXmlFile& f) {
        cXmlFile read;
        cMemoryStream s = StreamOf(text);
        ASSERT_TRUE(read.Load(&s));
        cMemoryStream binary;
        ASSERT_TRUE(cXmlFile::SaveNodeBinary(&binary, read.root()));
        binary.seek(0, SEEK_OFFSET_BEGIN);
        cXmlFile::LoadNodeBinary(&binary, f.root());
    };
    auto byHand = [](cXmlFile& f) {
        cXmlNode* e = f.root();
        e->name = "e";
        for (const char* n : {"a", "b", "c"})
            e->create_attrib(n)->value = std::string(1, char('1' + (n[0] - 'a')));
        e->create_child("x");
        e->create_child("y");
    };
    const struct {
        const char* what;
        std::function<void(cXmlFile&)> make;
    } cases[] = {{"read from text", fromText}, {"read from the binary form", fromBinary}, {"made by hand", byHand}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cXmlFile f;
        c.make(f);
        cXmlNode* e = f.root();
        ASSERT_EQ(DumpTree(e), "e(a=1,b=2,c=3)[x,y]");
        cXmlNode* a = e->first_attrib();
        cXmlNode* b = a->next();
        cXmlNode* x = e->first_child();
        for (cXmlNode* n = a; n; n = n->next()) {
            EXPECT_TRUE(n->is_attrib());
            EXPECT_EQ(n->parent(), e);
        }
        for (cXmlNode* n = x; n; n = n->next()) {
            EXPECT_FALSE(n->is_attrib());
            EXPECT_EQ(n->parent(), e);
        }
        EXPECT_EQ(b->prev(), a);
        EXPECT_EQ(a->prev(), nullptr);
        EXPECT_EQ(x->next()->prev(), x);

        // Moved to another node by a swap: the same kinds, the new parent.
        cXmlNode* other = x->create_child("o");
        e->create_attrib("d")->value = "4";
        cXmlNode holder("h");
        holder.swap(*e);
        EXPECT_EQ(DumpTree(&holder), "e(a=1,b=2,c=3,d=4)[x[o],y]");
        EXPECT_EQ(a->parent(), &holder);
        EXPECT_TRUE(a->is_attrib());
        EXPECT_EQ(x->parent(), &holder);
        EXPECT_FALSE(x->is_attrib());
        EXPECT_EQ(other->parent(), x);

        // An attribute deleted on its own leaves its list, not the children's
        // (first, middle and last place).
        delete b;
        EXPECT_EQ(DumpTree(&holder), "e(a=1,c=3,d=4)[x[o],y]");
        delete holder.first_attrib();
        EXPECT_EQ(DumpTree(&holder), "e(c=3,d=4)[x[o],y]");
        delete holder.first_attrib()->next();
        EXPECT_EQ(DumpTree(&holder), "e(c=3)[x[o],y]");
        EXPECT_EQ(holder.first_attrib()->prev(), nullptr);
        // A child becomes the last child elsewhere, still a child.
        holder.first_attrib()->add_node(x);
        EXPECT_EQ(DumpTree(&holder), "e(c=3)[y]");
        EXPECT_EQ(x->parent(), holder.first_attrib());
        EXPECT_FALSE(x->is_attrib());
    }
}

TEST(XmlNode, NodesOfAReadDocumentOutliveItAndDieAnywhere)
{
    std::string text = "<doc>";
    for (int i = 0; i < 2000; ++i)
        text += "<item id=\"" + std::to_string(i) + "\" note=\"a longer value that leaves the string's own room\"/>";
    text += "</doc>";
    struct Form {
        const char* what;
        std::function<void(cXmlNode&)> read;
    };
    cMemoryStream binary;
    {
        cXmlFile source;
        cMemoryStream s = StreamOf(text);
        ASSERT_TRUE(source.Load(&s));
        ASSERT_TRUE(cXmlFile::SaveNodeBinary(&binary, source.root()));
    }
    const Form forms[] = {
        {"text", [&](cXmlNode& into) {
             cXmlFile f;
             cMemoryStream s = StreamOf(text);
             ASSERT_TRUE(f.Load(&s));
             into.swap(*f.root());
         }},
        {"binary node form", [&](cXmlNode& into) {
             binary.seek(0, SEEK_OFFSET_BEGIN);
             cXmlFile::LoadNodeBinary(&binary, &into);
         }},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        cXmlNode kept("kept");
        {
            cXmlNode doc;
            form.read(doc);
            ASSERT_EQ(doc.children_count(), 2000);
            // Every tenth item moves to a tree of its own; every third one
            // still in the document is deleted on its own.
            int n = 0;
            for (cXmlNode* c = doc.first_child(); c;) {
                cXmlNode* next = c->next();
                if (n % 10 == 0)
                    kept.add_node(c);
                else if (n % 3 == 0)
                    delete c;
                c = next;
                ++n;
            }
            // The rest goes in two halves on two threads at once.
            cXmlNode half;
            for (int i = 0; i < 600 && doc.first_child(); ++i)
                half.add_node(doc.first_child());
            std::thread other([&half] { half.clear(); });
            doc.clear();
            other.join();
        }
        ASSERT_EQ(kept.children_count(), 200);
        int id = 0;
        for (const cXmlNode* c = kept.first_child(); c; c = c->next(), id += 10) {
            ASSERT_NE(c->find_attrib("id"), nullptr);
            EXPECT_EQ(c->find_attrib("id")->value, std::to_string(id));
            EXPECT_EQ(c->find_attrib("note")->value, "a longer value that leaves the string's own room");
        }
    }
}

// The names and values a reader makes are views of its copy of the
// document, kept as long as the nodes read from it: what the program takes
// out of them (copies, moved strings, contents swapped into a tree of its
// own) must stay whole after the document is gone.
TEST(XmlNode, StringsTakenFromADocumentOutliveIt)
{
    const std::string text = "<doc name=\"a long attribute value, no short string\">"
                             "<item>the item's text &amp; more</item></doc>";
    cXmlString copied, moved;
    std::string plain;
    cXmlNode other("other");
    {
        cXmlFile f;
        cMemoryStream s = StreamOf(text);
        ASSERT_TRUE(f.Load(&s));
        cXmlNode* item = f.root()->find_child("item");
        ASSERT_NE(item, nullptr);
        copied = f.root()->find_attrib("name")->value;
        cXmlString temp(item->value);
        moved = std::move(temp);
        plain = item->value;
        item->swap(other);
        EXPECT_EQ(item->name, "other");
    }
    EXPECT_EQ(copied, "a long attribute value, no short string");
    EXPECT_EQ(moved, "the item's text & more");
    EXPECT_EQ(plain, "the item's text & more");
    EXPECT_EQ(DumpTree(&other), "item{the item's text & more}");
    EXPECT_EQ(std::string(other.name.c_str()), "item");
}

// A tree as a reader made it goes without a visit to its nodes (xml.cpp):
// changed through the API first, it still frees every node and string it
// holds once (no leak, no double free under the sanitizers), and what left
// it stays whole after it went.
TEST(XmlNode, ATreeChangedAfterItsReadGoesWhole)
{
    const std::string text = ItemDocumentForChanges();
    const std::string longValue = "a value set after the read, longer than any short string";
    struct Change {
        const char* what;
        // Changes the tree under root; what it moves out goes to `out`.
        std::function<void(cXmlNode& root, cXmlNode& out)> change;
        const char* outTree;  // dump of `out` once the document went
    };
    const Change changes[] = {
        {"a few names and values set",
         [&](cXmlNode& root, cXmlNode&) {
             cXmlNode* item = root.first_child();
             for (int i = 0; i < 5 && item; ++i, item = item->next()) {
                 item->find_attrib("id")->value = longValue;
                 item->name += "_renamed";
             }
             std::string taken = longValue;
             cXmlString swapped(taken);
             root.first_child()->next()->value.swap(swapped);
         },
         "out"},
        {"more values set than a document records",
         [&](cXmlNode& root, cXmlNode&) {
             for (cXmlNode* item = root.first_child(); item; item = item->next())
                 item->value = longValue;
         },
         "out"},
        {"nodes added",
         [&](cXmlNode& root, cXmlNode&) {
             root.first_child()->create_child("added")->value = longValue;
             root.create_attrib("added")->value = longValue;
             root.first_child()->next()->add_node(new cXmlNode("plain"));
         },
         "out"},
        {"a node moved out",
         [&](cXmlNode& root, cXmlNode& out) { out.add_node(root.first_child()->next()); },
         "out[item(id=1,kind=k1){text 1}]"},
        {"a node deleted on its own", [&](cXmlNode& root, cXmlNode&) { delete root.first_child(); }, "out"},
        {"a node's subtree cleared", [&](cXmlNode& root, cXmlNode&) { root.first_child()->clear(); }, "out"},
        {"contents swapped with a node of the program",
         [&](cXmlNode& root, cXmlNode& out) {
             cXmlNode* mine = out.create_child("mine");
             mine->create_attrib("a")->value = longValue;
             root.first_child()->swap(*mine);
         },
         "out[item(id=0,kind=k0){text 0}]"},
        {"another document read into one of its nodes",
         [&](cXmlNode& root, cXmlNode&) {
             cMemoryStream binary;
             cXmlFile::SaveNodeBinary(&binary, &root);
             binary.seek(0, SEEK_OFFSET_BEGIN);
             cXmlFile::LoadNodeBinary(&binary, root.first_child());
         },
         "out"},
    };
    cMemoryStream binary;
    {
        cXmlFile source;
        cMemoryStream s = StreamOf(text);
        ASSERT_TRUE(source.Load(&s));
        ASSERT_TRUE(cXmlFile::SaveNodeBinary(&binary, source.root()));
    }
    for (const Change& c : changes) {
        for (const bool fromBinary : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (fromBinary ? ", binary node form" : ", text"));
            cXmlNode out("out");
            {
                cXmlFile f;
                if (fromBinary) {
                    binary.seek(0, SEEK_OFFSET_BEGIN);
                    cXmlFile::LoadNodeBinary(&binary, f.root());
                } else {
                    cMemoryStream s = StreamOf(text);
                    ASSERT_TRUE(f.Load(&s));
                }
                ASSERT_EQ(f.root()->children_count(), 300);
                c.change(*f.root(), out);
            }
            EXPECT_EQ(DumpTree(&out), c.outTree);
        }
    }
}

// The readers keep the memory of documents that went for the next one, on
// any thread (xml.cpp).  A document read into the memory of a larger one
// reads as it does from fresh memory, cut or whole, from the text or the
// binary form, and its names and values end at their own 0 byte, not at
// bytes the larger one left there.
namespace {

// Whether every name and value of the tree ends at its 0 byte.
bool EndsAtItsZero(const cXmlNode* n)
{
    for (const cXmlNode* a = n->first_attrib(); a; a = a->next())
        if (std::strlen(a->name.c_str()) != a->name.size() || std::strlen(a->value.c_str()) != a->value.size())
            return false;
    if (std::strlen(n->name.c_str()) != n->name.size() || std::strlen(n->value.c_str()) != n->value.size())
        return false;
    for (const cXmlNode* c = n->first_child(); c; c = c->next())
        if (!EndsAtItsZero(c))
            return false;
    return true;
}

// Items with long values (a document large enough that its copy and its
// blocks are kept when it goes).
std::string ItemDocument(int items, const std::string& values)
{
    std::string text = "<doc>";
    for (int i = 0; i < items; ++i)
        text += "<item id=\"" + std::to_string(i) + "\" kind=\"" + values + std::to_string(i) + "\">" + values +
                " text " + std::to_string(i) + " &amp; more</item>\n";
    return text + "</doc>";
}

std::string Binary(const std::string& text)
{
    cXmlFile f;
    cMemoryStream s = StreamOf(text);
    f.Load(&s);
    cMemoryStream binary;
    cXmlFile::SaveNodeBinary(&binary, f.root());
    return StreamText(binary);
}

std::string ReadBinary(const std::string& bytes, cXmlNode& into)
{
    cMemoryStream s = StreamOf(bytes);
    cXmlFile::LoadNodeBinary(&s, &into);
    return DumpTree(&into);
}

}  // namespace

TEST(XmlReader, ADocumentReadInTheMemoryOfALargerOneReadsRight)
{
    const std::string large = ItemDocument(3000, "a long value of the larger document, number ");
    auto upTo = [&large](const std::string& marker, size_t more) {
        return large.substr(0, large.find(marker) + more);
    };
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"cut in an element's text", upTo(">a long value of the larger document, number  text 2500", 9)},
        {"cut in an attribute value", upTo("kind=\"a long value of the larger document, number 2400", 14)},
        {"cut in a name", upTo("<item id=\"2300\"", 4)},
        {"whole, shorter values where the larger one had bytes", ItemDocument(2900, "a shorter value, no ")},
    };
    // What each reads from memory no larger document has used.
    cXmlFile::GiveBackKeptMemory();
    std::vector<std::string> fresh, freshBinary;
    for (const auto& c : cases) {
        cXmlFile f;
        cMemoryStream s = StreamOf(c.text);
        ASSERT_TRUE(f.Load(&s)) << c.what;
        fresh.push_back(DumpTree(f.root()));
        cXmlNode node;
        freshBinary.push_back(ReadBinary(Binary(c.text), node));
    }
    const std::string largeBinary = Binary(large);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        {
            cXmlFile f;
            cMemoryStream s = StreamOf(large);
            ASSERT_TRUE(f.Load(&s));
        }
        cXmlFile f;
        cMemoryStream s = StreamOf(cases[i].text);
        ASSERT_TRUE(f.Load(&s));
        EXPECT_EQ(DumpTree(f.root()), fresh[i]);
        EXPECT_TRUE(EndsAtItsZero(f.root()));
        {
            cXmlNode node;
            ReadBinary(largeBinary, node);
        }
        cXmlNode node;
        EXPECT_EQ(ReadBinary(Binary(cases[i].text), node), freshBinary[i]);
        EXPECT_TRUE(EndsAtItsZero(&node));
    }
}

// Loader threads read documents one after another while the trees they
// made die on other threads: the memory kept between them goes to one
// reader at a time, and every tree reads whole.
TEST(XmlReader, KeptMemoryServesReadersOnEveryThread)
{
    const std::string texts[] = {ItemDocument(1500, "first document's value "), ItemDocument(900, "second "),
                                 ItemDocument(2000, "third, the largest, ")};
    std::vector<std::string> binaries, dumps;
    for (const std::string& t : texts) {
        binaries.push_back(Binary(t));
        cXmlNode node;
        dumps.push_back(ReadBinary(binaries.back(), node));
    }
    std::mutex lock;
    std::unique_ptr<cXmlNode> handedOver;  // a tree one thread read and another deletes
    std::atomic<int> wrong{0};
    auto loader = [&](int t) {
        for (int round = 0; round < 12; ++round) {
            const int d = (t + round) % 3;
            std::unique_ptr<cXmlNode> tree(new cXmlNode());
            if (round % 2 == 0) {
                cXmlFile f;
                cMemoryStream s = StreamOf(texts[d]);
                if (!f.Load(&s))
                    ++wrong;
                tree->swap(*f.root());
            } else {
                ReadBinary(binaries[d], *tree);
            }
            if (DumpTree(tree.get()) != dumps[d] || !EndsAtItsZero(tree.get()))
                ++wrong;
            {
                std::lock_guard<std::mutex> hold(lock);
                handedOver.swap(tree);
            }
            tree.reset();
            if (t == 0 && round % 4 == 3)
                cXmlFile::GiveBackKeptMemory();
        }
    };
    std::vector<std::thread> loaders;
    for (int t = 0; t < 4; ++t)
        loaders.emplace_back(loader, t);
    for (std::thread& l : loaders)
        l.join();
    EXPECT_EQ(wrong.load(), 0);
}

// ---------------------------------------------------------------------------
// Writer

TEST(XmlWriter, ExactTextForm)
{
    cXmlFile f("config");
    f.root()->value = "top";
    cXmlNode* inner = f.root()->create_child("config");
    cXmlNode* item = inner->create_child("item");
    item->create_attrib("id")->value = "a";
    item->create_attrib("value")->value = "1";
    inner->create_child("text")->value = "x<y";
    f.root()->create_child("empty");

    cMemoryStream out = StreamOf("old content that must go away, longer than the document itself ....");
    out.seek(0, SEEK_OFFSET_END);
    ASSERT_TRUE(f.Save(&out));
    EXPECT_EQ(StreamText(out),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<config>top\n"
              "\t<config>\n"
              "\t\t<item id=\"a\" value=\"1\"/>\n"
              "\t\t<text>x&lt;y</text>\n"
              "\t</config>\n"
              "\t<empty/>\n"
              "</config>");

    cMemoryStream lone;
    cXmlFile single("r");
    single.root()->value = "v";
    ASSERT_TRUE(single.Save(&lone));
    EXPECT_EQ(StreamText(lone), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>v</r>");
}

TEST(XmlWriter, Escaping)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"},
        {"a&b", "a&amp;b"},
        {"l1\nl2\r", "l1&#xD;&#xA;l2&#xD;"},
        {"\r\n", "&#xD;&#xD;&#xA;"},
        {" \tedges\t ", " \tedges\t "},
        {"\"<>\"", "&quot;&lt;&gt;&quot;"},
        {"&lt;", "&amp;lt;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(validate_text(c.in), c.out) << c.in;
    // Element text: the blanks at its ends become references (the reader
    // trims raw ones); inside, they stay.
    EXPECT_EQ(validate_text(" \tin  side\x01", true), "&#x20;&#x9;in  side&#x1;");
    EXPECT_EQ(validate_text("\nline\n", true), "&#xD;&#xA;line&#xD;&#xA;");
}

TEST(XmlWriter, RoundTrip)
{
    cXmlFile f("doc");
    cXmlNode* r = f.root();
    r->create_attrib("quote")->value = "say \"hi\" & <go>";
    r->create_attrib("lines")->value = "one\ntwo\r\nthree\rfour";
    r->create_attrib("empty");
    cXmlNode* c = r->create_child("child");
    c->value = "\xC3\xA9t\xC3\xA9 & <x>";
    c->create_child("leaf")->create_attrib("n")->value = "1";
    r->create_child("child")->create_attrib("n")->value = "2";
    r->create_child("text")->value = "\n first line\r\nsecond &#xA; line\t ";

    cMemoryStream out;
    ASSERT_TRUE(f.Save(&out));
    out.seek(0, SEEK_OFFSET_BEGIN);
    cXmlFile g;
    ASSERT_TRUE(g.Load(&out));
    // Line feeds, carriage returns and blanks at the ends of element text
    // come back as they were, like everything else.
    EXPECT_EQ(DumpTree(g.root()),
              "doc(quote=say \"hi\" & <go>,lines=one\ntwo\r\nthree\rfour,empty=)"
              "[child{\xC3\xA9t\xC3\xA9 & <x>}[leaf(n=1)],child(n=2),"
              "text{\n first line\r\nsecond &#xA; line\t }]");
}

TEST(XmlWriter, DeepTreesIndentUpToACap)
{
    // 20000 levels: with a full indent per level the text would take about
    // 200 MB; capped, it grows with the depth only, and reads back whole.
    const int depth = 20000;
    cXmlFile f("top");
    cXmlNode* n = f.root();
    for (int i = 1; i < depth; ++i)
        n = n->create_child("a");
    n->value = "leaf";
    cMemoryStream out;
    ASSERT_TRUE(f.Save(&out));
    EXPECT_LT(out.size(), 100ul * depth);
    const std::string text = StreamText(out);
    EXPECT_NE(text.find("\n\t\t<a>"), std::string::npos);
    EXPECT_EQ(text.find(std::string(33, '\t')), std::string::npos);

    out.seek(0, SEEK_OFFSET_BEGIN);
    cXmlFile g;
    ASSERT_TRUE(g.Load(&out));
    int levels = 0;
    const cXmlNode* last = nullptr;
    for (const cXmlNode* m = g.root(); m; m = m->first_child()) {
        last = m;
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->value, "leaf");
}

TEST(XmlWriter, SaveToFileReplacesSafely)
{
    const ScratchDir scratch("xml_test");
    const std::string& dir = scratch.path();
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/doc.xml";
    cXmlFile f("r");
    f.root()->create_attrib("v")->value = "1";
    ASSERT_TRUE(f.SaveToFile(path));
    EXPECT_EQ(ReadFile(path), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r v=\"1\"/>");

    cXmlFile back;
    EXPECT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(DumpTree(back.root()), "r(v=1)");
    EXPECT_FALSE(back.LoadFromFile(dir + "/missing.xml"));

    // A folder that cannot exist (a file stands in its place) fails.
    EXPECT_FALSE(f.SaveToFile(path + "/sub/doc.xml"));

    // A write that runs out of room fails and leaves the old file whole.
    FileSizeLimit limit(16);
    ASSERT_TRUE(limit.active());
    f.root()->create_attrib("w")->value = "2";
    bool saved = f.SaveToFile(path);
    limit.Restore();
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(path), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r v=\"1\"/>");
}

// ---------------------------------------------------------------------------
// Binary node form

TEST(XmlBinary, FormAndRoundTrip)
{
    cXmlNode empty;
    cMemoryStream s;
    ASSERT_TRUE(cXmlFile::SaveNodeBinary(&s, &empty));
    EXPECT_EQ(StreamText(s), std::string(16, '\0'));

    cXmlNode r("ab");
    r.value = "line\n<&>";
    r.create_attrib("k")->value = "v";
    r.create_child("c1")->create_child("g");
    r.create_child("c2");
    cMemoryStream b;
    ASSERT_TRUE(cXmlFile::SaveNodeBinary(&b, &r));
    const std::string bytes = StreamText(b);
    EXPECT_EQ(bytes.substr(0, 6), std::string("\x02\0\0\0ab", 6));
    b.seek(0, SEEK_OFFSET_BEGIN);
    cXmlNode back;
    cXmlFile::LoadNodeBinary(&b, &back);
    EXPECT_EQ(DumpTree(&back), DumpTree(&r));
}

TEST(XmlBinary, DamagedRecords)
{
    cXmlNode r("root");
    r.value = "value";
    r.create_attrib("a")->value = "1";
    r.create_child("child")->create_attrib("b")->value = "2";
    cMemoryStream b;
    ASSERT_TRUE(cXmlFile::SaveNodeBinary(&b, &r));
    const std::string bytes = StreamText(b);

    // Every prefix reads without fault; the part before the cut is kept.
    for (size_t n = 0; n <= bytes.size(); ++n) {
        cMemoryStream s = StreamOf(bytes.substr(0, n));
        cXmlNode back;
        cXmlFile::LoadNodeBinary(&s, &back);
        if (n >= 8) {
            EXPECT_EQ(back.name, "root") << n;
        }
    }

    // Lengths and counts far beyond the data neither allocate nor loop on them.
    const struct {
        const char* what;
        std::string data;
    } hostile[] = {
        {"huge name length", std::string("\xFF\xFF\xFF\xFF" "abc", 7)},
        {"huge attribute count", std::string("\0\0\0\0\0\0\0\0\xFF\xFF\xFF\x7F", 12)},
        {"huge child count", std::string("\0\0\0\0\0\0\0\0\0\0\0\0\xFF\xFF\xFF\x7F", 16)},
        {"nested huge child counts",
         std::string("\0\0\0\0\0\0\0\0\0\0\0\0\xFF\xFF\xFF\x7F"
                     "\0\0\0\0\0\0\0\0\0\0\0\0\xFF\xFF\xFF\x7F",
                     32)},
    };
    for (const auto& h : hostile) {
        cMemoryStream s = StreamOf(h.data);
        cXmlNode back;
        cXmlFile::LoadNodeBinary(&s, &back);
        EXPECT_LE(back.children_count(), 4) << h.what;
        EXPECT_LE(back.attributes_count(), 4) << h.what;
        EXPECT_LE(back.name.size(), 3u) << h.what;
    }
}

// ---------------------------------------------------------------------------
// Dispatcher

namespace {
struct Recorder {
    std::vector<std::string> seen;
    void First(cXmlNode* n) { seen.push_back("first:" + n->name); }
    void Second(cXmlNode* n) { seen.push_back("second:" + n->name); }
    void Consume(cXmlNode* n)
    {
        seen.push_back("gone:" + n->name);
        delete n;
    }
};
}  // namespace

TEST(XmlParser, DispatchByName)
{
    cMemoryStream s = StreamOf("<list><a/><b><a/></b><c/><a/></list>\n");
    cXmlFile f;
    ASSERT_TRUE(f.Load(&s));

    Recorder rec;
    cXmlParser parser;
    parser.register_parser("a", MakeCallback(&rec, &Recorder::First));
    parser.register_parser("b", MakeCallback(&rec, &Recorder::First));
    parser.register_parser("b", MakeCallback(&rec, &Recorder::Second));  // replaces
    parser.register_parser("c", cCallback<cXmlNode*>());                 // empty: ignored
    parser.parse(&f);
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"first:a", "second:b", "first:a"}));

    // parse(node) goes along the following siblings, never into children.
    rec.seen.clear();
    parser.parse(f.root()->find_child("b"));
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"second:b", "first:a"}));
}

TEST(XmlParser, HandlerMayDeleteItsNode)
{
    cMemoryStream s = StreamOf("<list><a/><b/><a/><c/></list>\n");
    cXmlFile f;
    ASSERT_TRUE(f.Load(&s));
    Recorder rec;
    cXmlParser parser;
    parser.register_parser("a", MakeCallback(&rec, &Recorder::Consume));
    parser.register_parser("c", MakeCallback(&rec, &Recorder::First));
    parser.parse(f.root()->first_child());
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"gone:a", "gone:a", "first:c"}));
    EXPECT_EQ(DumpTree(f.root()), "list[b,c]");
}
