// Files, paths, wildcard listings, folders and the safe whole-file save.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "ended_process.h"
#include "file.h"
#include "scratch_dir.h"
#include "stderr_capture.h"
#include "stream.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own scratch folder and helpers that use the standard library rather than the
// code under test, so results are checked independently.
class FileTest : public ::testing::Test {
protected:
    // The check sits here because a fatal failure in SetUp keeps the test body from running, so no
    // test works with paths built on an empty folder name.
    void SetUp() override
    {
        m_dir = m_scratch.path();
        ASSERT_FALSE(m_dir.empty());
    }

    // Joins the text unchanged, so masks and backslashes get through to the code under test, and
    // an empty name gives the folder with a trailing slash.
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    // Replaces the content of an existing file. The parent folder must already exist; otherwise no
    // file is made and nothing reports it.
    void Touch(const std::string& name, const std::string& content = "x") const
    {
        std::ofstream(Path(name), std::ios::binary) << content;
    }

    std::string Content(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Lists the top level only. Directory iteration has no defined order, so the names are sorted
    // before tests compare them.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(m_dir))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    ScratchDir m_scratch{"files"};
    std::string m_dir;
};

// Reads from the start wherever the position was, then cuts the string to the bytes that really
// arrived, so a short read leaves no padding.
std::string Read(cFileStream& f)
{
    std::string out(f.size(), '\0');
    f.seek(0, SEEK_OFFSET_BEGIN);
    out.resize(f.read(out.data(), out.size()));
    return out;
}

}  // namespace

// The folder ends at the last slash and the extension starts after the last dot, in lower case:
// "/abs/x.tar.GZ" gives "gz" and the name "x.tar". The path without extension is folder, slash and
// name even when the folder is empty, so "readme" gives "/readme" and an empty path gives "/".
TEST(FileName, SplitsAPath)
{
    struct Case {
        std::string path, nameExt, ext, dir, name, pathNoExt;
    };
    const Case cases[] = {
        {"data/Pics/Logo.PNG", "Logo.PNG", "png", "data/Pics", "Logo", "data/Pics/Logo"},
        {"readme", "readme", "", "", "readme", "/readme"},
        {"a.b/c", "c", "", "a.b", "c", "a.b/c"},
        {"/abs/x.tar.GZ", "x.tar.GZ", "gz", "/abs", "x.tar", "/abs/x.tar"},
        {"dir/", "", "", "dir", "", "dir/"},
        {".hidden", ".hidden", "hidden", "", "", "/"},
        {"name.", "name.", "", "", "name", "/name"},
        {"", "", "", "", "", "/"},
    };
    for (const Case& c : cases) {
        cFileName f(c.path);
        EXPECT_EQ(f.m_path, c.path);
        EXPECT_EQ(f.m_nameExt, c.nameExt) << c.path;
        EXPECT_EQ(f.m_ext, c.ext) << c.path;
        EXPECT_EQ(f.m_dir, c.dir) << c.path;
        EXPECT_EQ(f.m_name, c.name) << c.path;
        EXPECT_EQ(f.m_pathNoExt, c.pathNoExt) << c.path;
    }
}

