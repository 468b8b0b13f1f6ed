// The cloud folder's incoming files: the input lays out a cloud folder and
// a local profiles folder (files of any name and content, and folders in
// the way), then the cloud's synced files are copied over the local ones as
// a download does.  Either the local folder holds exactly the cloud's
// synced files afterwards, or (a refused or failed copy) it holds what it
// held before; no staging folder is left behind.
//
// Input: records of [flags][name length][name][content length, 2 bytes
// little endian][content]; flags bit 0: in the local folder (else in the
// cloud), bit 1: a folder (no content).  Names lose "/" and NUL.
// Seeds: the synced files the game writes (index, profiles, version).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "cloud_controller.h"
#include "file.h"
#include "fuzz_support.h"

namespace {

void Record(std::string& out, int flags, const std::string& name, const std::string& content)
{
    out.push_back(static_cast<char>(flags));
    out.push_back(static_cast<char>(name.size()));
    out += name;
    out.push_back(static_cast<char>(content.size() & 0xFF));
    out.push_back(static_cast<char>(content.size() >> 8));
    out += content;
}

void RemoveTree(const std::string& path)
{
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                RemoveTree(path + "/" + name);
        }
        closedir(dir);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

// The synced regular files of a folder, by name.
std::map<std::string, std::string> Synced(const std::string& dir)
{
    std::map<std::string, std::string> files;
    if (DIR* listing = opendir(dir.c_str())) {
        while (dirent* e = readdir(listing)) {
            const std::string name = e->d_name;
            struct stat st {};
            const std::string path = dir + "/" + name;
            if (!iCloudController::shouldBeCopied(name) || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            files[name] = FuzzReadFile(path);
        }
        closedir(listing);
    }
    return files;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

FUZZ_SEEDS(seeds)
{
    const std::string index = "PIDX\x05\x00\x00\x00";
    std::string newer;
    Record(newer, 0, iCloudController::kIndexFile, index + "cloud");
    Record(newer, 0, "Player.profile", "PROF cloud progress");
    Record(newer, 0, iCloudController::kVersionFile, std::to_string(12));
    Record(newer, 1, iCloudController::kIndexFile, index + "local");
    Record(newer, 1, "Player.profile", "PROF local progress");
    Record(newer, 1, "Other.profile", "PROF another player");
    Record(newer, 1, "notes.txt", "not synced");
    seeds.Add("cloud_newer", newer);
    std::string same;
    Record(same, 0, iCloudController::kIndexFile, index);
    Record(same, 1, iCloudController::kIndexFile, index);
    seeds.Add("in_step", same);
    std::string noIndex;
    Record(noIndex, 0, "Player.profile", "PROF");
    Record(noIndex, 1, iCloudController::kIndexFile, index);
    seeds.Add("cloud_without_index", noIndex);
    std::string inTheWay;
    Record(inTheWay, 0, iCloudController::kIndexFile, index);
    Record(inTheWay, 0, "Player.profile", "PROF");
    Record(inTheWay, 3, "Player.profile", "");
    Record(inTheWay, 3, iCloudController::kPreviousDir, "");
    seeds.Add("folder_in_the_way", inTheWay);
    seeds.Word(iCloudController::kIndexFile);
    seeds.Word(".profile");
    seeds.Word(".data");
    seeds.Word(iCloudController::kStagingDir);
    seeds.Word(iCloudController::kPreviousDir);
}

FUZZ_TARGET(data, size)
{
    static int round = 0;
    const std::string root = FuzzScratch() + "/incoming_" + std::to_string(round++);
    const std::string cloud = root + "/cloud";
    const std::string local = root + "/local";
    cFileSystem::CreateDirectory_(cloud);
    cFileSystem::CreateDirectory_(local);

    size_t at = 0;
    while (at + 2 <= size) {
        const int flags = data[at];
        const size_t nameLength = data[at + 1] % 40;
        at += 2;
        if (at + nameLength > size)
            break;
        std::string name(reinterpret_cast<const char*>(data + at), nameLength);
        at += nameLength;
        for (char& c : name)
            if (c == '/' || c == '\0')
                c = '_';
        size_t contentLength = 0;
        if ((flags & 2) == 0) {
            if (at + 2 > size)
                break;
            contentLength = data[at] | (static_cast<size_t>(data[at + 1]) << 8);
            at += 2;
            if (at + contentLength > size)
                contentLength = size - at;
        }
        if (name.empty() || name == "." || name == "..")
            continue;
        const std::string path = ((flags & 1) != 0 ? local : cloud) + "/" + name;
        if ((flags & 2) != 0) {
            mkdir(path.c_str(), 0755);
        } else if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(data + at, 1, contentLength, f);
            std::fclose(f);
        }
        at += contentLength;
    }

    const bool stagingThere = Exists(local + "/" + iCloudController::kStagingDir);
    const std::map<std::string, std::string> before = Synced(local);
    const std::map<std::string, std::string> incoming = Synced(cloud);
    const bool copied = iCloudController::CopySyncedFiles(cloud, local);
    const std::map<std::string, std::string> after = Synced(local);
    if (copied)
        FuzzCheck(after == incoming, "a copy that succeeds leaves exactly the cloud's synced files");
    else
        FuzzCheck(after == before, "a copy that fails leaves the local files as they were");
    FuzzCheck(stagingThere || !Exists(local + "/" + iCloudController::kStagingDir),
              "no staging folder is left behind");
    RemoveTree(root);
}
