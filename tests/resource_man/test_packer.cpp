// The pack builder: a folder packed and mounted gives what the folder gives;
// what a pack cannot stand for is refused.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pack_builder.h"
#include "resource_file.h"
#include "resource_manager.h"
#include "support_resource_fixtures.h"
#include "xml_resource.h"
#include "xml_tree_dump.h"

namespace {

// A file that cannot be opened reads as an empty string.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// What a mounted resource holds once loaded: its tree or its bytes.
std::string ContentOf(cResource* r)
{
    // The reference makes the resource load. The content has to be copied out before Release,
    // since dropping the last reference unloads it and clears the data.
    r->AddRef();
    std::string out;
    if (auto* xml = dynamic_cast<cXmlResource*>(r))
        out = "xml:" + DumpTree(xml->root());
    else if (auto* data = dynamic_cast<cDataResource*>(r))
        out = "data:" + StreamText(data->GetStream());
    else
        out = "other";
    r->Release();
    return out;
}

// Holds copies rather than resource pointers, so that a list of items stays usable after the mount
// it came from is gone.
struct MountedItem {
    std::string name, type, content;
    bool operator==(const MountedItem& o) const { return name == o.name && type == o.type && content == o.content; }
};
// Lets gtest print the items in readable form when two lists differ.
std::ostream& operator<<(std::ostream& os, const MountedItem& i)
{
    return os << i.type << " \"" << i.name << "\" " << i.content;
}

// The mount is local and ends with the call, so the folder and the pack are mounted one after the
// other and never side by side.
std::vector<MountedItem> Mount(const std::string& name)
{
    cResourceFile mount(name);
    std::vector<MountedItem> items;
    for (cResource* r : mount.GetResources())
        items.push_back({r->GetName(), r->GetType(), ContentOf(r)});
    return items;
}

// Covers an attribute on the root, an escaped character in text, and an element with attributes
// but no text, so a tree that survives packing has kept all three.
const char* const kParams =
    "<params top=\"1\">\n  <score forMatch3=\"30\">a &amp; b</score>\n  <speed type=\"float\" value=\"1.5\"/>\n"
    "</params>\n";

}  // namespace