// Append puts in a slash only where one is needed: "dir" and "dir/" both give "dir/x", while an
// empty base gives "x" and not "/x".
TEST(FilePath, AppendAndStack)
{
    struct Case {
        std::string base, relative, expected;
    };
    const Case cases[] = {
        {"dir", "x", "dir/x"},
        {"dir/", "x", "dir/x"},
        {"", "x", "x"},
        {"dir", "", "dir/"},
        {"/", "etc", "/etc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilePath(c.base).Append(c.relative).str(), c.expected) << c.base << " + " << c.relative;

    EXPECT_TRUE(FilePath::isAbsolute("/r"));
    EXPECT_FALSE(FilePath::isAbsolute("r/"));
    EXPECT_FALSE(FilePath::isAbsolute(""));

    FilePathStack stack(FilePath("/r"));
    stack.Push("a");
    stack.Push("b");
    EXPECT_EQ(stack.Top().str(), "/r/a/b");
    // An absolute path replaces the top instead of being appended to it, but it is still one
    // entry, so a single Pop brings back "/r/a/b".
    stack.Push("/abs");
    EXPECT_EQ(stack.Top().str(), "/abs");
    stack.Pop();
    EXPECT_EQ(stack.Top().str(), "/r/a/b");
    stack.Pop();
    stack.Pop();
    EXPECT_EQ(stack.Top().str(), "/r");
}

TEST(Mask, TokensAndMatching)
{
    struct TokenCase {
        std::string mask;
        std::vector<std::string> tokens;
    };
    // Stars show up as empty tokens, and a run of question marks stays together as one token. The
    // two stars of "**x" leave no more empty tokens than the single star of "*".
    const TokenCase tokenCases[] = {
        {"*.*", {"", "", ".", ""}},
        {"*", {"", ""}},
        {"abc", {"abc"}},
        {"", {""}},
        {"a?c", {"a", "?", "c"}},
        {"**x", {"", "", "x"}},
        {"a??*", {"a", "??", "", ""}},
    };
    for (const TokenCase& c : tokenCases)
        EXPECT_EQ(sMask(c.mask).tokens(), c.tokens) << c.mask;

    struct MatchCase {
        std::string mask, text;
        bool match;
    };
    // The mask has to cover the whole text, and case matters. Pieces may not overlap, so "a*a"
    // refuses "a", and they must come in order, so "*a*b*" refuses a text whose only "b" stands
    // before its "a".
    const MatchCase matchCases[] = {
        {"*", "", true},
        {"*", "anything.at.all", true},
        {"*.*", "noext", false},  // a whole name needs its dot
        {"*.*", "a.b", true},
        {"*.xml", "a.xml", true},
        {"*.xml", "a.xml.bak", false},
        {"*.xml", ".xml", true},
        {"abc", "abc", true},
        {"abc", "abcd", false},
        {"abc", "ABC", false},
        {"", "", true},
        {"", "a", false},
        {"a*", "abc", true},
        {"a*", "ba", false},
        {"*a*b*", "xxaxxbxx", true},
        {"*a*b*", "xxbxxaxx", false},
        {"a*a", "a", false},
        {"a*a", "aa", true},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c", "abbc", false},
        {"a?", "a", false},  // "?" stands for exactly one character
        {"a?", "abc", false},
        {"?*", "", false},
        {"??", "ab", true},
        {"*?.txt", "x.txt", true},
        {"*?.txt", ".txt", false},
    };
    for (const MatchCase& c : matchCases)
        EXPECT_EQ(sMask(c.mask).is_match(c.text), c.match) << c.mask << " ~ " << c.text;
}

// A file's name and extension are matched separately against the two halves of the mask, unlike
// the whole-text matching of sMask. That is why "*.*" lists "noext" here although the bare mask
// refuses it.
TEST_F(FileTest, ListingFiltersByMaskAndIsSorted)
{
    for (const char* name : {"b.txt", "A.TXT", "c.txt.bak", "noext", "a.txt", "z.Txt"})
        Touch(name);
    // A folder whose name fits the file mask must still land among the folders, not the files.
    fs::create_directory(Path("sub.txt"));
    fs::create_directory(Path("Zed"));
    fs::create_directory(Path("alpha"));

    std::list<std::string> dirs;
    std::list<cFileName> files;
    // "c.txt.bak" drops out because its extension is "bak". Upper case sorts before lower case in
    // byte order, so "A.TXT" comes first.
    ReadDirectory(dirs, files, Path("*.txt"));
    std::vector<std::string> names;
    for (const cFileName& f : files) {
        names.push_back(f.m_nameExt);
        EXPECT_EQ(f.m_dir, "");  // split from the bare entry name
    }
    // Extensions without regard to case, byte order of the names.
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "a.txt", "b.txt", "z.Txt"}));
    // Directories by their whole name against the name mask only.
    EXPECT_EQ(dirs, (std::list<std::string>{"Zed", "alpha", "sub.txt"}));

    cFileCollection all(Path("*"));
    EXPECT_EQ(all.m_dirs, (std::list<std::string>{"Zed", "alpha", "sub.txt"}));
    ASSERT_EQ(all.m_files.size(), 1u);  // "*" alone: files without an extension
    EXPECT_EQ(all.m_files.front().m_nameExt, "noext");

    cFileCollection everything(Path("*.*"));
    // All six files made above, including "noext", whose empty extension fits a star.
    EXPECT_EQ(everything.m_files.size(), 6u);
    Touch("later.txt");
    // Refresh rebuilds the lists rather than adding to them: the count is 7, not 6 + 7.
    everything.Refresh();
    EXPECT_EQ(everything.m_files.size(), 7u);

    cFileCollection one(Path("b.txt"));
    ASSERT_EQ(one.m_files.size(), 1u);
    EXPECT_EQ(one.m_files.front().m_nameExt, "b.txt");

    // Lists are appended to; an unreadable folder adds nothing.
    ReadDirectory(dirs, files, Path("missing/*.*"));
    EXPECT_EQ(files.size(), 4u);
    // "b.txt" is added a second time, which takes the list from 4 to 5: entries already there are
    // neither cleared nor compared.
    ReadDirectory(dirs, files, Path("b.*"));
    EXPECT_EQ(files.size(), 5u);
}

