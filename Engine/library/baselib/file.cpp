/*
 * Wraps POSIX files, paths, directory listings and whole-file saves for the engine. cFileHandle
 * shares one ciPhoneFile and forwards to it, dropping it when the open fails. ReadDirectory splits
 * a pattern with cFileName and tests entries with two sMask objects; cFileCollection keeps the
 * result. SaveFileReplacing writes a temporary beside the target and renames it over the target,
 * consulting a process-wide hook on the way; failed saves go to a locked list that
 * TakeUnsavedFiles empties. Leftover temporaries are recognised by name alone, so the format in
 * SaveFileReplacing and ParseSaveTemporary must change together.
 */
#include "file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>

#include "log.h"
#include "singleton.h"
#include "utils.h"

namespace {

// Permissions of every file the engine creates (the umask still applies).
const mode_t kFileMode = 0644;
const mode_t kDirectoryMode = 0771;

// A null path becomes an empty string, which the system calls below then refuse, so the wrappers
// built on this answer false for null.
std::string ToSlashes(const char* path)
{
    std::string result = path ? path : "";
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

// Follows symbolic links: a link to a directory counts as one. A path that cannot be examined
// counts as no directory.
bool IsDirectoryPath(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// ---------------------------------------------------------------------------
// ciPhoneFile

ciPhoneFile::ciPhoneFile(
    const std::string& path, enOpenFileMode mode, unsigned long access, unsigned long)
{
    std::string name = ToSlashes(path.c_str());
    int flags = O_CLOEXEC;
    if (access == FILE_ACCESS_READ_WRITE)
        flags |= O_RDWR;
    else if (access == FILE_ACCESS_WRITE)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    switch (mode) {
    // Creates the file or empties an existing one, while FILE_OPEN_ALWAYS creates it if needed but
    // keeps the content.
    case FILE_CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case FILE_OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    default:  // open an existing file only
        break;
    }
    // A signal may interrupt the open before it finishes; that is no failure, so the call is
    // repeated.
    do {
        m_fd = ::open(name.c_str(), flags, kFileMode);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd >= 0) {
        // A directory opens read-only but is not a file.
        struct stat st;
        if (::fstat(m_fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(m_fd);
            // An m_fd of -1 is the closed state that the other methods test for, and it keeps the
            // destructor from closing the descriptor a second time.
            m_fd = -1;
        }
    }
}

ciPhoneFile::~ciPhoneFile()
{
    if (m_fd >= 0) ::close(m_fd);
}

int64_t ciPhoneFile::GetSize() const
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return 0;
    return static_cast<int64_t>(st.st_size);
}

int64_t ciPhoneFile::Tell() const
{
    if (m_fd < 0) return 0;
    off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    return position < 0 ? 0 : static_cast<int64_t>(position);
}

// Returns the new position from the start of the file. A refused seek, such as one to before the
// start, leaves the position alone and returns it unchanged, so a caller detects failure by
// comparing positions.
int64_t ciPhoneFile::Seek(int64_t offset, enSeekOffset origin)
{
    if (m_fd < 0) return 0;
    int whence = origin == SEEK_OFFSET_BEGIN ? SEEK_SET
        : origin == SEEK_OFFSET_CURRENT      ? SEEK_CUR
                                             : SEEK_END;
    off_t position = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (position < 0) return Tell();
    return static_cast<int64_t>(position);
}

bool ciPhoneFile::Resize(int64_t size)
{
    if (m_fd < 0 || size < 0) return false;
    m_eof = false;
    int result;
    do {
        result = ::ftruncate(m_fd, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    if (result != 0) return false;
    // ftruncate does not move the position. After cutting a file to 40 bytes with the position at
    // 100, the next write would leave a gap of zeros, so the position is brought back to the new
    // end.
    if (Tell() > size) ::lseek(m_fd, 0, SEEK_END);
    return true;
}

bool ciPhoneFile::Write(const void* data, unsigned long count, unsigned long* written)
{
    if (written) *written = 0;
    if (m_fd < 0) return false;
    m_eof = false;
    const char* bytes = static_cast<const char*>(data);
    unsigned long total = 0;
    // One write call may take only part of the data, so the loop goes on from where the last one
    // stopped. On failure the caller still learns through written how many bytes went out.
    while (total < count) {
        ssize_t n = ::write(m_fd, bytes + total, count - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) break;
        total += static_cast<unsigned long>(n);
    }
    if (written) *written = total;
    return total == count;
}

bool ciPhoneFile::Read(void* data, unsigned long count, unsigned long* read)
{
    if (read) *read = 0;
    if (m_fd < 0) return false;
    if (count == 0) return true;
    char* bytes = static_cast<char*>(data);
    unsigned long total = 0;
    bool ok = true;
    while (total < count) {
        ssize_t n = ::read(m_fd, bytes + total, count - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        // Zero bytes means the end of the file, which is not an error: a short read still returns
        // true, and the caller must look at the count.
        if (n == 0) break;
        total += static_cast<unsigned long>(n);
    }
    // The end is flagged only by a read that delivers nothing. Reading 16 bytes from a 10-byte
    // file gives 10 without the flag; the next read gives 0 and sets it.
    m_eof = total == 0;
    if (read) *read = total;
    return ok;
}

// ---------------------------------------------------------------------------
// cFileHandle

cFileHandle::cFileHandle(
    const std::string& path, enOpenFileMode mode, unsigned long access, unsigned long share)
    : m_file(std::make_shared<ciPhoneFile>(path, mode, access, share))
{
    // Dropping the file object turns a failed open into a null pointer, the one state the other
    // methods check. Construction itself does not fail, so the caller has to ask whether the
    // handle is usable.
    if (!m_file->IsValid()) {
        m_file.reset();
        LOG_ERROR("cFileHandle %s not valid", path.c_str());
    }
}

uint32_t cFileHandle::GetSize() const
{
    if (!m_file) return 0;
    int64_t size = m_file->GetSize();
    // Sizes that do not fit in 32 bits are capped rather than wrapped: a 5 GiB file reports
    // 4294967295, not 1 GiB.
    return size > static_cast<int64_t>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(size);
}

int64_t cFileHandle::Seek(int64_t offset, enSeekOffset origin)
{
    return m_file ? m_file->Seek(offset, origin) : 0;
}

bool cFileHandle::Resize(int64_t size)
{
    return m_file ? m_file->Resize(size) : false;
}

bool cFileHandle::Write(const void* data, unsigned long count, unsigned long* written)
{
    if (!m_file) {
        if (written) *written = 0;
        return false;
    }
    return m_file->Write(data, count, written);
}

bool cFileHandle::Read(void* data, unsigned long count, unsigned long* read)
{
    if (!m_file) {
        if (read) *read = 0;
        return false;
    }
    return m_file->Read(data, count, read);
}

// ---------------------------------------------------------------------------
// cFileName, FilePath, FilePathStack

cFileName::cFileName(const std::string& path)
    : m_path(path)
{
    // Only the last slash and the last dot split the path: "a/b.tar.GZ" gives directory "a", name
    // "b.tar" and extension "gz". The directory is empty both for "x" and for "/x", so code that
    // needs the difference has to look at the full path as well.
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        m_nameExt = path;
    } else {
        m_nameExt = path.substr(slash + 1);
        m_dir = path.substr(0, slash);
    }
    size_t dot = m_nameExt.rfind('.');
    if (dot == std::string::npos) {
        m_name = m_nameExt;
    } else {
        m_name = m_nameExt.substr(0, dot);
        m_ext = utils::to_lower(m_nameExt.substr(dot + 1));
    }
    m_pathNoExt = m_dir + "/" + m_name;
}

// Puts exactly one slash at the joint when the base lacks one: "a" and "a/" with "b" both give
// "a/b". An empty base returns the relative path as it is, so that it does not turn into an
// absolute one.
FilePath FilePath::Append(const std::string& relative) const
{
    if (m_path.empty()) return FilePath(relative);
    if (m_path.back() == '/') return FilePath(m_path + relative);
    return FilePath(m_path + "/" + relative);
}

bool FilePath::isAbsolute(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

FilePathStack::FilePathStack(const FilePath& root)
{
    m_stack.push_back(root);
}

// An absolute path becomes the new top as it stands; a relative one is joined to the current top,
// so nested pushes build on each other. Each entry is a full path, and Pop therefore only has to
// drop the last.
void FilePathStack::Push(const std::string& path)
{
    if (FilePath::isAbsolute(path))
        m_stack.push_back(FilePath(path));
    else
        m_stack.push_back(Top().Append(path));
}

void FilePathStack::Pop()
{
    // The root pushed by the constructor is never removed, which is what lets Top use back()
    // without checking for an empty stack.
    if (m_stack.size() <= 1) {
        LOG_ERROR("FilePathStack::Pop: the root path stays");
        return;
    }
    m_stack.pop_back();
}

const FilePath& FilePathStack::Top() const
{
    return m_stack.back();
}

// ---------------------------------------------------------------------------
// sMask

sMask::sMask(const std::string& mask)
    : m_mask(mask)
{
    // Cuts the mask into alternating literal and wildcard tokens; a run of stars is stored as an
    // empty token, a run of question marks as itself. "a*b" gives "a", "", "b". A mask without
    // wildcards gives exactly one token, even when it is empty, and is_match relies on that count.
    enum Mode { kLiteral, kStars, kQuestions } mode = kLiteral;
    size_t start = 0;
    size_t i = 0;
    while (i < mask.size()) {
        char c = mask[i];
        switch (mode) {
        case kLiteral:
            if (c == '*' || c == '?') {
                m_tokens.push_back(mask.substr(start, i - start));
                start = i;
                mode = c == '*' ? kStars : kQuestions;
            }
            ++i;
            break;
        case kStars:
            if (c == '*') {
                ++i;
            } else {
                m_tokens.push_back(std::string());
                start = i;
                mode = kLiteral;  // this character is looked at again as a literal
            }
            break;
        case kQuestions:
            if (c == '?') {
                ++i;
            } else {
                m_tokens.push_back(mask.substr(start, i - start));
                start = i;
                mode = kLiteral;
            }
            break;
        }
    }
    if (mode == kStars)
        m_tokens.push_back(std::string());
    else
        m_tokens.push_back(mask.substr(start));
}

bool sMask::is_match(const std::string& text) const
{
    // A single token means there is no wildcard, so a plain comparison decides. An empty mask
    // therefore matches only empty text.
    if (m_tokens.size() == 1) return text == m_tokens[0];
    // "*" matches any run, "?" exactly one character; on a mismatch the last
    // star takes one more character.
    size_t t = 0, m = 0;
    size_t starMask = std::string::npos, starText = 0;
    while (t < text.size()) {
        if (m < m_mask.size() && (m_mask[m] == '?' || (m_mask[m] != '*' && m_mask[m] == text[t]))) {
            ++t;
            ++m;
        } else if (m < m_mask.size() && m_mask[m] == '*') {
            // Remembers the star and first lets it match nothing. For "*ab" against "aab", the "b"
            // fails on the second "a", the star takes one character, and matching starts again at
            // text position 1 and succeeds.
            starMask = m++;
            starText = t;
        } else if (starMask != std::string::npos) {
            m = starMask + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // The text is used up, so what is left of the mask may only be stars, which can match nothing.
    while (m < m_mask.size() && m_mask[m] == '*')
        ++m;
    return m == m_mask.size();
}

// ---------------------------------------------------------------------------
// Directory listings

void ReadDirectory(
    std::list<std::string>& dirs, std::list<cFileName>& files, const std::string& pattern)
{
    // The name and extension are matched separately. "*.*" also lists files without an extension,
    // since "*" matches empty text, while "*" lists only files without one. cFileName lowers the
    // extension on both sides, so its case does not count; the case of the name does.
    cFileName split(pattern);
    std::string dir = split.m_dir;
    if (dir.empty()) dir = FilePath::isAbsolute(pattern) ? "/" : ".";
    sMask nameMask(split.m_name);
    sMask extMask(split.m_ext);

    DIR* handle = ::opendir(dir.c_str());
    // A directory that cannot be opened adds nothing to the lists, and the caller gets no other
    // sign of it.
    if (!handle) return;
    struct Entry {
        std::string name;
        bool isDirectory;
    };
    std::vector<Entry> entries;
    while (struct dirent* e = ::readdir(handle)) {
        Entry entry{e->d_name, e->d_type == DT_DIR};
        // Some file systems do not report a type, and a link reports only that it is a link. Both
        // need a stat call on the full path to tell whether a directory is behind the name.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK)
            entry.isDirectory = IsDirectoryPath(dir + "/" + entry.name);
        entries.push_back(std::move(entry));
    }
    ::closedir(handle);
    // readdir returns entries in no fixed order; sorting makes the listing the same from run to
    // run.
    std::sort(entries.begin(), entries.end(),
        [](const Entry& a, const Entry& b) { return a.name < b.name; });

    for (const Entry& entry : entries) {
        if (entry.isDirectory) {
            if (entry.name == "." || entry.name == "..") continue;
            if (nameMask.is_match(entry.name)) dirs.push_back(entry.name);
        } else {
            cFileName file(entry.name);
            if (nameMask.is_match(file.m_name) && extMask.is_match(file.m_ext))
                files.push_back(file);
        }
    }
}

cFileCollection::cFileCollection(const std::string& pattern)
    : m_pattern(pattern)
{
    Refresh();
}

void cFileCollection::Refresh()
{
    // ReadDirectory appends to the lists it is given, so without clearing them a second refresh
    // would double the entries.
    m_dirs.clear();
    m_files.clear();
    ReadDirectory(m_dirs, m_files, m_pattern);
}

// ---------------------------------------------------------------------------
// cFileSystem

const std::string& cFileSystem::GetCurrentDirectory()
{
    // Never destroyed: singletons torn down at exit may still ask.
    static cProcessLifetime<std::string> kept;
    // Callers receive a reference to this one string, and the next call rewrites it. Copy the
    // result if it must outlast a change of directory.
    std::string& current = *kept;
    char buffer[2000];
    ::GetCurrentDirectory(sizeof(buffer), buffer);
    current = buffer;
    if (current.empty()) {
        // Longer than the buffer: ask for as much as it takes.
        if (char* path = ::getcwd(nullptr, 0)) {
            current = path;
            std::free(path);
        }
    }
    return current;
}

bool cFileSystem::SetCurrentDirectory(const std::string& path)
{
    bool ok = ::SetCurrentDirectory(path.c_str());
    LOG_MESSAGE("cFileSystem::SetCurrentDirectory %s", path.c_str());
    return ok;
}

bool cFileSystem::EraseFile(const std::string& path)
{
    return ::DeleteFile(path.c_str());
}

// An existing file at the new name is replaced, as rename does on POSIX systems.
bool cFileSystem::RenameFile(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool cFileSystem::CreateDirectory_(const std::string& path)
{
    if (path.empty()) return true;
    std::string target = ToSlashes(path.c_str());
    if (IsDirectoryPath(target)) return true;
    cFileName split(target);
    // Missing parents are made first, by recursion: for "a/b/c" the calls go down to "a" and
    // create on the way back. The recursion ends at an existing directory or an empty directory
    // part.
    if (!split.m_dir.empty() && !IsDirectoryPath(split.m_dir) && !CreateDirectory_(split.m_dir))
        return false;
    ::CreateDirectory(target.c_str());
    // The outcome is judged by whether the directory is there now, not by the mkdir result. This
    // way a directory made meanwhile by another process, or a path with a trailing slash whose
    // directory the recursion has just made, counts as success.
    return IsDirectoryPath(target);
}

bool cFileSystem::IsFileExists(const std::string& path)
{
    // A path that is empty or ends in a slash names no file, so it is refused before the disk is
    // asked.
    if (cFileName(path).m_nameExt.empty()) return false;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// ---------------------------------------------------------------------------
// Tool input

bool ReadToolInput(const char* tool, const std::string& argument, std::string& text)
{
    // A single dash reads standard input to its end; any other argument is a file name.
    if (argument == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream in(argument, std::ios::binary);
    if (!in) {
        LOG_ERROR("%s: cannot open %s", tool, argument.c_str());
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// ---------------------------------------------------------------------------
// Safe whole-file save

namespace {

std::atomic<tSaveStepHook> g_saveStepHook{nullptr};

// Guards g_unsaved, because saves may fail on several threads.
std::mutex g_unsavedLock;
std::vector<std::string> g_unsaved;

// "NAME.tmpPID_N" as SaveFileReplacing names its temporaries: NAME and the pid.
bool ParseSaveTemporary(const std::string& name, std::string& target, long& pid)
{
    // The last ".tmp" is taken, so a target that contains ".tmp" itself is still split correctly.
    // "set.xml.tmp1234_0" gives target "set.xml" and pid 1234; a name that starts with ".tmp" has
    // no target and is refused.
    const size_t at = name.rfind(".tmp");
    if (at == std::string::npos || at == 0)
        return false;
    target = name.substr(0, at);
    const std::string rest = name.substr(at + 4);
    const size_t bar = rest.find('_');
    if (bar == std::string::npos || bar == 0 || bar + 1 == rest.size())
        return false;
    for (size_t i = 0; i < rest.size(); ++i)
        if (i != bar && !std::isdigit(static_cast<unsigned char>(rest[i])))
            return false;
    // At most nine digits of pid are accepted, so the value fits even a 32-bit long. strtol then
    // stops at the underscore by itself.
    if (bar > 9)
        return false;
    pid = std::strtol(rest.c_str(), nullptr, 10);
    return pid > 0;
}

bool ProcessIsAlive(long pid)
{
    // Signal 0 sends nothing and only checks the target. EPERM means that the process exists but
    // may not be signalled, so it counts as alive.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

int RemoveStaleIn(const std::string& folder, const std::vector<std::string>& names, int depth)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    // Paths are collected first and handled after the directory is closed, so nothing is deleted
    // while it is being read and the recursion holds no handle open.
    std::vector<std::string> stale;
    std::vector<std::string> below;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        // lstat does not follow links, so a linked directory is not entered and the walk cannot
        // run in a circle or leave the folder that way. An entry that has vanished since it was
        // listed is skipped.
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        std::string target;
        long pid = 0;
        if (S_ISDIR(st.st_mode))
            below.push_back(path);
        else if (S_ISREG(st.st_mode) && ParseSaveTemporary(name, target, pid) &&
                 (names.empty() || std::find(names.begin(), names.end(), target) != names.end()) &&
                 pid != ::getpid() && !ProcessIsAlive(pid))
            stale.push_back(path);
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& path : stale) {
        if (::unlink(path.c_str()) == 0) {
            LOG_WARNING("removed \"%s\", left behind by a save that did not end", path.c_str());
            ++removed;
        }
    }
    // A depth of 0 stays in the folder itself; each level below uses up one.
    if (depth > 0)
        for (const std::string& path : below)
            removed += RemoveStaleIn(path, names, depth - 1);
    return removed;
}

// False when the installed hook refuses the step.
bool SaveStepAllowed(enSaveStep step, const std::string& path)
{
    // The hook is read once into a local, so a change on another thread cannot turn it null
    // between the test and the call.
    const tSaveStepHook hook = g_saveStepHook.load();
    return hook == nullptr || hook(step, path);
}

}  // namespace

// Returns the hook that was installed before, so that a caller can put it back; null removes the
// hook.
tSaveStepHook SetSaveStepHook(tSaveStepHook hook) { return g_saveStepHook.exchange(hook); }

// Tries the plain suffix first, then numbers from 2: "a.xml.damaged", "a.xml.damaged2",
// "a.xml.damaged3". The count stops at 999.
std::string NumberedCopyName(const std::string& path, const std::string& suffix)
{
    std::string name = path + suffix;
    for (int n = 2; cFileSystem::IsFileExists(name) && n < 1000; ++n)
        name = path + suffix + std::to_string(n);
    return name;
}

bool KeepDamagedCopy(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        LOG_ERROR("\"%s\" is damaged and cannot be read for a copy", path.c_str());
        return false;
    }
    // The extra parentheses around the first argument keep the line from being parsed as a
    // function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string copy = NumberedCopyName(path, ".damaged");
    if (!SaveFileReplacing(copy, bytes.data(), bytes.size())) {
        LOG_ERROR("\"%s\" is damaged and no copy of it could be kept", path.c_str());
        return false;
    }
    LOG_ERROR("\"%s\" is damaged; a copy is kept as \"%s\"", path.c_str(), copy.c_str());
    return true;
}

void NoteUnsavedFile(const std::string& path)
{
    std::lock_guard<std::mutex> guard(g_unsavedLock);
    g_unsaved.push_back(path);
}

// Swapping under the lock hands over the list and empties it in one step, so each noted failure is
// delivered once, and a path that failed twice appears twice.
std::vector<std::string> TakeUnsavedFiles()
{
    std::lock_guard<std::mutex> guard(g_unsavedLock);
    std::vector<std::string> out;
    out.swap(g_unsaved);
    return out;
}

int RemoveStaleSaveTemporaries(const std::string& folder, const std::vector<std::string>& names, int depth)
{
    std::string root = folder;
    // Trailing slashes are cut so that joined paths do not double them; a lone "/" is kept as the
    // root.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root.empty() ? 0 : RemoveStaleIn(root, names, depth);
}

// Replaces the whole file or leaves the old one as it was, because the target is touched only by
// the final rename. Null data is accepted with a size of 0, which saves an empty file. Each
// failure is logged and its path noted for TakeUnsavedFiles.
bool SaveFileReplacing(const std::string& path, const void* data, size_t size, const std::string& temporary_name)
{
    if (path.empty() || (size != 0 && !data) || temporary_name.find('/') != std::string::npos) {
        LOG_ERROR("SaveFileReplacing: nothing to save to \"%s\"", path.c_str());
        NoteUnsavedFile(path);
        return false;
    }
    std::string temporary;
    int fd = -1;
    int error = 0;
    if (!SaveStepAllowed(SAVE_STEP_CREATE, path)) {
        error = EACCES;
    } else if (!temporary_name.empty()) {
        const std::string dir = cFileName(path).m_dir;
        // The temporary lies in the directory of the target because rename cannot cross file
        // systems.
        temporary = dir.empty() ? temporary_name : dir + "/" + temporary_name;
        // A caller-chosen name is reused and emptied if it is still there from before, so two
        // saves must not use the same one at the same time. O_NOFOLLOW makes the open fail if the
        // name is a symbolic link.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kFileMode);
        error = errno;
    } else {
        // The counter separates saves on different threads and the pid separates processes. O_EXCL
        // refuses a name that already exists, and the loop then moves on to the next number.
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temporary = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
            fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
            error = errno;
            if (fd < 0 && errno != EEXIST && errno != EINTR) break;
        }
    }
    if (fd < 0) {
        LOG_ERROR("SaveFileReplacing: cannot create a temporary file beside \"%s\": %s",
            path.c_str(), std::strerror(error));
        NoteUnsavedFile(path);
        return false;
    }

    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    const char* failed = nullptr;
    error = 0;
    if (!SaveStepAllowed(SAVE_STEP_WRITE, path)) {
        failed = "write";
        error = EIO;
    }
    while (!failed && done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed = "write";
            // A write that returns 0 sets no errno; it is reported as a full disk instead of being
            // repeated without end.
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (!failed) {
        if (!SaveStepAllowed(SAVE_STEP_FLUSH, path)) {
            failed = "flush";
            error = EIO;
        } else if (::fsync(fd) != 0) {
            failed = "flush";
            error = errno;
        }
    }
    // The descriptor is closed whether or not a step failed, and an earlier error is kept as the
    // one to report. Some file systems report a failed write only here, so an error stops the
    // rename.
    if (::close(fd) != 0 && !failed) {
        failed = "close";
        error = errno;
    }
    if (!failed) {
        if (!SaveStepAllowed(SAVE_STEP_RENAME, path)) {
            failed = "rename";
            error = EACCES;
        } else if (::rename(temporary.c_str(), path.c_str()) != 0) {
            failed = "rename";
            error = errno;
        }
    }
    if (failed) {
        LOG_ERROR("SaveFileReplacing: %s of \"%s\" failed: %s", failed, path.c_str(),
            std::strerror(error));
        ::unlink(temporary.c_str());
        NoteUnsavedFile(path);
        return false;
    }
    // Make the rename itself durable (best effort: not every file system can).
    std::string dir = cFileName(path).m_dir;
    if (dir.empty()) dir = FilePath::isAbsolute(path) ? "/" : ".";
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    // The file is already replaced at this point, so the answer of the hook no longer matters.
    SaveStepAllowed(SAVE_STEP_DONE, path);
    return true;
}

// ---------------------------------------------------------------------------
// Operating-system functions

unsigned long GetCurrentDirectory(unsigned long size, char* buffer)
{
    if (!buffer || size == 0) return 0;
    // Leaves an empty string when the path does not fit, which cFileSystem::GetCurrentDirectory
    // takes as the sign to ask again without a size limit. The return value is 0 in every case.
    if (!::getcwd(buffer, size)) buffer[0] = '\0';
    return 0;
}

bool SetCurrentDirectory(const char* path)
{
    return ::chdir(ToSlashes(path).c_str()) == 0;
}

bool DeleteFile(const char* path)
{
    return ::remove(ToSlashes(path).c_str()) == 0;
}

// Makes a single level and answers false when the directory already exists;
// cFileSystem::CreateDirectory_ handles parents and existing directories.
bool CreateDirectory(const char* path, int)
{
    return ::mkdir(ToSlashes(path).c_str(), kDirectoryMode) == 0;
}

void CopyMemory(void* to, const void* from, unsigned long count)
{
    // memmove allows the two ranges to overlap.
    if (count) std::memmove(to, from, count);
}

// ---------------------------------------------------------------------------
// Current localisation

std::string& GetCurrentLocalization()
{
    static cProcessLifetime<std::string> code;
    return *code;
}

// Writes through the reference to the one shared string, so code that holds that reference sees
// the new code at once.
void SetCurrentLocalization(const std::string& code)
{
    GetCurrentLocalization() = code;
}