TEST_F(ResourceTest, PackerPacksAFolderThatMountsLikeIt)
{
    // Each row pairs a source file with the entry expected for it. The name is the file name in
    // lower case without its folder and extension, so both dup.dat files share one name. An empty
    // method means the bytes are stored as they are.
    const struct {
        const char* path;
        std::string bytes;
        const char* type;  // the stored type; null: not packed
        const char* name;
        const char* method;
    } files[] = {
        {"src/Game_Params.xml", kParams, "xml", "game_params", "Zlib"},
        {"src/Menu/Icons/Play.PNG", "\x89PNG not really", "texture", "play", ""},
        {"src/Menu/Icons/photo.jpg", "jpeg bytes", "jpg_texture", "photo", ""},
        {"src/Menu/Icons/mask.aimg", "mask", "alpha_texture", "mask", "Zlib"},
        {"src/sounds/Click.wav", "RIFF....WAVE", "sound", "click", ""},
        {"src/movies/intro.webm", "webm", "webm", "intro", ""},
        {"src/levels/level1.m3_lvl", "level one", "data", "level1", "Zlib"},
        {"src/shaders/blur.glsl", "void main() {}", "glsl", "blur", "Zlib"},
        {"src/README", "no extension", "data", "readme", "Zlib"},
        {"src/empty.bin", "", "data", "empty", ""},  // empty data cannot be inflated
        {"src/big.dat", std::string(20000, 'z'), "data", "big", "Zlib"},
        {"src/a/dup.dat", "first", "data", "dup", "Zlib"},
        {"src/b/dup.dat", "second", "data", "dup", "Zlib"},
        {"src/.svn/secret.xml", "<secret/>", nullptr, "secret", nullptr},
        {"src/deep/.svn/entries", "svn", nullptr, "entries", nullptr},
    };
    for (const auto& f : files)
        dir.Write(f.path, f.bytes);

    cPackBuilder builder;
    ASSERT_TRUE(builder.AddFolder(dir.Abs("src")));
    sPackLayout layout;
    ASSERT_TRUE(builder.Write(dir.Abs("data"), &layout));
    EXPECT_TRUE(builder.GetErrors().empty());
    // The only name clash of the same type is dup: a/dup.dat is added first and b/dup.dat replaces
    // it, which is a warning and not an error.
    ASSERT_EQ(builder.GetWarnings().size(), 1u);
    EXPECT_NE(builder.GetWarnings()[0].find("b/dup.dat: replaces the data \"dup\""), std::string::npos);

    // Every entry is typed, named and stored as the folder would give it.
    std::vector<std::string> stored;
    // An entry holds only indexes into the layout's tables of types, names and methods. Resolving
    // them gives lines such as "xml game_params Zlib", which can be compared with the table above.
    for (const sResourceFileHeader& e : layout.entries)
        stored.push_back(layout.types[e.typeIndex] + " " + layout.names[e.nameIndex] + " " +
                         layout.methods[e.methodIndex]);
    for (const auto& f : files) {
        if (!f.type)
            continue;
        const std::string line = std::string(f.type) + " " + f.name + " " + f.method;
        // Both dup rows look for the same line, "data dup Zlib", so this search alone would pass
        // with one of them absent. The count below settles it.
        EXPECT_NE(std::find(stored.begin(), stored.end(), line), stored.end()) << line;
    }
    // The table has 15 rows and the two under .svn are not packed, which leaves 13 entries. Both
    // dup files are among them.
    EXPECT_EQ(stored.size(), sizeof(files) / sizeof(files[0]) - 2);

    // The tool writes the same bytes.
    std::string messages;
    EXPECT_EQ(RunPacker({dir.Abs("src"), dir.Abs("data2")}, messages), 0) << messages;
    EXPECT_NE(messages.find("13 resources written"), std::string::npos) << messages;
    EXPECT_EQ(FileBytes(dir.Abs("data2")), FileBytes(dir.Abs("data")));

    // Mounted, the pack gives the folder's resources in the folder's order,
    // with the same content, the XML trees read from the binary node form.
    LogCapture log;
    const std::vector<MountedItem> fromFolder = Mount("src");
    const std::vector<MountedItem> fromPack = Mount("data");
    // Compares name, type and content item by item, so a difference in order fails as well.
    EXPECT_EQ(fromPack, fromFolder);
    // Sub-folders first, then files, each by name.
    std::vector<std::string> names;
    for (const MountedItem& i : fromPack)
        names.push_back(i.name);
    // Names sort by byte value of the original spelling, capitals before small letters: the folder
    // Menu comes before a, Play.PNG before mask.aimg, and README before big.dat. Lowering the
    // names happens after the sort and does not change the order.
    EXPECT_EQ(names, (std::vector<std::string>{"play", "mask", "photo", "dup", "dup", "level1", "intro", "blur",
                                               "click", "game_params", "readme", "big", "empty"}));
    // Without this flag the loop would pass when no item is called game_params.
    bool sawParams = false;
    for (const MountedItem& i : fromPack)
        if (i.name == "game_params") {
            sawParams = true;
            EXPECT_EQ(i.content, "xml:params(top=1)[score(forMatch3=30){a & b},speed(type=float,value=1.5)]");
        }
    EXPECT_TRUE(sawParams);

    // Through the manager the later duplicate wins, as in the folder.
    ASSERT_TRUE(Manager()->LoadFile("data"));
    res_ptr<cDataResource> dup("dup");
    ASSERT_FALSE(dup.empty());
    EXPECT_EQ(StreamText(dup->GetStream()), "second");
    // An empty handle means the resource was not found, which is different from a resource without
    // bytes: this one has to be found and then hold a stream of size 0.
    res_ptr<cDataResource> empty("empty");
    ASSERT_FALSE(empty.empty());
    EXPECT_EQ(empty->GetStream().size(), 0u);
    EXPECT_FALSE(Manager()->IsExists<cXmlResource>("secret"));
}