TEST_F(FileTest, ExistenceAndFolderCreation)
{
    Touch("File.txt");
    fs::create_directory(Path("folder"));
    struct Case {
        std::string name;
        bool exists;
    };
    // Names are case-sensitive, and a folder does not count as a file, with or without a trailing
    // slash.
    const Case cases[] = {
        {"File.txt", true}, {"file.txt", false}, {"folder", false}, {"none", false}, {"folder/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cFileSystem::IsFileExists(Path(c.name)), c.exists) << c.name;

    // An empty path needs no folder and counts as success.
    EXPECT_TRUE(cFileSystem::CreateDirectory_(""));
    EXPECT_TRUE(cFileSystem::CreateDirectory_(Path("a/b/c")));
    EXPECT_TRUE(fs::is_directory(Path("a/b/c")));
    // The owner needs all three permissions on the parents made along the way, or nothing could be
    // created below them.
    EXPECT_EQ(fs::status(Path("a/b")).permissions() & fs::perms::owner_all, fs::perms::owner_all);
    EXPECT_TRUE(cFileSystem::CreateDirectory_(Path("a/b/c")));  // already there
    EXPECT_TRUE(cFileSystem::CreateDirectory_(Path("a\\b\\d")));
    EXPECT_TRUE(fs::is_directory(Path("a/b/d")));

    // A folder that cannot be made is reported.
    EXPECT_FALSE(cFileSystem::CreateDirectory_(Path("File.txt/inside")));
    EXPECT_FALSE(cFileSystem::CreateDirectory_(Path("File.txt/deeper/still")));
    // The path exists but is a file, so "already there" must not be taken for success.
    EXPECT_FALSE(cFileSystem::CreateDirectory_(Path("File.txt")));

    EXPECT_TRUE(CreateDirectory((m_dir + "\\win").c_str()));
    EXPECT_TRUE(fs::is_directory(Path("win")));
    EXPECT_TRUE(cFileSystem::EraseFile(Path("File.txt")));
    EXPECT_FALSE(fs::exists(Path("File.txt")));
    EXPECT_TRUE(DeleteFile(Path("win").c_str()));  // an empty folder goes too
    EXPECT_FALSE(fs::exists(Path("win")));
    EXPECT_FALSE(cFileSystem::EraseFile(Path("File.txt")));

    Touch("from", "new");
    Touch("to", "old");
    // Renaming onto an existing file replaces it, which the check on the content proves.
    EXPECT_TRUE(cFileSystem::RenameFile(Path("from"), Path("to")));
    EXPECT_EQ(Content("to"), "new");
}

TEST_F(FileTest, OpenModesAndPermissions)
{
    Touch("existing", "content");
    struct Case {
        enOpenFileMode mode;
        const char* name;
        bool valid;
        const char* contentAfter;  // null: no file afterwards
    };
    const Case cases[] = {
        {FILE_CREATE_ALWAYS, "existing", true, ""},
        {FILE_OPEN_ALWAYS, "existing", true, "content"},
        {FILE_OPEN_EXISTING, "existing", true, "content"},
        {FILE_OPEN_EXISTING_ONLY, "existing", true, "content"},
        {FILE_CREATE_ALWAYS, "new", true, ""},
        {FILE_OPEN_ALWAYS, "new", true, ""},
        {FILE_OPEN_EXISTING, "new", false, nullptr},
        {FILE_OPEN_EXISTING_ONLY, "new", false, nullptr},
    };
    for (const Case& c : cases) {
        // Both files are put back to the same state before each case, since the case before may
        // have emptied one or created the other.
        Touch("existing", "content");
        fs::remove(Path("new"));
        StderrCapture log;
        bool valid;
        {
            // The inner block closes the handle before the content is checked below; the result is
            // kept in a variable that outlives it.
            cFileHandle h(Path(c.name), c.mode, FILE_ACCESS_READ_WRITE, 0);
            valid = h.IsValid();
        }
        std::string text = log.Text();
        EXPECT_EQ(valid, c.valid) << c.mode << " " << c.name;
        if (c.valid) {
            EXPECT_EQ(text.find("not valid"), std::string::npos);
        } else {
            // A failed open has to name the full path in the log, and a successful one must not
            // write this message at all.
            EXPECT_NE(text.find("cFileHandle " + Path(c.name) + " not valid"), std::string::npos)
                << text;
        }
        if (c.contentAfter)
            EXPECT_EQ(Content(c.name), c.contentAfter) << c.mode << " " << c.name;
        else
            EXPECT_FALSE(fs::exists(Path(c.name))) << c.mode << " " << c.name;
    }

    // Created files are readable and writable by their owner whatever the
    // access they were opened with.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once; otherwise files made
    // later would get wider permissions.
    umask(mask);
    for (unsigned long access : {FILE_ACCESS_WRITE, FILE_ACCESS_READ, FILE_ACCESS_READ_WRITE, 0ul}) {
        std::string name = "perm" + std::to_string(access);
        {
            cFileStream f(Path(name), FILE_CREATE_ALWAYS, access);
            ASSERT_TRUE(f.is_valid());
        }
        struct stat st;
        ASSERT_EQ(stat(Path(name).c_str(), &st), 0);
        // The process's mask still applies: with a mask of 077, for example, the expected mode is
        // 0600.
        EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask) << access;
    }
    {
        cFileStream w(Path("roundtrip"), FILE_CREATE_ALWAYS, FILE_ACCESS_WRITE);
        w.write("saved", 5);
        char b;
        // A read on a write-only stream answers 0 bytes instead of failing loudly; the same holds
        // for the write on a read-only stream below.
        EXPECT_EQ(w.read(&b, 1), 0u);  // write-only
    }
    cFileStream r(Path("roundtrip"), FILE_OPEN_EXISTING, FILE_ACCESS_READ);
    EXPECT_EQ(Read(r), "saved");
    EXPECT_EQ(r.write("x", 1), 0u);  // read-only

    // Backslashes in a path are folder separators; a folder is not a file.
    fs::create_directory(Path("sub"));
    Touch("sub/inner", "in");
    cFileStream slashed(Path("sub\\inner"), FILE_OPEN_EXISTING, FILE_ACCESS_READ);
    EXPECT_EQ(Read(slashed), "in");
    // Swallows what the failing open below writes to stderr.
    StderrCapture quiet;
    cFileStream folder(Path("sub"), FILE_OPEN_EXISTING, FILE_ACCESS_READ);
    EXPECT_FALSE(folder.is_valid());
}

// The end flag is set by a read that asks for bytes and gets none, not by reaching the last byte.
// The steps below build on each other's position, so their order matters.
TEST_F(FileTest, EndFlagResizeAndSharedHandles)
{
    cFileHandle h(Path("f"), FILE_CREATE_ALWAYS, FILE_ACCESS_READ_WRITE);
    unsigned long n = 99;
    ASSERT_TRUE(h.Write("0123456789", 10, &n));
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(h.GetSize(), 10u);
    EXPECT_FALSE(h.IsEof());

    char buf[32];
    // From position 10 back to 6: the read asks for 32 bytes and gets the last 4.
    h.Seek(-4, SEEK_OFFSET_CURRENT);
    ASSERT_TRUE(h.Read(buf, 32, &n));
    EXPECT_EQ(std::string(buf, n), "6789");
    EXPECT_FALSE(h.IsEof());  // bytes came back
    ASSERT_TRUE(h.Read(buf, 1, &n));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(h.IsEof());
    h.Seek(0, SEEK_OFFSET_BEGIN);
    EXPECT_TRUE(h.IsEof());  // a seek leaves it
    // Asking for zero bytes says nothing about the end, so the flag keeps its value; the read of 2
    // bytes after it clears the flag.
    ASSERT_TRUE(h.Read(buf, 0, &n));
    EXPECT_TRUE(h.IsEof());
    ASSERT_TRUE(h.Read(buf, 2, &n));
    EXPECT_FALSE(h.IsEof());

    // One past the end, at 11, is a valid position; the read there gets nothing and sets the flag
    // again.
    h.Seek(1, SEEK_OFFSET_END);
    ASSERT_TRUE(h.Read(buf, 1, &n));
    EXPECT_TRUE(h.IsEof());
    ASSERT_TRUE(h.Resize(4));  // clears the flag, pulls the position back
    EXPECT_FALSE(h.IsEof());
    EXPECT_EQ(h.GetSize(), 4u);
    // The position was 11, beyond the new size, so it is pulled back to 4. Growing the file to 8
    // afterwards does not move it.
    EXPECT_EQ(h.Seek(0, SEEK_OFFSET_CURRENT), 4);
    ASSERT_TRUE(h.Resize(8));  // extends with zeros
    EXPECT_EQ(h.Seek(0, SEEK_OFFSET_CURRENT), 4);

    // Copies share one file: its position and its lifetime.
    cFileHandle copy = h;
    copy.Seek(2, SEEK_OFFSET_BEGIN);
    EXPECT_EQ(h.Tell(), 2);
    // Only h lets go of the first file here. The new handle opens the same path on its own and
    // therefore starts at position 0, independent of the copy.
    h = cFileHandle(Path("f"), FILE_OPEN_EXISTING, FILE_ACCESS_READ);
    ASSERT_TRUE(copy.Write("AB", 2, &n));  // the first file is still open through the copy
    copy = h;
    ASSERT_TRUE(h.Read(buf, 32, &n));
    // The writes add up: "0123" survived the cut to 4, growing to 8 added four zeros, and "AB"
    // went in at position 2. The length is given because the expected text contains zero bytes.
    EXPECT_EQ(std::string(buf, n), std::string("01AB\0\0\0\0", 8));
}

TEST_F(FileTest, WorkingDirectory)
{
    // The working directory belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const std::string before = cFileSystem::GetCurrentDirectory();
    fs::create_directory(Path("wd"));
    {
        StderrCapture log;
        EXPECT_TRUE(cFileSystem::SetCurrentDirectory(Path("wd")));
        EXPECT_NE(log.Text().find("cFileSystem::SetCurrentDirectory " + Path("wd")),
                  std::string::npos);
    }
    // The system reports the directory with symbolic links resolved, so the expected path has to
    // be made canonical before comparing.
    EXPECT_EQ(fs::path(cFileSystem::GetCurrentDirectory()), fs::canonical(Path("wd")));
    Touch("wd/here");
    EXPECT_TRUE(cFileSystem::IsFileExists("here"));  // relative to the working directory
    // Backslashes and ".." work here too: the path goes into "wd" and out again, ending in the
    // scratch folder.
    EXPECT_TRUE(SetCurrentDirectory((Path("") + "wd\\..").c_str()));
    EXPECT_EQ(fs::path(cFileSystem::GetCurrentDirectory()), fs::canonical(m_dir));

    // Filled with a visible character, so the terminator checked below can only come from the
    // call.
    char small[4] = {'x', 'x', 'x', 'x'};
    GetCurrentDirectory(sizeof(small), small);  // too long for the buffer: empty, not garbage
    EXPECT_EQ(small[0], '\0');
    ASSERT_TRUE(cFileSystem::SetCurrentDirectory(before));
}

TEST_F(FileTest, SafeSaveReplacesWholeFiles)
{
    ASSERT_TRUE(SaveFileReplacing(Path("save.xml"), "first", 5));
    EXPECT_EQ(Content("save.xml"), "first");
    ASSERT_TRUE(SaveFileReplacing(Path("save.xml"), "second, longer", 14));
    EXPECT_EQ(Content("save.xml"), "second, longer");
    // A null buffer is allowed with a size of 0 and leaves an empty file.
    ASSERT_TRUE(SaveFileReplacing(Path("save.xml"), nullptr, 0));
    EXPECT_EQ(Content("save.xml"), "");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"save.xml"}));  // no temporary left

    // Failures are reported and leave what was there.
    fs::create_directory(Path("taken"));
    Touch("taken/keep");
    StderrCapture log;
    EXPECT_FALSE(SaveFileReplacing(Path("missing/save.xml"), "x", 1));
    EXPECT_FALSE(SaveFileReplacing(Path("taken"), "x", 1));  // a folder is in the way
    EXPECT_FALSE(SaveFileReplacing("", "x", 1));
    EXPECT_FALSE(log.Text().empty());
    EXPECT_TRUE(fs::is_directory(Path("taken")));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"save.xml", "taken"}));
}

