#pragma once
// Files, paths and directories over POSIX.
//
// Paths are byte strings. The operating-system functions keep their Win32
// names (GetCurrentDirectory, SetCurrentDirectory, DeleteFile,
// CreateDirectory, CopyMemory); they turn every "\" of a path into "/".
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

// Origin of a seek.
enum enSeekOffset : int {
    SEEK_OFFSET_BEGIN = 0,    // from the start
    SEEK_OFFSET_CURRENT = 1,  // from the current position
    SEEK_OFFSET_END = 2       // from the end
};

// How a file is opened.
enum enOpenFileMode : int {
    FILE_CREATE_ALWAYS = 0,      // create, or truncate an existing file
    FILE_OPEN_EXISTING = 1,      // open an existing file; fails when missing
    FILE_OPEN_ALWAYS = 2,        // open, creating the file when missing; keeps the content
    FILE_OPEN_EXISTING_ONLY = 3  // open an existing file; fails when missing
};

// Access values; any other value opens for reading.
constexpr unsigned long FILE_ACCESS_READ = 2;
constexpr unsigned long FILE_ACCESS_WRITE = 4;
constexpr unsigned long FILE_ACCESS_READ_WRITE = 6;

// One open file. The descriptor is -1 when the open failed. A file it creates
// gets the permissions 0644 (less the umask), whatever the access mode.
class ciPhoneFile {
public:
    ciPhoneFile(const std::string& path, enOpenFileMode mode, unsigned long access,
        unsigned long share = 0);
    virtual ~ciPhoneFile();
    ciPhoneFile(const ciPhoneFile&) = delete;
    ciPhoneFile& operator=(const ciPhoneFile&) = delete;

    bool IsValid() const { return m_fd >= 0; }
    int64_t GetSize() const;
    // Origin begin, current, anything else from the end (size + offset).
    // Answers the new position; a seek that fails (before the start) leaves the
    // position and answers it. The end flag is left as it is.
    int64_t Seek(int64_t offset, enSeekOffset origin);
    int64_t Tell() const;
    bool IsEof() const { return m_eof; }
    // Truncates or extends the file; a position beyond the new end moves to it.
    bool Resize(int64_t size);
    // Writes all of count unless the system fails; false when not all was written.
    bool Write(const void* data, unsigned long count, unsigned long* written);
    // Reads up to count bytes; the end flag is set when nothing could be read.
    // False on a system error.
    bool Read(void* data, unsigned long count, unsigned long* read);

private:
    int m_fd = -1;
    bool m_eof = false;
};

// Shared ownership of one open file; empty when the open failed (then it
// logs "cFileHandle %s not valid"). The last copy closes the file.
class cFileHandle {
public:
    cFileHandle(const std::string& path, enOpenFileMode mode, unsigned long access,
        unsigned long share = 0);
    virtual ~cFileHandle() { }

    bool IsValid() const { return m_file != nullptr; }
    bool IsEof() const { return m_file ? m_file->IsEof() : true; }
    // Size, clamped to 32 bits; 0 without a file.
    uint32_t GetSize() const;
    // Signed offset; answers the new position (0 without a file).
    int64_t Seek(int64_t offset, enSeekOffset origin);
    int64_t Tell() const { return m_file ? m_file->Tell() : 0; }
    bool Resize(int64_t size);
    bool Write(const void* data, unsigned long count, unsigned long* written);
    bool Read(void* data, unsigned long count, unsigned long* read);

private:
    std::shared_ptr<ciPhoneFile> m_file;
};

// A path split into its parts.
class cFileName {
public:
    explicit cFileName(const std::string& path = std::string());

    std::string m_nameExt;    // file name with extension (after the last "/")
    std::string m_path;       // the path as given
    std::string m_ext;        // extension after the file name's last ".", lower case
    std::string m_dir;        // text before the last "/" (empty when none)
    std::string m_name;       // file name without extension and its dot
    std::string m_pathNoExt;  // m_dir + "/" + m_name
};

class FilePath {
public:
    FilePath() { }
    FilePath(const std::string& path)
        : m_path(path)
    {
    }  // NOLINT: paths convert freely

    // This path joined with relative by exactly one "/" (relative alone when
    // this path is empty).
    FilePath Append(const std::string& relative) const;
    static bool isAbsolute(const std::string& path);

    const std::string& str() const { return m_path; }
    operator const std::string&() const { return m_path; }  // NOLINT

private:
    std::string m_path;
};

class FilePathStack {
public:
    explicit FilePathStack(const FilePath& root);
    // Absolute paths are pushed as they are, others relative to the top.
    void Push(const std::string& path);
    void Pop();
    const FilePath& Top() const;

private:
    std::vector<FilePath> m_stack;
};

