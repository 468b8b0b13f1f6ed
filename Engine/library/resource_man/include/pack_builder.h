#pragma once
// Builds a resource pack from a folder of loose files, so that mounting the
// pack gives the resources that mounting the folder gives: the same names,
// types and content, found in the same order (a later duplicate still wins).
//
//     cPackBuilder builder;
//     if (builder.AddFolder("work/data") && builder.Write("out/data")) ...
//
// The folder is walked as a folder mount walks it (sub-folders first, then
// files, each by name; ".svn" folders skipped); each file becomes one entry
// named by its lower-cased base name and typed by its extension.  XML files
// are stored in the binary node form, other files as their bytes.  The
// directory and every entry whose type allows it are compressed with "Zlib";
// sounds, movies, JPEG and PNG images and empty files are stored as they are.
//
// Files the pack cannot stand for are refused, each with a message naming the
// file: resource list files, scene resources, ".fx"/".fxh" shaders (their type
// depends on the renderer chosen at start-up), XML files that do not parse,
// files that cannot be read or are too large.  A builder that refused anything
// writes nothing.
//
// Types whose packed form only a higher library can write (scene files, which
// a pack holds in their binary form) are packed through a converter that the
// library registers for the extension (RegisterConverter); a registered
// converter takes precedence over the extension's rule, refusal included.
#include <string>
#include <unordered_set>
#include <vector>

#include "pack_writer.h"

class cStream;

// Writes to `out` the bytes a pack stores for the loose file at `path` (a
// resource named `name`); false, with the reason in `error`, when it cannot.
typedef bool (*tPackConverter)(const std::string& path, const std::string& name, cStream* out, std::string& error);

// How the files of one extension go into a pack.
struct sPackedType {
    const char* extension;  // lower case, without the dot
    const char* type;       // the type name stored in the pack
    bool compress;          // whether the entry may be stored under "Zlib"
    const char* refusal;    // non-null: files of this extension cannot be packed, and why
};

class cPackBuilder {
public:
    cPackBuilder();

    // Adds every file below the folder.  False when anything was refused (the
    // other files are still added).
    bool AddFolder(const std::string& folder);
    // Adds one loose file as a folder mount would name and type it.
    bool AddFile(const std::string& path);

    // Writes the pack (replacing the file only once it is complete).  False,
    // writing nothing, when anything was refused or nothing was added.
    bool Write(const std::string& packPath, sPackLayout* layout = nullptr);

    size_t GetEntryCount() const { return m_writer.GetEntryCount(); }
    const std::vector<std::string>& GetErrors() const { return m_errors; }
    const std::vector<std::string>& GetWarnings() const { return m_warnings; }

    // The packing rule of a lower-case extension; every extension nobody maps
    // answers the "data" rule.
    static const sPackedType& FindType(const std::string& extension);

    // Converters by lower-case extension (without the dot): files of that
    // extension are stored as what the converter writes, under `type`, and
    // compressed when `compress` allows.  A later registration replaces an
    // earlier one; null unregisters.  Registration happens at start-up.
    static void RegisterConverter(const std::string& extension, const std::string& type, bool compress,
                                  tPackConverter converter);
    static bool HasConverter(const std::string& extension);

private:
    bool Walk(const std::string& dir, int depth);
    void Refuse(const std::string& path, const std::string& why);

    cPackWriter m_writer;
    std::vector<std::string> m_errors;
    std::vector<std::string> m_warnings;
    // The (lookup class, name) keys added so far, as "class" 0 "name".
    std::unordered_set<std::string> m_added;
};

// The command-line tool: "packer <folder> <pack file>".  Answers the exit
// code (0 written, 1 refused or failed, 2 bad usage); messages receives the
// text to show, one message per line.
int RunPacker(const std::vector<std::string>& args, std::string& messages);