namespace {
// The step the hook below refuses. The hook is a plain function pointer and cannot capture, so the
// choice is passed through this global.
enSaveStep g_refusedStep = SAVE_STEP_DONE;
bool RefuseOneStep(enSaveStep step, const std::string&) { return step != g_refusedStep; }
}  // namespace

TEST_F(FileTest, SafeSaveThroughANamedTemporaryAndRefusedSteps)
{
    // A temporary left over by an interrupted save is truncated and reused.
    Touch("temp_file");
    ASSERT_TRUE(SaveFileReplacing(Path("index.data"), "old", 3, "temp_file"));
    EXPECT_EQ(Content("index.data"), "old");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"index.data"}));

    // Every refused step answers false, keeps the old file whole and leaves
    // no temporary; the refusal of the final report changes nothing.
    const struct {
        enSaveStep step;
        bool saved;
    } cases[] = {
        {SAVE_STEP_CREATE, false}, {SAVE_STEP_WRITE, false}, {SAVE_STEP_FLUSH, false},
        {SAVE_STEP_RENAME, false}, {SAVE_STEP_DONE, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        // Runs before the hook is installed, so the old content is certain to be in place
        // whichever step is refused next.
        ASSERT_TRUE(SaveFileReplacing(Path("index.data"), "old", 3, "temp_file"));
        g_refusedStep = c.step;
        // Installing a hook returns the one before it, which is put back after the two saves so
        // that the next round's preparation is not refused.
        const tSaveStepHook before = SetSaveStepHook(&RefuseOneStep);
        StderrCapture log;
        // Once with a named temporary and once with an empty name, because both ways must clean up
        // after a refusal.
        for (const char* temporary : {"temp_file", ""})
            EXPECT_EQ(SaveFileReplacing(Path("index.data"), "new bytes", 9, temporary), c.saved);
        SetSaveStepHook(before);
        EXPECT_EQ(Content("index.data"), c.saved ? "new bytes" : "old");
        EXPECT_EQ(Entries(), (std::vector<std::string>{"index.data"}));
        EXPECT_EQ(log.Text().empty(), c.saved);
        // What was not saved is noted for the run's end.
        const std::vector<std::string> unsaved = TakeUnsavedFiles();
        // Two refused saves note the same path twice, without merging. Taking the list empties it,
        // so each round sees only its own failures.
        const std::vector<std::string> expected(c.saved ? 0 : 2, Path("index.data"));
        EXPECT_EQ(unsaved, expected);
    }
    EXPECT_TRUE(TakeUnsavedFiles().empty());
    EXPECT_FALSE(SaveFileReplacing(Path("index.data"), "x", 1, "sub/temp_file"));  // not a bare name
}