// A wildcard mask: "*" stands for any run of characters, "?" for exactly one.
// The mask is kept as tokens: literal texts, an empty token per run of "*"
// and one token per run of "?" ("*.*" gives "", "", ".", "").
class sMask {
public:
    explicit sMask(const std::string& mask);
    // The whole text must match; a mask without wildcards matches itself only.
    bool is_match(const std::string& text) const;
    const std::vector<std::string>& tokens() const { return m_tokens; }

private:
    std::string m_mask;
    std::vector<std::string> m_tokens;
};

// Directories and files matching a pattern such as "data/*.xml".
class cFileCollection {
public:
    explicit cFileCollection(const std::string& pattern);
    void Refresh();

    std::string m_pattern;
    std::list<std::string> m_dirs;  // names of matching subdirectories
    std::list<cFileName> m_files;   // matching files, split from their bare names
};

class cFileSystem {
public:
    // The process's working directory (one shared string, refreshed per call).
    static const std::string& GetCurrentDirectory();
    static bool SetCurrentDirectory(const std::string& path);
    static bool EraseFile(const std::string& path);
    // POSIX rename: an existing target is replaced.
    static bool RenameFile(const std::string& from, const std::string& to);
    // Creates the folder and any missing parents (0771); true when the folder
    // exists afterwards.
    static bool CreateDirectory_(const std::string& path);
    // True for an existing entry that is not a directory.
    static bool IsFileExists(const std::string& path);
};

// Writes a whole file safely: the bytes go to a temporary file in the same
// folder, which is flushed to disk and then renamed over path. False (and
// path untouched) when any step fails.  With a temporary name (a bare file
// name, e.g. "temp_file") that file is used, truncated when it is left over
// from an earlier write; without one a fresh unique name is made.
bool SaveFileReplacing(const std::string& path, const void* data, size_t size,
                       const std::string& temporary_name = std::string());

// A name for one more copy of the file at `path` beside it: "<path><suffix>",
// or "<path><suffix>2", "<suffix>3" ... when that is taken (the 999th is
// reused once all are taken), so copies kept one after another never
// replace each other.
std::string NumberedCopyName(const std::string& path, const std::string& suffix);

// Keeps a copy of a damaged file the program wrote (a settings file that does
// not parse or was cut short, a level file the board cannot read) beside it
// as "<path>.damaged" (".damaged2" ... when that is taken: NumberedCopyName),
// so that the next write of the file loses nothing the player might want
// back.  Logs what was kept; false when no copy could be made.
bool KeepDamagedCopy(const std::string& path);

// Every path SaveFileReplacing could not write is noted (so is any other
// save a caller notes); TakeUnsavedFiles answers the paths noted since its
// last call, oldest first, and forgets them.  Any thread.
void NoteUnsavedFile(const std::string& path);
std::vector<std::string> TakeUnsavedFiles();

// Removes, in `folder` (and in the folders below it, `depth` levels down),
// the temporary files SaveFileReplacing names by itself ("NAME.tmpPID_N")
// whose process is gone: a write that was killed leaves them behind.  With
// `names`, only the temporaries of those NAMEs go.  Temporaries of a live
// process, and files that only look alike, stay.  Answers how many were
// removed (each is logged).
int RemoveStaleSaveTemporaries(const std::string& folder, const std::vector<std::string>& names = {},
                               int depth = 0);

// The steps of SaveFileReplacing, for fault injection in tests: the hook is
// called before each step with the target path; answering false makes that
// step fail as if the system had refused it.  A test may also end the
// process from the hook (in a child it forked) to stand for a crash there.
enum enSaveStep : int {
    SAVE_STEP_CREATE,  // the temporary file is about to be created
    SAVE_STEP_WRITE,   // the bytes are about to be written
    SAVE_STEP_FLUSH,   // about to flush the temporary file to disk
    SAVE_STEP_RENAME,  // about to rename it over the target
    SAVE_STEP_DONE     // renamed (the answer is true from here on)
};
typedef bool (*tSaveStepHook)(enSaveStep step, const std::string& path);
// Installs the hook (null removes it); answers the previous one.
tSaveStepHook SetSaveStepHook(tSaveStepHook hook);

// The whole input a data tool's argument names: standard input for "-",
// else the file's bytes.  False (logged, naming `tool`) when the file cannot
// be opened.
bool ReadToolInput(const char* tool, const std::string& argument, std::string& text);

// Appends to dirs and files the entries of the pattern's directory that match
// it (see cFileCollection), each list sorted by name.
void ReadDirectory(
    std::list<std::string>& dirs, std::list<cFileName>& files, const std::string& pattern);

// Operating-system functions (Win32 names).
unsigned long GetCurrentDirectory(unsigned long size, char* buffer);
bool SetCurrentDirectory(const char* path);
bool DeleteFile(const char* path);  // also removes an empty directory
bool CreateDirectory(const char* path, int unused = 0);
void CopyMemory(void* to, const void* from, unsigned long count);

// The current language code (empty at start).
void SetCurrentLocalization(const std::string& code);
std::string& GetCurrentLocalization();
