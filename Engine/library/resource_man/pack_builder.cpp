/*
 * Turns a folder of loose files into one resource pack. RunPacker drives a cPackBuilder: AddFolder
 * walks the tree, AddFile decides each file's type, name and stored form, and Write hands the
 * collected entries to the pack writer. Problems gather in a list of errors instead of stopping
 * the walk, so one run reports them together, and a single error keeps Write from producing a
 * pack. A converter registered for an extension takes precedence over the built-in type table,
 * even where that table refuses the extension.
 */
#include "pack_builder.h"

#include <sys/stat.h>

#include <list>
#include <map>

#include "file.h"
#include "log.h"
#include "resource_loader.h"
#include "stream.h"
#include "utils.h"
#include "xml.h"
#include "xml_resource.h"

namespace {

// Folder trees deeper than this are taken for a link cycle (a folder mount
// skips them).
constexpr int kMaxDepth = 64;
// Entry offsets of a pack must stay below 2 GiB.
constexpr unsigned long long kMaxFileSize = 0x7FFFFFFFull;

const char* const kListFileRefusal =
    "resource list files cannot be packed: the resources they declare read their content from the list "
    "file itself";
const char* const kSceneRefusal =
    "scene resources cannot be packed by this tool: a pack holds their saved form, which only the scene "
    "subsystem writes";
const char* const kShaderRefusal =
    "the type of this shader file depends on the renderer chosen at start-up (a shader under OpenGL ES 2, "
    "a placeholder or nothing under ES 1.1) and a pack entry's type is fixed: name it .glsl or .fxo";

// The types the game maps file extensions to at start-up.  The tool does not
// link the subsystems that register them, so the table is kept here; types
// that must stay uncompressed are read in place (sounds, movies) or hold
// already compressed images.
const sPackedType kTypes[] = {
    {"xml", "xml", true, nullptr},
    {"m3_lvl", "data", true, nullptr},
    {"gim", "texture", true, nullptr},
    {"gtf", "texture", true, nullptr},
    {"bmp", "texture", true, nullptr},
    {"png", "texture", false, nullptr},
    {"jpeg", "texture", true, nullptr},
    {"tga", "texture", true, nullptr},
    {"pvr", "texture", true, nullptr},
    {"jpg", "jpg_texture", false, nullptr},
    {"aimg", "alpha_texture", true, nullptr},
    {"fx", nullptr, false, kShaderRefusal},
    {"fxh", nullptr, false, kShaderRefusal},
    {"fxo", "fx", true, nullptr},
    {"glsl", "glsl", true, nullptr},
    {"gscene", "gscene", true, nullptr},
    {"psys", "particle", true, nullptr},
    {"emitter", "emitter", true, nullptr},
    {"rscene", nullptr, false, kSceneRefusal},
    {"ttf", "ttf_resource", true, nullptr},
    {"ttc", "ttf_resource", true, nullptr},
    {"srt", "subtilte", true, nullptr},
    {"texanim", "texure_animation", true, nullptr},
    {"vag", "sound", false, nullptr},
    {"wav", "sound", false, nullptr},
    {"ogg", "sound", false, nullptr},
    {"ptc", "ptc", true, nullptr},
    {"font", "font", true, nullptr},
    {"webm", "webm", false, nullptr},
    {"mp4", "mp4", false, nullptr},
    {"resource", nullptr, false, kListFileRefusal},
};
// The rule for extensions missing from kTypes: notes.txt becomes a compressed "data" resource
// named "notes".
const sPackedType kDataType = {"", "data", true, nullptr};

// What RegisterConverter stores for an extension: the type its output is packed as, whether that
// output is compressed, and the function that produces the bytes.
struct sConverter {
    std::string type;
    bool compress;
    tPackConverter convert;
};

// The map is built on first use, so a registration made from another file's static initialiser
// already finds it constructed. It is shared by all builders in the process.
std::map<std::string, sConverter>& Converters()
{
    static std::map<std::string, sConverter> converters;
    return converters;
}

// The pointer refers into the map, so it stays valid until this extension is erased; adding other
// extensions does not move it.
const sConverter* FindConverter(const std::string& extension)
{
    const auto it = Converters().find(extension);
    return it == Converters().end() ? nullptr : &it->second;
}

// The registry a type's resources are looked up in: all texture kinds share one.
std::string LookupClass(const std::string& type)
{
    if (type == "texture" || type == "jpg_texture" || type == "alpha_texture")
        return "texture";
    return type;
}

// Trailing slashes are dropped first, so "a/.svn/" gives ".svn". A lone "/" is kept by the loop
// and then gives an empty string.
std::string LastComponent(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// This method compresses the pack's directory block only; each entry gets its own method in
// AddFile.
cPackBuilder::cPackBuilder() : m_writer("Zlib") {}

// The comparison is exact and the result is a reference to a static row, so it can be kept. Rows
// that carry a refusal have a null type, which callers must not turn into a string.
const sPackedType& cPackBuilder::FindType(const std::string& extension)
{
    for (const sPackedType& t : kTypes)
        if (extension == t.extension)
            return t;
    return kDataType;
}

void cPackBuilder::RegisterConverter(const std::string& extension, const std::string& type, bool compress,
                                     tPackConverter converter)
{
    // Only registration lowers the extension; lookups compare it as given. A converter registered
    // for "PSD" is therefore found under "psd". A null converter removes the entry, and a second
    // registration replaces the first.
    const std::string key = utils::to_lower(extension);
    if (converter == nullptr)
        Converters().erase(key);
    else
        Converters()[key] = sConverter{type, compress, converter};
}

bool cPackBuilder::HasConverter(const std::string& extension) { return FindConverter(extension) != nullptr; }

void cPackBuilder::Refuse(const std::string& path, const std::string& why)
{
    m_errors.push_back(path + ": " + why);
}

bool cPackBuilder::AddFolder(const std::string& folder)
{
    struct stat info;
    if (folder.empty() || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        Refuse(folder, "no such folder");
        return false;
    }
    // Success is judged by the errors added during this call, so a problem left by an earlier
    // folder does not make this one fail.
    const size_t errors = m_errors.size();
    Walk(folder, 0);
    return m_errors.size() == errors;
}

bool cPackBuilder::Walk(const std::string& dir, int depth)
{
    // Version control folders are passed over without an error, the same way
    // cResourceFile::LoadDirectory skips them.
    if (LastComponent(dir) == ".svn")
        return true;
    if (depth >= kMaxDepth) {
        Refuse(dir, "folders nested too deep (a link cycle?)");
        return false;
    }
    std::list<std::string> dirs;
    std::list<cFileName> files;
    ReadDirectory(dirs, files, FilePath(dir).Append("*.*").str());
    // The recursive call stands to the left of && on purpose: with ok first, one failure would
    // short-circuit the rest and their errors would go unreported. Subfolders come before the
    // files of the folder itself, the order in which a folder mount adds them, so the same
    // duplicate comes last in both.
    bool ok = true;
    for (const std::string& sub : dirs)
        ok = Walk(FilePath(dir).Append(sub).str(), depth + 1) && ok;
    for (const cFileName& file : files)
        ok = AddFile(FilePath(dir).Append(file.m_nameExt).str()) && ok;
    return ok;
}

bool cPackBuilder::AddFile(const std::string& path)
{
    const cFileName split(path);
    const sPackedType& rule = FindType(split.m_ext);
    const sConverter* converter = FindConverter(split.m_ext);
    // A refusal holds only while no converter is registered, since a converter supplies both a
    // fixed type and packable bytes.
    if (rule.refusal && !converter) {
        Refuse(path, rule.refusal);
        return false;
    }
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        Refuse(path, "not a regular file that can be read");
        return false;
    }
    // The limit also keeps the size of a file stored as it is within the 32 bits that AddEntry
    // takes.
    if (static_cast<unsigned long long>(info.st_size) > kMaxFileSize) {
        Refuse(path, "too large for a resource pack");
        return false;
    }

    // The extension is dropped and the name lowered, as cResourceFile::LoadFileEx does, so a
    // resource has the same name from a pack as from the folder.
    const std::string name = utils::to_lower(split.m_name);
    // A row with a null type gets this far only when a converter exists, so rule.type is never
    // null where it is read.
    const std::string type = converter ? converter->type : rule.type;
    if (name.empty())
        m_warnings.push_back(path + ": the resource name is empty, so nothing can find it");
    // The key joins registry and name with a NUL so that the two parts cannot run together.
    // Rock.png and rock.jpg have the types "texture" and "jpg_texture", but both give "texture",
    // NUL, "rock", so the second one draws the warning below.
    std::string key = LookupClass(type);
    key += '\0';
    key += name;
    if (!name.empty() && m_added.count(key) != 0)
        m_warnings.push_back(path + ": replaces the " + type + " \"" + name +
                             "\" added before (the later file wins, as in the folder)");

    const cResourceLoader loader(path, false);
    bool added;
    if (converter) {
        cMemoryStream bytes;
        std::string why;
        // The converter may explain a failure through why; when it leaves that empty, a general
        // message is used.
        if (!converter->convert(path, name, &bytes, why)) {
            Refuse(path, why.empty() ? "cannot be converted" : why);
            return false;
        }
        const std::string method = converter->compress && bytes.size() != 0 ? "Zlib" : "";
        added = m_writer.AddEntry(type, name, bytes.data(), static_cast<uint32_t>(bytes.size()), method);
    } else if (type == "xml") {
        // The pack holds the tree in the binary node form, which is what the
        // XML resource saves; a document that does not parse would become an
        // empty tree without a word.
        cXmlFile check;
        if (!check.LoadFromFile(path)) {
            Refuse(path, "not a well-formed XML document");
            return false;
        }
        // The writer takes a reference on this temporary resource, which loads the text, and then
        // saves the tree, so the resource only has to live until AddResource returns.
        cXmlResource resource(name, loader);
        added = m_writer.AddResource(&resource, rule.compress);
    } else {
        cMemoryStream bytes;
        if (!loader.Load(bytes)) {
            Refuse(path, "cannot be read");
            return false;
        }
        // An empty entry stored under an archiver would fail to load, where
        // the empty loose file loads as empty data.
        const std::string method = rule.compress && bytes.size() != 0 ? "Zlib" : "";
        added = m_writer.AddEntry(type, name, bytes.data(), static_cast<uint32_t>(bytes.size()), method);
    }
    if (!added) {
        Refuse(path, "could not be stored");
        return false;
    }
    // The key is recorded only after the entry is stored, so a file that failed does not cause a
    // replacement warning for a later one.
    m_added.insert(std::move(key));
    return true;
}

bool cPackBuilder::Write(const std::string& packPath, sPackLayout* layout)
{
    // A failed write records an error of its own, so a second call on the same builder stops here
    // too while that error is kept.
    if (!m_errors.empty())
        return false;
    if (m_writer.GetEntryCount() == 0) {
        m_errors.push_back("nothing to pack: a pack without resources does not mount");
        return false;
    }
    if (!m_writer.WriteFile(packPath, layout)) {
        m_errors.push_back(packPath + ": the pack could not be written");
        return false;
    }
    return true;
}

// Returns 0 when the pack was written, 1 when packing or writing failed and 2 for a wrong number
// of arguments. The messages are collected in the string, and nothing is printed here.
int RunPacker(const std::vector<std::string>& args, std::string& messages)
{
    messages.clear();
    if (args.size() != 2) {
        messages += "usage: packer <folder> <pack file>\n"
                    "Builds a resource pack from the files below the folder.\n";
        return 2;
    }
    cPackBuilder builder;
    // The result can be ignored because each failure also leaves an error, which is checked below.
    // Warnings are reported first, whether or not the run succeeds.
    builder.AddFolder(args[0]);
    for (const std::string& warning : builder.GetWarnings())
        messages += "packer: warning: " + warning + "\n";
    if (!builder.GetErrors().empty()) {
        for (const std::string& error : builder.GetErrors())
            messages += "packer: error: " + error + "\n";
        messages += "packer: nothing written\n";
        return 1;
    }
    if (!builder.Write(args[1])) {
        for (const std::string& error : builder.GetErrors())
            messages += "packer: error: " + error + "\n";
        return 1;
    }
    messages += "packer: " + std::to_string(builder.GetEntryCount()) + " resources written to " + args[1] + "\n";
    return 0;
}