TEST_F(FileTest, StaleSaveTemporariesOfEndedProcessesGo)
{
    // The process number in a temporary's name decides its fate: one number belongs to a process
    // that has ended, the other to this test's parent, which is still running.
    const std::string dead = std::to_string(EndedProcess());
    const std::string live = std::to_string(getppid());
    fs::create_directories(Path("studio/game"));
    const struct {
        std::string name;
        bool stays;
    } cases[] = {
        {"settings.xml.tmp" + dead + "_0", false},
        {"studio/game/game.xml.tmp" + dead + "_12", false},
        {"settings.xml.tmp" + live + "_0", true},           // its process still runs
        {"settings.xml.tmp" + dead, true},                  // not a name of ours
        {"settings.xml.tmp" + dead + "_x", true},
        {"notes.txt.tmp" + dead + "_1", true},              // not one of the names asked for
        {"settings.xml", true},
    };
    for (const auto& c : cases)
        Touch(c.name);
    // Depth 2 is just enough to reach studio/game. The answer counts the files removed, here the
    // first two cases.
    EXPECT_EQ(RemoveStaleSaveTemporaries(m_dir, {"settings.xml", "game.xml"}, 2), 2);
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(Path(c.name)), c.stays) << c.name;

    // Without names every temporary of ours goes; only `depth` levels down.
    Touch("notes.txt.tmp" + dead + "_1");
    // Puts back the deep temporary that the first sweep removed. It lies two levels down, so the
    // sweep of depth 1 must leave it and count only the one in the top folder.
    Touch("studio/game/game.xml.tmp" + dead + "_12");
    EXPECT_EQ(RemoveStaleSaveTemporaries(m_dir, {}, 1), 1);
    EXPECT_FALSE(fs::exists(Path("notes.txt.tmp" + dead + "_1")));
    EXPECT_TRUE(fs::exists(Path("studio/game/game.xml.tmp" + dead + "_12")));
    // A folder that does not exist gives a count of 0 rather than an error.
    EXPECT_EQ(RemoveStaleSaveTemporaries(Path("no_such_folder")), 0);
}
