/*
 * Reads a kit file held in memory and builds emitters from its entries. ReadKitFile fills an
 * OpenFile with the header, entry tree and textures; LoadKitEntry then finds a top-level entry by
 * name and reads its record from the same bytes. The buffer must therefore stay valid for as long
 * as entries are loaded. A folder becomes one emitter, with a part for each emitter found inside
 * it at any depth.
 */
#include "kit_file.h"

#include <cstring>

#include "kit_reader.h"
#include "magic_kit.h"

namespace kit {

namespace {

// A folder loads as one emitter of at most this many parts.
constexpr size_t kMaxFolderEmitters = 256;

// Every position the tree gives must lie inside the file.
bool CheckTreePositions(const TreeEntry& folder, size_t size, std::string& error)
{
    for (const TreeEntry& child : folder.children) {
        // The sign is tested first, so the cast to size_t never sees a negative position.
        if (child.position <= 0 || size_t(child.position) >= size) {
            error = "entry \"" + child.name + "\" points to byte " + std::to_string(child.position) +
                    ", outside the file of " + std::to_string(size) + " bytes";
            return false;
        }
        if (child.isFolder && !CheckTreePositions(child, size, error))
            return false;
    }
    return true;
}

// Goes depth first in tree order, which becomes the order of the parts. The pointers refer into
// the tree, so it must not change while they are used.
void CollectEmitters(const TreeEntry& folder, std::vector<const TreeEntry*>& out)
{
    for (const TreeEntry& child : folder.children) {
        if (child.isFolder)
            CollectEmitters(child, out);
        else
            out.push_back(&child);
    }
}

std::shared_ptr<const SystemModel> LoadSystem(const OpenFile& file, const TreeEntry& entry, std::string& error)
{
    ParticleSystemRecord record;
    if (!ReadRecordAt(file.data, file.size, entry.position, record, &error)) {
        error = "emitter \"" + entry.name + "\": " + error;
        return nullptr;
    }
    std::vector<const PictureList*> textures;
    for (const PictureList& list : file.textures.lists)
        textures.push_back(&list);
    return BuildSystemModel(record, textures);
}

}  // namespace

int ReadKitFile(const uint8_t* data, size_t size, OpenFile& file, std::string& error)
{
    file.data = data;
    file.size = size;
    KitReader in(data, size);
    Layout(in, file.header);
    const FileHeader& h = file.header;
    // Tested before in.ok() so that foreign data is reported as not a kit file, not as a damaged
    // header.
    if (h.magic != kFileMagic && h.magic != kOldFileMagic) {
        error = "not a kit file";
        return MAGIC_ERROR;
    }
    if (!in.ok()) {
        error = "header: " + in.error();
        return MAGIC_ERROR;
    }
    if (!IsAcceptedVersion(h.version)) {
        error = "version \"" + h.version + "\" is not read";
        return MAGIC_UNKNOWN;
    }
    if (h.treePosition == 0) {
        error = "the file has no entry tree";
        return MAGIC_UNKNOWN;
    }
    if (in.Seek(h.treePosition))
        Layout(in, file.root);
    // A texture position of 0 means there are no textures and is not an error.
    if (in.ok() && h.texturePosition != 0 && in.Seek(h.texturePosition))
        Layout(in, file.textures);
    if (!in.ok()) {
        error = in.error();
        return MAGIC_ERROR;
    }
    if (!CheckTreePositions(file.root, size, error))
        return MAGIC_ERROR;
    // With atlases present the separate picture lists are dropped, so LoadSystem passes none on.
    if (!h.atlases.empty())
        file.textures.lists.clear();
    return MAGIC_SUCCESS;
}

bool SameKitFile(const OpenFile& a, const OpenFile& b)
{
    // Equal non-zero identifiers settle the matter; otherwise the sizes and bytes decide.
    if (a.header.identifier != 0 && a.header.identifier == b.header.identifier)
        return true;
    return a.size == b.size && (a.size == 0 || std::memcmp(a.data, b.data, a.size) == 0);
}

std::unique_ptr<Emitter> LoadKitEntry(const OpenFile& file, const std::string& name, std::string& error)
{
    const TreeEntry* entry = nullptr;
    for (const TreeEntry& child : file.root.children) {
        if (child.name == name) {
            entry = &child;
            break;
        }
    }
    // An unknown name returns null and leaves error as it was, while a failed read fills it in.
    if (!entry)
        return nullptr;
    if (!entry->isFolder) {
        auto model = LoadSystem(file, *entry, error);
        if (!model)
            return nullptr;
        return std::make_unique<Emitter>(model->name, std::vector<std::shared_ptr<const SystemModel>>{model});
    }
    FolderDataRecord folder;
    if (!ReadRecordAt(file.data, file.size, entry->position, folder, &error)) {
        error = "folder \"" + entry->name + "\": " + error;
        return nullptr;
    }
    std::vector<const TreeEntry*> emitters;
    CollectEmitters(*entry, emitters);
    // Checked before any model is built, so an oversized folder costs no loading.
    if (emitters.size() > kMaxFolderEmitters) {
        error = "folder \"" + entry->name + "\" holds more than " + std::to_string(kMaxFolderEmitters) + " emitters";
        return nullptr;
    }
    std::vector<std::shared_ptr<const SystemModel>> parts;
    for (const TreeEntry* e : emitters) {
        auto model = LoadSystem(file, *e, error);
        // One part that fails to load fails the whole folder.
        if (!model)
            return nullptr;
        parts.push_back(model);
    }
    return std::make_unique<Emitter>(folder.item.name, std::move(parts));
}

}  // namespace kit