TEST_F(ResourceTest, PackerRefusesWhatAPackCannotHold)
{
    const struct {
        const char* what;
        const char* file;  // written below the folder besides a good file; null: the folder is left empty
        std::string bytes;
        const char* message;
    } cases[] = {
        {"resource list file", "lists/Menu.resource", "<r><resource type=\"font\" name=\"f\"/></r>",
         "lists/Menu.resource: resource list files cannot be packed"},
        {"scene resource", "level.rscene", "<scene/>", "level.rscene: scene resources cannot be packed"},
        {"fx shader", "blur.fx", "shader", "blur.fx: the type of this shader file depends on the renderer"},
        {"fxh shader in capitals", "common.FXH", "shader", "common.FXH: the type of this shader file"},
        {"XML syntax error", "bad.xml", "<r><c></d></r>\n", "bad.xml: not a well-formed XML document"},
        {"not a regular file", "pipe.dat", "", "pipe.dat: not a regular file"},
        {"empty folder", nullptr, "", "nothing to pack"},
    };
    // Each case gets its own folder, in0, in1 and so on, with its pack beside the folder and not
    // in it, so no case sees another's files.
    int n = 0;
    for (const auto& c : cases) {
        const std::string folder = "in" + std::to_string(n++);
        mkdir(dir.Abs(folder).c_str(), 0755);
        if (c.file) {
            // With a packable file present, the refusal has to come from the other file and not
            // from the folder having nothing to pack.
            dir.Write(folder + "/good.xml", "<good/>");
            // Opening a named pipe for reading normally blocks until a writer appears, so the
            // packer has to check the kind of file before it reads, or this case would hang.
            if (std::string(c.what) == "not a regular file")
                ASSERT_EQ(mkfifo(dir.Abs(folder + "/" + c.file).c_str(), 0644), 0);
            else
                dir.Write(folder + "/" + c.file, c.bytes);
        }
        const std::string out = dir.Abs(folder + ".pak");
        std::string messages;
        EXPECT_EQ(RunPacker({dir.Abs(folder), out}, messages), 1) << c.what;
        EXPECT_NE(messages.find(c.message), std::string::npos) << c.what << "\n" << messages;
        // A refused folder must leave no pack behind, not even a partial one.
        EXPECT_FALSE(Exists(out)) << c.what;
    }

    std::string messages;
    EXPECT_EQ(RunPacker({dir.Abs("no_such_folder"), dir.Abs("x.pak")}, messages), 1);
    EXPECT_NE(messages.find("no_such_folder: no such folder"), std::string::npos) << messages;
    // Exit code 2 stands for wrong arguments and 1 for a refused input. The folder in0 exists, so
    // the code here can only come from the absent second argument.
    EXPECT_EQ(RunPacker({dir.Abs("in0")}, messages), 2);
    EXPECT_NE(messages.find("usage: packer <folder> <pack file>"), std::string::npos);
}

// The built command-line tool, run as a user would (it is built beside the
// tests: build/<dir>/tools/packer/packer next to build/<dir>/tests/).
TEST_F(ResourceTest, PackerCommandLine)
{
    char self[PATH_MAX];
    // readlink does not end the text with a zero byte, so one byte is kept free and the terminator
    // is set by hand below.
    const ssize_t len = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(len, 0);
    self[len] = '\0';
    std::string tool = self;
    tool = tool.substr(0, tool.rfind('/')) + "/../tools/packer/packer";
    // The tool is a separate build target, so a build of the tests alone skips this test instead
    // of failing it.
    if (!Exists(tool))
        GTEST_SKIP() << "the packer tool is not built: " << tool;

    dir.Write("cli/Params.xml", kParams);
    dir.Write("cli/sub/notes.txt", "notes");
    // The quotes keep paths with spaces in one piece. popen passes on only standard output, so
    // 2>&1 is needed to see the messages written to standard error.
    const std::string command = "'" + tool + "' '" + dir.Abs("cli") + "' '" + dir.Abs("cli.pak") + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (size_t got = fread(buffer, 1, sizeof(buffer), pipe))
        output.append(buffer, got);
    // pclose waits for the tool and returns a wait status, not the exit code. WEXITSTATUS has a
    // meaning only once WIFEXITED has confirmed a normal exit.
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;

    ASSERT_TRUE(Manager()->LoadFile("cli.pak"));
    res_ptr<cXmlResource> params("params");
    ASSERT_FALSE(params.empty());
    EXPECT_EQ(params->root()->find_child("score")->value, "a & b");
    res_ptr<cDataResource> notes("notes");
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(StreamText(notes->GetStream()), "notes");

    // A refusal exits non-zero and names the file.
    dir.Write("cli/menu.resource", "<r/>");
    // The folder now also holds a list file, so the same command has to fail. The pack of the
    // first run already lies at the output path, so only the exit code and the message are
    // checked.
    pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    output.clear();
    while (size_t got = fread(buffer, 1, sizeof(buffer), pipe))
        output.append(buffer, got);
    const int refused = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(refused));
    EXPECT_EQ(WEXITSTATUS(refused), 1);
    EXPECT_NE(output.find("menu.resource: resource list files cannot be packed"), std::string::npos) << output;
}
