#include "xml.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <ostream>
#include <type_traits>

#include <sys/mman.h>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "converter.h"
#include "file.h"
#include "log.h"
#include "stream.h"
#include "utils.h"

// ---------------------------------------------------------------------------
// Node memory
//
// The readers copy the document they read once (its text, or the binary
// node form) and make the names and values of the nodes views into that
// copy: a 0 byte is written after each in the copy, and decoded text is
// decoded there in place.  The copy is counted by every block of nodes the
// reader made (and by the reader while it reads) and goes with the last of
// them, so it outlives every node that could hold a view of it.  Only nodes
// of the reader's blocks hold views; every other string, and every copy of
// a string, owns its bytes (cXmlString).
//
// The readers make nodes by the hundred thousand and whole trees mostly die
// at once, so the nodes a reader makes are cut from blocks of its own
// instead of one heap allocation each.  Every node carries a word in front
// of it: the block it lies in, or null for a node of the heap (nodes made
// outside a reader).  A block counts its nodes still alive and is freed
// with the last of them, on whatever thread that dies.  Under
// AddressSanitizer the parts of a block that hold no living node are
// poisoned, so a node's use after its deletion is still reported (until
// the block serves another document).
//
// A whole tree goes without a visit to its nodes: the copy also records
// the tree read with it (its blocks, with the nodes made in each, and the
// node read into).  While the tree holds exactly the nodes the reader made
// and none of them owns memory but the few strings recorded, clearing the
// node read into frees those strings and hands every block back with its
// count at once.  Whatever could break that marks the document changed,
// and its tree is then freed node by node: a node of it deleted on its own
// (cNodeRelease), moved, swapped, given a node or read into (touch), and
// more strings coming to own bytes than the record holds.
//
// Memory kept for the next document: the loaders read one document after
// another, and each wants blocks and a copy as large as the last one's.
// Handed back to the heap, the large ones went back to the system (glibc's
// mmap threshold and its trimming of the heap's top), and the next reader
// faulted every page in again.  So the blocks and copies of documents that
// went are kept (up to kKeptLimit bytes) for the next reader on any thread
// (under one lock, taken once per block or copy), until
// cXmlFile::GiveBackKeptMemory frees them.  What is kept stays reachable
// from here (no leak at the program's end) and, under AddressSanitizer,
// poisoned but for its link.

#if defined(__SANITIZE_ADDRESS__)
#define XML_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XML_ASAN 1
#endif
#endif
#ifdef XML_ASAN
#include <sanitizer/asan_interface.h>
#define XML_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define XML_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define XML_POISON(p, n) ((void)(p), (void)(n))
#define XML_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// While its reader fills a block, its count starts from a bias so large
// that deletions meanwhile cannot bring it to 0; the reader takes the bias
// off, less the nodes it made, when it leaves the block.
constexpr size_t kFillingBias = size_t(1) << (sizeof(size_t) * 8 - 2);

struct sNodeBlock;

// Names and values of a document's nodes that came to own their bytes,
// recorded up to this many; one more, and the document counts as changed.
constexpr uint32_t kOwnedRecorded = 32;

// A reader's copy of its document; the bytes follow the header.  It is
// also the record of the tree read with it, for the tree's end: while the
// tree holds exactly the nodes the reader made (none deleted on its own,
// moved away or added) and only the recorded strings own bytes, the
// blocks go back whole without a visit to any node.
struct sDocumentCopy {
    std::atomic<size_t> refs{1};
    size_t bytes = 0;  // the allocation's, header included
    sNodeBlock* blocks = nullptr;  // every block of the tree, the last made first
    const cXmlNode* root = nullptr;  // the node read into
    bool rootInBlocks = false;       // made by the reader, in its blocks
    bool sealed = false;             // the reader is done
    std::atomic<bool> changed{false};
    uint32_t ownedCount = 0;
    cXmlString* owned[kOwnedRecorded];
};
constexpr size_t kCopyHeader = (sizeof(sDocumentCopy) + 15) & ~size_t(15);

char* CopyBytes(sDocumentCopy* c) { return reinterpret_cast<char*>(c) + kCopyHeader; }

// Node blocks come in five sizes, 16 KB to 256 KB of room.
constexpr size_t kSmallestRoom = 16 * 1024;
constexpr int kRoomSizes = 5;
constexpr size_t kKeptLimit = size_t(64) << 20;
// Copies are kept from this size on (smaller ones the heap keeps itself),
// and a kept one serves a document that fills half of it at least.
constexpr size_t kKeptCopyMin = 64 * 1024;

// A block or a copy while it is kept: its first bytes.
struct sKept {
    sKept* next;
    size_t bytes;
};

class cKeptMemory {
public:
    // A kept block of room size k, or null.
    void* TakeBlock(int k)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        sKept* b = m_blocks[k];
        if (!b)
            return nullptr;
        m_blocks[k] = b->next;
        m_bytes -= b->bytes;
        return b;
    }
    // A kept copy of `need` bytes at least and at most twice that (its
    // size goes to `bytes`), or null.
    void* TakeCopy(size_t need, size_t& bytes)
    {
        if (need < kKeptCopyMin)
            return nullptr;
        std::lock_guard<std::mutex> lock(m_lock);
        sKept** best = nullptr;
        for (sKept** c = &m_copies; *c; c = &(*c)->next)
            if ((*c)->bytes >= need && (*c)->bytes / 2 <= need && (!best || (*c)->bytes < (*best)->bytes))
                best = c;
        if (!best)
            return nullptr;
        sKept* taken = *best;
        *best = taken->next;
        m_bytes -= taken->bytes;
        bytes = taken->bytes;
        return taken;
    }
    // Keeps a block of room size k (a copy: k < 0) of `bytes` bytes, or
    // frees it when it is a small copy or the kept memory is full.
    void Keep(void* raw, size_t bytes, int k)
    {
        if (k >= 0 || bytes >= kKeptCopyMin) {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_bytes + bytes <= kKeptLimit) {
                sKept* kept = static_cast<sKept*>(raw);
                kept->bytes = bytes;
                sKept*& list = k < 0 ? m_copies : m_blocks[k];
                kept->next = list;
                list = kept;
                m_bytes += bytes;
                XML_POISON(static_cast<char*>(raw) + sizeof(sKept), bytes - sizeof(sKept));
                return;
            }
        }
        std::free(raw);
    }
    void FreeAll()
    {
        sKept* lists[kRoomSizes + 1];
        {
            std::lock_guard<std::mutex> lock(m_lock);
            for (int k = 0; k < kRoomSizes; ++k) {
                lists[k] = m_blocks[k];
                m_blocks[k] = nullptr;
            }
            lists[kRoomSizes] = m_copies;
            m_copies = nullptr;
            m_bytes = 0;
        }
        for (sKept* list : lists)
            while (list) {
                sKept* next = list->next;
                std::free(list);
                list = next;
            }
    }

private:
    std::mutex m_lock;
    sKept* m_blocks[kRoomSizes] = {};
    sKept* m_copies = nullptr;
    size_t m_bytes = 0;
};
static_assert(std::is_trivially_destructible<cKeptMemory>::value, "the kept memory outlives every document");
// Made before any code runs and never taken apart: documents that go at
// the program's end still find it.
cKeptMemory g_kept;

// Memory the reader is about to fill, made present in one call when it
// comes fresh from the system: faulting its pages in one by one as they are
// written costs a trap each.  Memory the heap hands out again is present
// already (its first whole page tells) and is left as it is: asking for it
// again would cost a walk over its pages.
void Populate(void* p, size_t n)
{
#if defined(MADV_POPULATE_WRITE)
    constexpr size_t kPage = 4096;
    if (n < 16 * kPage)
        return;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(p) + kPage - 1) & ~uintptr_t(kPage - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + n) & ~uintptr_t(kPage - 1);
    unsigned char present = 0;
    if (to <= from || (mincore(reinterpret_cast<void*>(from), kPage, &present) == 0 && (present & 1) != 0))
        return;
    madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);  // a hint: failure is harmless
#else
    (void)p;
    (void)n;
#endif
}

// A copy of `n` bytes at `p` and a 0 byte after them, or null.
sDocumentCopy* MakeCopy(const void* p, size_t n)
{
    const size_t need = kCopyHeader + n + 1;
    size_t bytes = 0;
    void* raw = g_kept.TakeCopy(need, bytes);
    if (raw) {
        XML_UNPOISON(raw, need);
    } else {
        // A large one rounded up, so that a document a little larger than
        // the last finds its memory kept.
        bytes = need < kKeptCopyMin ? need : (need + need / 8 + 4095) & ~size_t(4095);
        raw = std::malloc(bytes);
        if (!raw)
            return nullptr;
        Populate(raw, need);
        XML_POISON(static_cast<char*>(raw) + need, bytes - need);
    }
    sDocumentCopy* c = new (raw) sDocumentCopy();
    c->bytes = bytes;
    if (n > 0)
        std::memcpy(CopyBytes(c), p, n);
    CopyBytes(c)[n] = '\0';
    return c;
}

void ReleaseCopy(sDocumentCopy* c)
{
    if (c && c->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        const size_t bytes = c->bytes;
        c->~sDocumentCopy();
        g_kept.Keep(c, bytes, -1);
    }
}

}  // namespace

// What the readers' helpers do to strings.
struct cXmlStringAccess {
    static void set_view(cXmlString& s, const char* p, size_t n) { s.set_view(p, n); }
    static void discard(cXmlString& s) { s.discard(); }
    static bool in_node(const cXmlString& s) { return s.m_inNode != cXmlString::kNotInNode; }
    static void mark_in_node(cXmlNode& n)
    {
        n.name.m_inNode = cXmlString::kNodeName;
        n.value.m_inNode = cXmlString::kNodeValue;
    }
};

namespace {

// A reader's own count of its document copy, given back when it is done.
struct sCopyHold {
    sDocumentCopy* copy = nullptr;
    sCopyHold() = default;
    sCopyHold(const sCopyHold&) = delete;
    sCopyHold& operator=(const sCopyHold&) = delete;
    ~sCopyHold() { ReleaseCopy(copy); }
};

struct sNodeBlock {
    std::atomic<size_t> live{kFillingBias};
    sDocumentCopy* copy = nullptr;  // of the reader that made the block
    sNodeBlock* nextInDocument = nullptr;  // the copy's list of blocks
    size_t made = 0;                // nodes the reader made in it
    int roomSize = 0;               // its room: kSmallestRoom << roomSize
};

struct sNodeWord {
    sNodeBlock* block;  // null: the node is a heap allocation of its own
#ifdef XML_ASAN
    size_t bytes;  // word and node, poisoned when the node dies
#endif
};
constexpr size_t kNodeWord = (sizeof(sNodeWord) + 7) & ~size_t(7);
static_assert(alignof(cXmlNode) <= 8, "a node must be aligned after its word");
static_assert(alignof(cXmlNode) > 1, "a node's parent link keeps a bit of its own");
constexpr size_t kBlockHeader = (sizeof(sNodeBlock) + 15) & ~size_t(15);

sNodeWord& WordOf(void* node) { return *reinterpret_cast<sNodeWord*>(static_cast<char*>(node) - kNodeWord); }

void MarkChanged(sDocumentCopy* copy)
{
    if (copy)
        copy->changed.store(true, std::memory_order_relaxed);
}

// The document a node of a reader's blocks was read with learns that its
// tree changed shape; any other node (or null) is no document's.
void MarkChanged(const cXmlNode* n)
{
    if (n && cXmlStringAccess::in_node(n->name))
        MarkChanged(WordOf(const_cast<cXmlNode*>(n)).block->copy);
}

// Takes `count` from the block's count; the last frees it.
void ReleaseBlock(sNodeBlock* block, size_t count)
{
    if (block->live.fetch_sub(count, std::memory_order_acq_rel) == count) {
        ReleaseCopy(block->copy);
        const int k = block->roomSize;
        block->~sNodeBlock();
        g_kept.Keep(block, kBlockHeader + (kSmallestRoom << k), k);
    }
}

}  // namespace

// The blocks of one reader; while it lives, nodes made on its thread come
// from its blocks.
class cXmlNodeBlocks {
public:
    cXmlNodeBlocks() : m_outer(t_current) { t_current = this; }
    ~cXmlNodeBlocks()
    {
        t_current = m_outer;
        // The current block counts the copy still: it is there.
        if (m_block && m_block->copy)
            m_block->copy->sealed = true;
        Leave();
    }
    cXmlNodeBlocks(const cXmlNodeBlocks&) = delete;
    cXmlNodeBlocks& operator=(const cXmlNodeBlocks&) = delete;

    static cXmlNodeBlocks* Current() { return t_current; }

    // The document copy the nodes made from now on may hold views of; every
    // block made from now on counts it.
    void SetCopy(sDocumentCopy* copy) { m_copy = copy; }
    // The node the document is read into (`inBlocks`: made by the reader
    // in these blocks).
    void SetRoot(const cXmlNode* root, bool inBlocks)
    {
        if (m_copy) {
            m_copy->root = root;
            m_copy->rootInBlocks = inBlocks;
        }
    }

    // Room for a node of `size` bytes and its word, or null.
    void* Take(size_t size)
    {
        const size_t need = (kNodeWord + size + 7) & ~size_t(7);
        if (static_cast<size_t>(m_end - m_next) < need && !NewBlock(need))
            return nullptr;
        char* p = m_next;
        m_next += need;
        ++m_made;
        XML_UNPOISON(p, need);
        sNodeWord* word = reinterpret_cast<sNodeWord*>(p);
        word->block = m_block;
#ifdef XML_ASAN
        word->bytes = need;
#endif
        return p + kNodeWord;
    }

private:
    // A block with room for `need` bytes at least.
    __attribute__((noinline)) bool NewBlock(size_t need)
    {
        // Blocks grow with the document, from 16 KB to 256 KB (a node
        // takes far less than the smallest).
        const int k = m_roomSize;
        const size_t room = kSmallestRoom << k;
        if (need > room)
            return false;
        if (m_roomSize + 1 < kRoomSizes)
            ++m_roomSize;
        void* raw = g_kept.TakeBlock(k);
        if (raw) {
            XML_UNPOISON(raw, kBlockHeader);
        } else {
            raw = std::malloc(kBlockHeader + room);
            if (!raw)
                return false;
            Populate(raw, kBlockHeader + room);
        }
        Leave();
        m_block = new (raw) sNodeBlock();
        m_block->roomSize = k;
        if (m_copy) {
            m_copy->refs.fetch_add(1, std::memory_order_relaxed);
            m_block->copy = m_copy;
            m_block->nextInDocument = m_copy->blocks;
            m_copy->blocks = m_block;
        }
        m_next = static_cast<char*>(raw) + kBlockHeader;
        m_end = m_next + room;
        XML_POISON(m_next, room);
        return true;
    }

    // Done with the current block: its count becomes that of its nodes.
    void Leave()
    {
        if (m_block) {
            m_block->made = m_made;
            if (m_made == 0)
                MarkChanged(m_block->copy);  // it could go before the tree
            ReleaseBlock(m_block, kFillingBias - m_made);
        }
        m_block = nullptr;
        m_made = 0;
    }

    static thread_local cXmlNodeBlocks* t_current;
    cXmlNodeBlocks* m_outer;
    sNodeBlock* m_block = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    size_t m_made = 0;  // nodes made in the current block
    int m_roomSize = 0;  // of the next block
    sDocumentCopy* m_copy = nullptr;
};

thread_local cXmlNodeBlocks* cXmlNodeBlocks::t_current = nullptr;

// Gives nodes back after their destructors ran, a run of nodes of one block
// with one count.
class cNodeRelease {
public:
    cNodeRelease() = default;
    ~cNodeRelease() { Flush(); }
    cNodeRelease(const cNodeRelease&) = delete;
    cNodeRelease& operator=(const cNodeRelease&) = delete;

    void Add(void* node)
    {
        sNodeWord& word = WordOf(node);
        sNodeBlock* block = word.block;
        if (!block) {
            std::free(&word);
            return;
        }
#ifdef XML_ASAN
        XML_POISON(&word, word.bytes);
#endif
        if (block != m_block) {
            Flush();
            m_block = block;
        }
        ++m_count;
    }

private:
    void Flush()
    {
        // A node of a document's tree went on its own: the document no
        // longer knows its tree's nodes.
        if (m_block) {
            MarkChanged(m_block->copy);
            ReleaseBlock(m_block, m_count);
        }
        m_block = nullptr;
        m_count = 0;
    }

    sNodeBlock* m_block = nullptr;
    size_t m_count = 0;
};

void* cXmlNode::operator new(std::size_t size)
{
    if (cXmlNodeBlocks* blocks = cXmlNodeBlocks::Current())
        if (void* p = blocks->Take(size))
            return p;
    void* raw = std::malloc(kNodeWord + size);
    if (!raw)
        throw std::bad_alloc();
    static_cast<sNodeWord*>(raw)->block = nullptr;
    return static_cast<char*>(raw) + kNodeWord;
}

inline cXmlNode* cXmlNode::make_plain(cXmlNodeBlocks& blocks)
{
    void* p = blocks.Take(sizeof(cXmlNode));
    if (!p)
        return new cXmlNode();
    cXmlNode* n = ::new (p) cXmlNode();
    cXmlStringAccess::mark_in_node(*n);
    return n;
}

namespace {

// Where a node's name and value lie in it (a node has no virtual table, so
// the offsets are fixed).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr size_t kNameOffset = offsetof(cXmlNode, name);
constexpr size_t kValueOffset = offsetof(cXmlNode, value);
#pragma GCC diagnostic pop

// Frees the tree under `root` (its children and attributes, already
// unlinked from it; `first` is the first of them) without a visit to its
// nodes, when it holds exactly what a reader made into it (see
// sDocumentCopy).  False, and nothing done, otherwise.
bool FreeWholeTree(const cXmlNode* root, cXmlNode* first)
{
    if (!first || !cXmlStringAccess::in_node(first->name))
        return false;
    sDocumentCopy* doc = WordOf(first).block->copy;
    if (!doc || doc->root != root || !doc->sealed || doc->changed.load(std::memory_order_relaxed))
        return false;
    for (uint32_t i = 0; i < doc->ownedCount; ++i)
        cXmlStringAccess::discard(*doc->owned[i]);
    doc->ownedCount = 0;
    // The root, when the reader made it, stays until it goes itself.  The
    // last block given back may take the copy with it.
    sNodeBlock* rootBlock = doc->rootInBlocks ? WordOf(const_cast<cXmlNode*>(root)).block : nullptr;
    for (sNodeBlock* b = doc->blocks; b;) {
        sNodeBlock* next = b->nextInDocument;
        ReleaseBlock(b, b->made - (b == rootBlock ? 1 : 0));
        b = next;
    }
    return true;
}

}  // namespace

void cXmlNode::operator delete(void* p)
{
    if (p) {
        cNodeRelease release;
        release.Add(p);
    }
}

// ---------------------------------------------------------------------------
// cXmlString

const char cXmlString::kEmpty[1] = {'\0'};

cXmlString::cXmlString(cXmlString&& o) noexcept { *this = std::move(o); }

cXmlString& cXmlString::operator=(const cXmlString& o)
{
    if (this != &o)
        assign(o.m_data, o.m_size);
    return *this;
}

cXmlString& cXmlString::operator=(cXmlString&& o) noexcept
{
    if (this == &o)
        return *this;
    if (!o.m_owned)
        return assign(o.m_data, o.m_size);
    release();
    m_data = o.m_data;
    m_size = o.m_size;
    m_owned = true;
    o.m_data = kEmpty;
    o.m_size = 0;
    o.m_owned = false;
    if (m_inNode != kNotInNode)
        note_owned();
    return *this;
}

void cXmlString::note_owned()
{
    char* self = reinterpret_cast<char*>(this);
    cXmlNode* node = reinterpret_cast<cXmlNode*>(self - (m_inNode == kNodeName ? kNameOffset : kValueOffset));
    sDocumentCopy* doc = WordOf(node).block->copy;
    if (!doc || doc->changed.load(std::memory_order_relaxed))
        return;
    if (doc->ownedCount < kOwnedRecorded)
        doc->owned[doc->ownedCount++] = this;
    else
        MarkChanged(doc);
}

void cXmlString::free_owned()
{
    std::free(const_cast<char*>(m_data));
    m_owned = false;
}

cXmlString& cXmlString::assign(const char* s, size_t n)
{
    if (n == 0) {
        release();
        return *this;
    }
    // The bytes may be this string's own (a part of it).
    char* bytes = static_cast<char*>(std::malloc(n + 1));
    if (!bytes)
        throw std::bad_alloc();
    std::memcpy(bytes, s, n);
    bytes[n] = '\0';
    release();
    m_data = bytes;
    m_size = static_cast<uint32_t>(n);
    m_owned = true;
    if (m_inNode != kNotInNode)
        note_owned();
    return *this;
}

cXmlString& cXmlString::append(const char* s, size_t n)
{
    if (n == 0)
        return *this;
    char* bytes = static_cast<char*>(std::malloc(m_size + n + 1));
    if (!bytes)
        throw std::bad_alloc();
    std::memcpy(bytes, m_data, m_size);
    std::memcpy(bytes + m_size, s, n);
    bytes[m_size + n] = '\0';
    const size_t size = m_size + n;
    release();
    m_data = bytes;
    m_size = static_cast<uint32_t>(size);
    m_owned = true;
    if (m_inNode != kNotInNode)
        note_owned();
    return *this;
}

void cXmlString::own()
{
    if (is_view())
        assign(m_data, m_size);
}

void cXmlString::swap(cXmlString& o) noexcept
{
    std::swap(m_data, o.m_data);
    std::swap(m_size, o.m_size);
    std::swap(m_owned, o.m_owned);
    // Which string of a node each is stays with its place.
    if (m_owned && m_inNode != kNotInNode)
        note_owned();
    if (o.m_owned && o.m_inNode != kNotInNode)
        o.note_owned();
}

int cXmlString::compare(const char* s, size_t n) const
{
    const int c = std::memcmp(m_data, s, std::min<size_t>(m_size, n));
    if (c != 0)
        return c;
    return m_size < n ? -1 : m_size > n ? 1 : 0;
}

size_t cXmlString::find(char c, size_t from) const
{
    if (from >= m_size)
        return npos;
    const void* p = std::memchr(m_data + from, c, m_size - from);
    return p ? static_cast<size_t>(static_cast<const char*>(p) - m_data) : npos;
}

size_t cXmlString::find(const std::string& s, size_t from) const
{
    return std::string(m_data, m_size).find(s, from);
}

size_t cXmlString::find(const char* s, size_t from) const
{
    return std::string(m_data, m_size).find(s, from);
}

size_t cXmlString::rfind(char c, size_t from) const
{
    return std::string(m_data, m_size).rfind(c, from);
}

std::string cXmlString::substr(size_t from, size_t n) const
{
    return std::string(m_data, m_size).substr(from, n);
}

std::ostream& operator<<(std::ostream& out, const cXmlString& s)
{
    return out.write(s.data(), static_cast<std::streamsize>(s.size()));
}

// ---------------------------------------------------------------------------
// cXmlNode


cXmlNode::cXmlNode(const std::string& nodeName) : name(nodeName.data(), nodeName.size()) {}

cXmlNode::cXmlNode(const char* nodeName, size_t length) : name(nodeName, length) {}

cXmlNode::~cXmlNode()
{
    if (m_firstChild || m_firstAttrib)
        clear();
    if (m_parentAndKind)
        unlink();
}

void cXmlNode::delete_list(cXmlNode* first)
{
    // Iterative, so that a very deep tree (damaged or hostile input) cannot
    // exhaust the stack, and without memory of its own: the nodes still to
    // delete form one list through their sibling links, and each node's
    // attributes and children are spliced in front of the rest before the
    // node itself goes.  Runs of nodes from one block are given back to it
    // together.
    cNodeRelease release;
    cXmlNode* pending = first;
    while (pending) {
        cXmlNode* n = pending;
        pending = n->m_next;
        // Attributes first, then children: the order the readers made them
        // in, so the walk runs through memory in one direction.
        if (n->m_firstChild) {
            n->m_firstChild->m_prev->m_next = pending;  // the last child's
            pending = n->m_firstChild;
        }
        if (n->m_firstAttrib) {
            n->m_firstAttrib->m_prev->m_next = pending;
            pending = n->m_firstAttrib;
        }
        // With its links spliced already, all the destructor would do is
        // give back what the strings own.
        n->name.discard();
        n->value.discard();
        release.Add(n);
    }
}

void cXmlNode::touch() const
{
    MarkChanged(this);
    MarkChanged(m_firstChild);
    MarkChanged(m_firstAttrib);
}

void cXmlNode::clear()
{
    cXmlNode* children = m_firstChild;
    cXmlNode* attribs = m_firstAttrib;
    m_firstChild = nullptr;
    m_firstAttrib = nullptr;
    if (FreeWholeTree(this, children ? children : attribs))
        return;
    delete_list(children);
    delete_list(attribs);
}

// A list's first node's previous link points at its last node (the other
// links are those of the list), so the lists need no last pointer.
__attribute__((always_inline)) inline void cXmlNode::append(cXmlNode* node, bool attrib)
{
    cXmlNode*& first = attrib ? m_firstAttrib : m_firstChild;
    node->set_parent(this, attrib);
    node->m_next = nullptr;
    if (first) {
        cXmlNode* last = first->m_prev;
        last->m_next = node;
        node->m_prev = last;
        first->m_prev = node;
    } else {
        first = node;
        node->m_prev = node;
    }
}

void cXmlNode::unlink()
{
    cXmlNode* p = parent();
    if (!p)
        return;
    touch();
    cXmlNode*& first = is_attrib() ? p->m_firstAttrib : p->m_firstChild;
    cXmlNode* last = first->m_prev;
    if (this == first) {
        first = m_next;
        if (first)
            first->m_prev = last;
    } else {
        m_prev->m_next = m_next;
        if (m_next)
            m_next->m_prev = m_prev;
        else
            first->m_prev = m_prev;  // this was the last
    }
    m_parentAndKind = 0;
    m_next = m_prev = nullptr;
}

cXmlNode* cXmlNode::prev() const
{
    const cXmlNode* p = parent();
    if (!p)
        return nullptr;
    const cXmlNode* first = is_attrib() ? p->m_firstAttrib : p->m_firstChild;
    return this == first ? nullptr : m_prev;
}

cXmlNode* cXmlNode::find_child(const std::string& path) const
{
    const cXmlNode* node = this;
    size_t start = 0;
    for (;;) {
        size_t sep = path.find('\\', start);
        size_t len = (sep == std::string::npos ? path.size() : sep) - start;
        cXmlNode* found = nullptr;
        if (start == path.size()) {
            // An empty (rest of the) path: the first child, whatever its name.
            found = node->m_firstChild;
        } else {
            for (cXmlNode* c = node->m_firstChild; c; c = c->m_next) {
                if (c->name.size() == len && std::memcmp(path.data() + start, c->name.data(), len) == 0) {
                    found = c;
                    break;
                }
            }
        }
        if (!found || sep == std::string::npos || start == path.size())
            return found;
        node = found;
        start = sep + 1;
    }
}

cXmlNode* cXmlNode::find_attrib(const std::string& attribName) const
{
    for (cXmlNode* a = m_firstAttrib; a; a = a->m_next)
        if (a->name == attribName)
            return a;
    return nullptr;
}

cXmlNode* cXmlNode::create_child(const std::string& path)
{
    cXmlNode* node = this;
    size_t start = 0;
    for (;;) {
        size_t sep = path.find('\\', start);
        if (sep == std::string::npos)
            break;
        std::string segment = path.substr(start, sep - start);
        cXmlNode* found = nullptr;
        for (cXmlNode* c = node->m_firstChild; c; c = c->m_next) {
            if (c->name == segment) {
                found = c;
                break;
            }
        }
        if (!found) {
            found = new cXmlNode(segment);
            node->touch();
            node->append(found, false);
        }
        node = found;
        start = sep + 1;
    }
    cXmlNode* child = new cXmlNode(path.substr(start));
    node->touch();
    node->append(child, false);
    return child;
}

cXmlNode* cXmlNode::create_attrib(const std::string& attribName)
{
    cXmlNode* a = new cXmlNode(attribName);
    touch();
    append(a, true);
    return a;
}

namespace {
// True when `node` is `root` or lies below it.
bool IsInSubtreeOf(const cXmlNode& node, const cXmlNode& root)
{
    for (const cXmlNode* n = &node; n; n = n->parent())
        if (n == &root)
            return true;
    return false;
}
}  // namespace

void cXmlNode::add_node(cXmlNode* node)
{
    if (!node) {
        LOG_ERROR("cXmlNode::add_node: null node under \"%s\"", name.c_str());
        return;
    }
    if (IsInSubtreeOf(*this, *node)) {
        LOG_ERROR("cXmlNode::add_node: \"%s\" cannot become a child of itself or of its subtree",
                  node->name.c_str());
        return;
    }
    node->unlink();
    touch();
    node->touch();
    append(node, false);
}

void cXmlNode::swap(cXmlNode& other)
{
    if (&other == this)
        return;
    // Exchanging contents with an ancestor or a descendant would make the
    // tree hold itself.
    if (IsInSubtreeOf(*this, other) || IsInSubtreeOf(other, *this)) {
        LOG_ERROR("cXmlNode::swap: \"%s\" and \"%s\" are in one line of descent", name.c_str(),
                  other.name.c_str());
        return;
    }
    touch();
    other.touch();
    // A view lives as long as its node's block: exchanged, it becomes a copy.
    name.own();
    value.own();
    other.name.own();
    other.value.own();
    name.swap(other.name);
    value.swap(other.value);
    std::swap(m_firstChild, other.m_firstChild);
    std::swap(m_firstAttrib, other.m_firstAttrib);
    for (cXmlNode* c = m_firstChild; c; c = c->m_next)
        c->reparent(this);
    for (cXmlNode* a = m_firstAttrib; a; a = a->m_next)
        a->reparent(this);
    for (cXmlNode* c = other.m_firstChild; c; c = c->m_next)
        c->reparent(&other);
    for (cXmlNode* a = other.m_firstAttrib; a; a = a->m_next)
        a->reparent(&other);
}

int cXmlNode::attributes_count() const
{
    int n = 0;
    for (cXmlNode* a = m_firstAttrib; a; a = a->m_next)
        ++n;
    return n;
}

int cXmlNode::children_count() const
{
    int n = 0;
    for (cXmlNode* c = m_firstChild; c; c = c->m_next)
        ++n;
    return n;
}

// ---------------------------------------------------------------------------
// Entities

namespace {

// Byte classes of the reader and the writer, one table lookup each.
enum : uint8_t {
    CLASS_BLANK = 1,      // 0, tab, line feed, carriage return, space
    CLASS_DELIMITER = 2,  // ends a token (blanks but 0, and " / < = >)
    CLASS_ESCAPED = 4,    // written as an entity or a reference (& " < > LF CR)
};

struct sByteClasses {
    uint8_t of[256] = {};
    sByteClasses()
    {
        static const unsigned char blanks[] = {0, '\t', '\n', '\r', ' '};
        static const unsigned char delimiters[] = {' ', '\t', '\n', '\r', '"', '/', '<', '=', '>'};
        static const unsigned char escaped[] = {'&', '"', '<', '>', '\n', '\r'};
        for (unsigned char c : blanks)
            of[c] |= CLASS_BLANK;
        for (unsigned char c : delimiters)
            of[c] |= CLASS_DELIMITER;
        for (unsigned char c : escaped)
            of[c] |= CLASS_ESCAPED;
    }
};
const sByteClasses kClasses;

inline bool is_blank(unsigned char c) { return (kClasses.of[c] & CLASS_BLANK) != 0; }
inline bool is_delimiter(unsigned char c) { return (kClasses.of[c] & CLASS_DELIMITER) != 0; }

// The writer's form of a line feed (a carriage return and a line feed).
const char kLineFeedRef[] = "&#xD;&#xA;";
constexpr size_t kLineFeedRefLength = sizeof(kLineFeedRef) - 1;
// Longest entity looked for after a '&' ("&#x10FFFF;" and "&#1114111;").
constexpr size_t kLongestEntity = 10;

// The character a numeric reference ("#65", "#x41") names, or -1.
int32_t numeric_reference(const char* from, const char* to)
{
    const bool hex = from < to && (*from == 'x' || *from == 'X');
    if (hex)
        ++from;
    if (from == to)
        return -1;
    int32_t code = 0;
    for (const char* i = from; i < to; ++i) {
        const char c = *i;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return -1;
        code = code * (hex ? 16 : 10) + digit;
        if (code > 0x10FFFF)
            return -1;
    }
    if (code >= 0xD800 && code <= 0xDFFF)
        return -1;  // a surrogate is no character
    return code;
}

bool same(const char* p, size_t n, const char* word, size_t length)
{
    if (n != length)
        return false;
    // Names are short: a loop beats a call.
    if (n <= 16) {
        for (size_t i = 0; i < n; ++i)
            if (p[i] != word[i])
                return false;
        return true;
    }
    return std::memcmp(p, word, n) == 0;
}

// Where decoded text goes: a string, or the decoded text's own bytes (it
// never grows, so it is decoded in place from the left).
struct sStringSink {
    std::string& out;
    void start(const char* text, const char* upto) { out.assign(text, upto); }
    void append(const char* p, const char* e) { out.append(p, e); }
    void push(char c) { out += c; }
    void code(int32_t c) { converter::append_utf8(out, c); }
};

struct sInPlaceSink {
    char* w;
    void start(const char*, const char* upto) { w = const_cast<char*>(upto); }
    void append(const char* p, const char* e)
    {
        const size_t n = static_cast<size_t>(e - p);
        if (w != p)
            std::memmove(w, p, n);
        w += n;
    }
    void push(char c) { *w++ = c; }
    void code(int32_t c)
    {
        std::string utf8;
        converter::append_utf8(utf8, c);
        for (char b : utf8)
            *w++ = b;
    }
};

// Decodes [text, end) into the sink.
template <class Sink>
void decode_to(const char* text, const char* end, Sink& out)
{
    const char* amp = static_cast<const char*>(std::memchr(text, '&', static_cast<size_t>(end - text)));
    if (!amp) {
        out.start(text, end);
        return;
    }
    out.start(text, amp);
    for (const char* i = amp; i < end;) {
        if (*i != '&') {
            const char* next = static_cast<const char*>(std::memchr(i, '&', static_cast<size_t>(end - i)));
            if (!next)
                next = end;
            out.append(i, next);
            i = next;
            continue;
        }
        if (static_cast<size_t>(end - i) >= kLineFeedRefLength && std::memcmp(i, kLineFeedRef, kLineFeedRefLength) == 0) {
            out.push('\n');
            i += kLineFeedRefLength;
            continue;
        }
        const char* limit = end - i > static_cast<ptrdiff_t>(1 + kLongestEntity) ? i + 1 + kLongestEntity : end;
        const char* semi = i + 1;
        while (semi < limit && *semi != ';')
            ++semi;
        char named = 0;
        int32_t code = -1;
        if (semi < limit) {
            const char* from = i + 1;
            const size_t length = static_cast<size_t>(semi - from);
            if (same(from, length, "quot", 4))
                named = '"';
            else if (same(from, length, "lt", 2))
                named = '<';
            else if (same(from, length, "gt", 2) || same(from, length, "rt", 2))
                named = '>';  // "&rt;" is an old spelling of "&gt;"
            else if (same(from, length, "amp", 3))
                named = '&';
            else if (length > 1 && *from == '#')
                code = numeric_reference(from + 1, semi);
        }
        if (named != 0) {
            out.push(named);
        } else if (code >= 0) {
            out.code(code);
        } else {
            out.push('&');  // not an entity: the text as it stands
            ++i;
            continue;
        }
        i = semi + 1;
    }
}

// Decodes [text, end) into out (replacing what it held).
void decode_into(const char* text, const char* end, std::string& out)
{
    sStringSink sink{out};
    decode_to(text, end, sink);
}

// Decodes [text, end) in place; answers the decoded length.
size_t decode_in_place(char* text, char* end)
{
    sInPlaceSink sink{text};
    decode_to(text, end, sink);
    return static_cast<size_t>(sink.w - text);
}

template <class Out>
void append_reference(Out& out, unsigned char c)
{
    static const char digits[] = "0123456789ABCDEF";
    char ref[6] = {'&', '#', 'x'};
    size_t n = 3;
    if (c >= 16)
        ref[n++] = digits[c >> 4];
    ref[n++] = digits[c & 15];
    ref[n++] = ';';
    out.append(ref, n);
}

// The first of [i, n) of p that is written escaped, or n.  Sixteen bytes
// at a time where SSE2 is there (every x86-64).
inline size_t next_escaped(const unsigned char* p, size_t i, size_t n)
{
#if defined(__SSE2__)
    const __m128i amp = _mm_set1_epi8('&'), quot = _mm_set1_epi8('"'), lt = _mm_set1_epi8('<'),
                  gt = _mm_set1_epi8('>'), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, quot)),
                                      _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt))),
                         _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0)
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; i < n; ++i)
        if (kClasses.of[p[i]] & CLASS_ESCAPED)
            return i;
    return n;
}

// Appends the escaped form of [text, text + size) (see validate_text) to
// a string or a writer (anything with append(bytes, count)).
template <class Out>
void append_escaped(Out& out, const char* text, size_t size, bool elementText)
{
    // The reader trims the blanks (bytes up to 0x20) at both ends of element
    // text before decoding it, so there they are written as references.
    size_t first = 0, last = size;
    if (elementText) {
        while (first < last && static_cast<unsigned char>(text[first]) <= 0x20)
            ++first;
        while (last > first && static_cast<unsigned char>(text[last - 1]) <= 0x20)
            --last;
    }
    // A blank at an end: a line feed in the writer's form, anything else
    // as a reference.
    auto edge = [&out](unsigned char c) {
        if (c == '\n')
            out.append(kLineFeedRef, kLineFeedRefLength);
        else
            append_reference(out, c);
    };
    for (size_t i = 0; i < first; ++i)
        edge(static_cast<unsigned char>(text[i]));
    size_t run = first;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = next_escaped(bytes, first, last); i < last; i = next_escaped(bytes, i + 1, last)) {
        const unsigned char c = bytes[i];
        out.append(text + run, i - run);
        run = i + 1;
        switch (c) {
        case '&': out.append("&amp;", 5); break;
        case '\n': out.append(kLineFeedRef, kLineFeedRefLength); break;
        case '\r': out.append("&#xD;", 5); break;
        case '"': out.append("&quot;", 6); break;
        case '<': out.append("&lt;", 4); break;
        default: out.append("&gt;", 4); break;
        }
    }
    out.append(text + run, last - run);
    for (size_t i = last; i < size; ++i)
        edge(static_cast<unsigned char>(text[i]));
}

}  // namespace

std::string decode_text(const std::string& text)
{
    std::string out;
    decode_into(text.data(), text.data() + text.size(), out);
    return out;
}

std::string validate_text(const std::string& text, bool elementText)
{
    std::string out;
    out.reserve(text.size() + 16);
    append_escaped(out, text.data(), text.size(), elementText);
    return out;
}

// ---------------------------------------------------------------------------
// XmlLoader
//
// The reader runs over the memory stream's bytes in place.  Its state is the
// current byte (m_char) and the position of the byte after it (m_p), as if
// each byte were read from the stream in turn: a read past the end gives 0,
// and the stream is at its end when m_p is.  The stream's position follows
// m_p when a public operation returns.

XmlLoader::XmlLoader(cMemoryStream* stream) : m_stream(stream)
{
    m_token.reserve(1000);
}

void XmlLoader::attach()
{
    m_begin = m_p = m_end = nullptr;
    if (m_stream && m_stream->data()) {
        m_begin = m_stream->data();
        m_p = m_begin + m_stream->tell();
        m_end = m_begin + m_stream->size();
        if (m_p > m_end)
            m_p = m_end;
    }
}

namespace {

// The first byte of [p, end) that is no blank, or end.  Indentation comes
// in runs, so sixteen bytes at a time where SSE2 is there.
inline const unsigned char* first_not_blank(const unsigned char* p, const unsigned char* end)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'),
                  cr = _mm_set1_epi8('\r'), space = _mm_set1_epi8(' ');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i blank =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, tab)),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                                      _mm_cmpeq_epi8(v, space)));
        const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu;
        if (other != 0)
            return p + __builtin_ctz(other);
        p += 16;
    }
#endif
    while (p != end && is_blank(*p))
        ++p;
    return p;
}

}  // namespace

__attribute__((always_inline)) inline void XmlLoader::skip_blanks()
{
    if (!is_blank(m_char) || m_p == m_end)
        return;
    // Each byte read in turn would become the current one: the current
    // byte ends as the first that is no blank, or the last of the stream.
    m_fromStream = true;
    if (!is_blank(*m_p)) {
        m_char = *m_p++;
        return;
    }
    const unsigned char* q = first_not_blank(m_p + 1, m_end);
    if (q == m_end) {
        m_char = m_end[-1];
        m_p = m_end;
        return;
    }
    m_char = *q;
    m_p = q + 1;
}

void XmlLoader::detach()
{
    if (m_stream && m_begin)
        m_stream->seek(static_cast<int>(m_p - m_begin), SEEK_OFFSET_BEGIN);
}

void XmlLoader::next_byte()
{
    m_fromStream = m_p != m_end;
    m_char = m_fromStream ? *m_p++ : 0;
}

bool XmlLoader::unread_is(const std::string& text, const char* then) const
{
    const unsigned char* b = m_tokenBegin;
    const unsigned char* e = m_end;
    while (b != e && is_blank(*b))
        ++b;
    while (e != b && is_blank(e[-1]))
        --e;
    const size_t thenLength = std::strlen(then);
    const size_t n = static_cast<size_t>(e - b);
    return n == text.size() + thenLength && std::memcmp(b, text.data(), text.size()) == 0 &&
           std::memcmp(b + text.size(), then, thenLength) == 0;
}

__attribute__((always_inline)) inline bool XmlLoader::read_token()
{
    skip_blanks();
    // At the end the reader stops, whatever the token would have been.  The
    // token then stands for what is left unread: the current byte, when it
    // is one of the stream's.
    if (m_p == m_end) {
        m_tokenBegin = m_fromStream && !is_blank(m_char) ? m_end - 1 : m_end;
        m_tokenLength = static_cast<size_t>(m_end - m_tokenBegin);
        return false;
    }
    // The current byte came from the stream (it is no blank): the token
    // starts at it.
    m_tokenBegin = m_p - 1;
    if (is_delimiter(m_char)) {
        m_tokenLength = 1;
        m_char = *m_p++;
        m_fromStream = true;
        return m_p != m_end;
    }
    const unsigned char* q = m_p;
    while (q != m_end && !is_delimiter(*q))
        ++q;
    m_tokenLength = static_cast<size_t>(q - m_tokenBegin);
    if (q == m_end) {
        m_p = m_end;
        m_char = m_end[-1];
        return false;
    }
    m_char = *q;
    m_p = q + 1;
    return m_p != m_end;
}


__attribute__((always_inline)) inline void XmlLoader::text_range(const char*& b, const char*& e)
{
    skip_blanks();
    if (!m_fromStream) {
        // Nothing left to read: the text is the current byte, a 0.
        b = e = nullptr;
        return;
    }
    // The current byte is the one before m_p; the text runs from it to the
    // next '<' (which becomes the current byte) or to the end.
    b = reinterpret_cast<const char*>(m_p - 1);
    e = b;
    if (m_char != '<') {
        const void* lt = std::memchr(m_p, '<', static_cast<size_t>(m_end - m_p));
        if (lt) {
            e = static_cast<const char*>(lt);
            m_p = static_cast<const unsigned char*>(lt) + 1;
            m_char = '<';
        } else {
            e = reinterpret_cast<const char*>(m_end);
            m_p = m_end;
            m_char = m_end[-1];
        }
    }
    while (b < e && static_cast<unsigned char>(*b) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(e[-1]) <= 0x20)
        --e;
}

__attribute__((always_inline)) inline void XmlLoader::read_text(cXmlString& out)
{
    const char* b;
    const char* e;
    text_range(b, e);
    if (b == e)
        out.clear();
    else
        decoded_view(out, reinterpret_cast<const unsigned char*>(b), static_cast<size_t>(e - b));
}

void XmlLoader::find_open_tag()
{
    attach();
    const char* b;
    const char* e;
    text_range(b, e);
    if (b == e)
        m_token.clear();
    else
        decode_into(b, e, m_token);
    detach();
}

__attribute__((always_inline)) inline void XmlLoader::view(cXmlString& out, const unsigned char* b, size_t n)
{
    if (n == 0) {
        out.clear();
        return;
    }
    // A delimiter read as a name (a damaged document: "<a =...") is the
    // byte a name before it ended at, where that name's 0 byte went: it
    // takes a copy of its own.
    if (n == 1 && is_delimiter(*b)) {
        out.assign(reinterpret_cast<const char*>(b), 1);
        return;
    }
    char* c = copy_of(b);
    c[n] = '\0';
    out.set_view(c, n);
}

__attribute__((always_inline)) inline void XmlLoader::decoded_view(cXmlString& out, const unsigned char* b, size_t n)
{
    char* c = copy_of(b);
    const size_t length = std::memchr(c, '&', n) ? decode_in_place(c, c + n) : n;
    if (length == 0) {
        out.clear();
        return;
    }
    c[length] = '\0';
    out.set_view(c, length);
}

__attribute__((always_inline)) inline void XmlLoader::read_attribute_value(cXmlString& out)
{
    // After "=": on to the first double quote, then every byte up to the
    // next one (or the end), taken raw and decoded.
    if (m_char != '"') {
        const void* quote = std::memchr(m_p, '"', static_cast<size_t>(m_end - m_p));
        if (!quote) {
            m_p = m_end;
            out.clear();
            return;
        }
        m_p = static_cast<const unsigned char*>(quote) + 1;
        m_char = '"';
        m_fromStream = true;
    }
    // Values are short: one pass finds the closing quote and tells whether
    // there is anything to decode.
    const unsigned char* from = m_p;
    const unsigned char* to = m_p;
    bool entity = false;
    while (to != m_end && *to != '"') {
        entity |= *to == '&';
        ++to;
    }
    m_p = to != m_end ? to + 1 : m_end;
    if (entity)
        decoded_view(out, from, static_cast<size_t>(to - from));
    else
        view(out, from, static_cast<size_t>(to - from));
}

cXmlNode* XmlLoader::LoadNode()
{
    cXmlNode* made = nullptr;
    return Read(nullptr, &made) ? made : nullptr;
}

__attribute__((always_inline)) inline cXmlNode* XmlLoader::make_node() { return cXmlNode::make_plain(*m_blocks); }

bool XmlLoader::Read(cXmlNode* into, cXmlNode** made)
{
    attach();
    cXmlNodeBlocks blocks;
    m_blocks = &blocks;
    // The document is copied once; names and values are views of the copy.
    sCopyHold hold;
    if (m_begin) {
        hold.copy = MakeCopy(m_p, static_cast<size_t>(m_end - m_p));
        if (!hold.copy)
            throw std::bad_alloc();
        m_copy = CopyBytes(hold.copy);
        m_copyFrom = m_p;
        blocks.SetCopy(hold.copy);
    }
    cXmlNode* root = into;
    cXmlString oldName, oldValue;
    if (root) {
        // It may be a node of another document's tree (its own children
        // go first, below).
        MarkChanged(root);
        // A node of the caller: it may keep no view (its block, if any, is
        // not the reader's).
        root->clear();
        oldName.swap(root->name);
        oldValue.swap(root->value);
    } else {
        root = new cXmlNode();
    }
    blocks.SetRoot(root, !into && WordOf(root).block != nullptr);
    m_root = root;
    m_rootMade = into == nullptr;
    const bool ok = ReadDocument(root, m_rootMade);
    m_copy = nullptr;
    m_copyFrom = nullptr;
    m_root = nullptr;
    m_blocks = nullptr;
    if (!into) {
        if (ok)
            *made = root;
        else
            delete root;
        return ok;
    }
    if (!ok) {
        root->clear();
        root->name.swap(oldName);
        root->value.swap(oldValue);
    }
    return ok;
}

bool XmlLoader::ReadDocument(cXmlNode* root, bool rootMade)
{
    m_truncated = true;
    if (!m_begin) {
        // No bytes: nothing to read.
        return true;
    }
    cXmlNode* open = nullptr;
    bool rootOpened = false;
    int state = 0;

    // Every token is followed by a test for the end of the stream: at the end
    // the reader answers what it has read so far.  The document was whole
    // when its root had closed, or when what is left unread (the last token
    // and the byte after it, which the reader never takes) is the end of the
    // root's closing tag: `closing` says so.
#define XML_NEXT_TOKEN(closing)                                               \
    do {                                                                      \
        if (!read_token()) {                                                  \
            m_truncated = !rootOpened || ((open || state != 0) && !(closing)); \
            detach();                                                         \
            return true;                                                      \
        }                                                                     \
    } while (0)
#define XML_SYNTAX_ERROR()   \
    do {                     \
        m_truncated = false; \
        detach();            \
        return false;        \
    } while (0)

    // Each state reads its own next token: the reads are inlined, and each
    // state's tokens then run through branches of their own, which the
    // processor predicts far better than one read for all.
#define XML_STATE_TOKEN() \
    XML_NEXT_TOKEN(open == root && ((state == 3 && unread_is("/>")) || (state == 2 && unread_is(root->name, ">"))))

    for (;;) {
        switch (state) {
        case 0:
            XML_STATE_TOKEN();
            if (token_is("<"))
                state = 1;
            else if (!token_starts("\xEF\xBB\xBF"))
                XML_SYNTAX_ERROR();
            break;

        case 1:
            XML_STATE_TOKEN();
            if (token_starts("!--")) {
                // The comment is the token and the bytes after it up to the
                // first "-->" that ends after the token's own first three
                // bytes; the reader goes on after it (or at the end).
                const unsigned char* from = m_tokenBegin + m_tokenLength - 2;
                const unsigned char* found = nullptr;
                for (const unsigned char* q = from; m_end - q >= 3;) {
                    const void* dash = std::memchr(q, '-', static_cast<size_t>(m_end - q - 2));
                    if (!dash)
                        break;
                    q = static_cast<const unsigned char*>(dash);
                    if (q[1] == '-' && q[2] == '>') {
                        found = q + 2;
                        break;
                    }
                    ++q;
                }
                if (found)
                    m_p = found + 1;
                else
                    m_p = m_end;
                next_byte();
                state = 0;
            } else if (token_is("/")) {
                state = 2;
            } else if (token_is("?xml")) {
                do {
                    XML_NEXT_TOKEN(false);
                } while (!token_is(">"));
                state = 0;
            } else {
                if (!open) {
                    if (rootMade)
                        view(root->name, m_tokenBegin, m_tokenLength);
                    else
                        root->name.assign(reinterpret_cast<const char*>(m_tokenBegin), m_tokenLength);
                    open = root;
                    rootOpened = true;
                } else {
                    // Appended directly: a name may hold '\\', which
                    // create_child would take as a path.
                    cXmlNode* child = make_node();
                    view(child->name, m_tokenBegin, m_tokenLength);
                    open->append(child, false);
                    open = child;
                }
                state = 3;
            }
            break;

        case 2:
            XML_STATE_TOKEN();
            if (!open || !same(reinterpret_cast<const char*>(m_tokenBegin), m_tokenLength, open->name.data(),
                               open->name.size()))
                XML_SYNTAX_ERROR();
            // The element closes at the tag's '>'.
            do {
                XML_NEXT_TOKEN(open == root && unread_is(">"));
            } while (!token_is(">"));
            open = open->parent();
            state = 0;
            break;

        case 3:
            XML_STATE_TOKEN();
            if (token_is("/")) {
                XML_NEXT_TOKEN(open == root && unread_is(">"));
                if (!token_is(">"))
                    XML_SYNTAX_ERROR();
                open = open->parent();
                state = 0;
            } else if (token_is(">")) {
                read_text(open->value);
                if (open == root && !rootMade)
                    root->value.own();
                state = 0;
            } else {
                cXmlNode* attrib = make_node();
                view(attrib->name, m_tokenBegin, m_tokenLength);
                open->append(attrib, true);
                XML_NEXT_TOKEN(false);
                if (!token_is("="))
                    XML_SYNTAX_ERROR();
                read_attribute_value(attrib->value);
                m_char = 0;
                m_fromStream = false;
            }
            break;
        }
    }
#undef XML_STATE_TOKEN
#undef XML_NEXT_TOKEN
#undef XML_SYNTAX_ERROR
}

// ---------------------------------------------------------------------------
// cXmlFile

cXmlFile::cXmlFile() : m_root("default") {}

cXmlFile::cXmlFile(const std::string& rootName) : m_root(rootName) {}

cXmlFile::cXmlFile(cStream* stream) : m_root("")
{
    Load(stream);
}

cXmlFile::~cXmlFile() {}

bool cXmlFile::Load(cStream* stream)
{
    if (!stream) {
        m_root.clear();
        return false;
    }
    cMemoryStream memory(stream);
    return Load(&memory);
}

bool cXmlFile::Load(cMemoryStream* stream)
{
    m_root.clear();
    m_truncated = false;
    if (!stream)
        return false;
    // Read straight into the root: it takes the document's name, value,
    // attributes and children.
    XmlLoader loader(stream);
    const bool ok = loader.Read(&m_root, nullptr);
    m_truncated = loader.IsTruncated();
    return ok;
}

bool cXmlFile::LoadFromFile(const std::string& path)
{
    cFileStream file(path, FILE_OPEN_EXISTING_ONLY, FILE_ACCESS_READ);
    if (!file.is_valid()) {
        m_root.clear();
        m_truncated = false;
        return false;
    }
    return Load(&file);
}

namespace {

// Collects output in a buffer and hands it to the stream in large pieces.
class BufferedOutput {
public:
    explicit BufferedOutput(cStream* stream) : m_stream(stream) {}
    ~BufferedOutput() { flush(); }
    BufferedOutput(const BufferedOutput&) = delete;
    BufferedOutput& operator=(const BufferedOutput&) = delete;
    // Hands everything to the stream; false once the stream refused bytes.
    bool flush()
    {
        if (m_used > 0 && m_ok) {
            const unsigned long n = static_cast<unsigned long>(m_used);
            if (m_stream->write(m_buffer, n) != n)
                m_ok = false;
        }
        m_used = 0;
        return m_ok;
    }
    bool ok() const { return m_ok; }

    void append(const char* s, size_t n)
    {
        if (n <= kSize - m_used) {
            std::memcpy(m_buffer + m_used, s, n);
            m_used += n;
        } else {
            append_long(s, n);
        }
    }
    void push(char c)
    {
        if (m_used == kSize)
            flush();
        m_buffer[m_used++] = c;
    }

private:
    // A piece that does not fit: what is buffered goes first; a piece as
    // large as the buffer goes to the stream at once.
    void append_long(const char* s, size_t n)
    {
        flush();
        if (n < kSize) {
            std::memcpy(m_buffer, s, n);
            m_used = n;
        } else if (m_ok && m_stream->write(s, static_cast<unsigned long>(n)) != n) {
            m_ok = false;
        }
    }

    // Written in pieces of this size at most (a plain array: no allocation
    // per document).
    static constexpr size_t kSize = 16 * 1024;
    cStream* m_stream;
    size_t m_used = 0;
    bool m_ok = true;
    char m_buffer[kSize];
};

class TextWriter : public BufferedOutput {
public:
    using BufferedOutput::BufferedOutput;
    void put(const std::string& s) { append(s.data(), s.size()); }
    void put(const cXmlString& s) { append(s.data(), s.size()); }
    void put(const char* s, size_t n) { append(s, n); }
    void put(char c) { push(c); }
    void put_escaped(const cXmlString& s, bool elementText) { append_escaped(*this, s.data(), s.size(), elementText); }
};

// Writes "<name attr=...", then "/>" for a childless element without text,
// else ">" and the text, and for a childless element its end tag too.
// Answers whether the element stays open for its children.
bool write_start(TextWriter& w, const cXmlNode* node)
{
    w.put('<');
    w.put(node->name);
    for (const cXmlNode* a = node->first_attrib(); a; a = a->next()) {
        w.put(' ');
        w.put(a->name);
        w.put("=\"", 2);
        w.put_escaped(a->value, false);
        w.put('"');
    }
    if (!node->first_child() && node->value.empty()) {
        w.put("/>", 2);
        return false;
    }
    w.put('>');
    w.put_escaped(node->value, true);
    if (!node->first_child()) {
        w.put("</", 2);
        w.put(node->name);
        w.put('>');
        return false;
    }
    return true;
}

// Each level of nesting indents by one tab, up to this many: the reader
// ignores indentation, and a full indent of every level would make the text
// of a deep tree grow with the square of its depth.
constexpr size_t kMaxIndentTabs = 32;

void write_indent(TextWriter& w, const std::string& base, size_t depth)
{
    static const char tabs[kMaxIndentTabs + 1] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    w.put(base);
    w.put(tabs, std::min(depth, kMaxIndentTabs));
}

}  // namespace

bool cXmlFile::SaveNode(cStream* stream, const cXmlNode* node, const std::string& indent)
{
    if (!stream || !node)
        return false;
    TextWriter w(stream);
    write_indent(w, indent, 0);
    if (!write_start(w, node))
        return w.flush();

    // Children are written without recursion: each open element keeps the
    // next child still to be written; its depth is its place in the stack.
    struct Frame {
        const cXmlNode* node;
        const cXmlNode* nextChild;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{node, node->first_child()});
    while (!stack.empty() && w.ok()) {
        Frame& top = stack.back();
        if (top.nextChild) {
            const cXmlNode* child = top.nextChild;
            top.nextChild = child->next();
            w.put('\n');
            write_indent(w, indent, stack.size());
            if (write_start(w, child))
                stack.push_back(Frame{child, child->first_child()});
        } else {
            w.put('\n');
            write_indent(w, indent, stack.size() - 1);
            w.put("</", 2);
            w.put(top.node->name);
            w.put('>');
            stack.pop_back();
        }
    }
    return w.flush();
}

bool cXmlFile::Save(cStream* stream) const
{
    if (!stream)
        return false;
    stream->resize(0);
    // A plain array: documents are also saved during the exit teardown.
    static const char declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const unsigned long length = sizeof(declaration) - 1;
    if (stream->write(declaration, length) != length)
        return false;
    return SaveNode(stream, &m_root, std::string());
}

bool cXmlFile::SaveToFile(const std::string& path) const
{
    cMemoryStream text;
    if (!Save(&text))
        return false;
    if (!SaveFileReplacing(path, text.data(), text.size())) {
        LOG_ERROR("cXmlFile: cannot save \"%s\"", path.c_str());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Binary node form

namespace {

class BinaryWriter : public BufferedOutput {
public:
    using BufferedOutput::BufferedOutput;
    void put_u32(uint32_t v)
    {
        unsigned char b[4];
        utils::WriteLE32(b, v);
        append(reinterpret_cast<const char*>(b), 4);
    }
    void put_string(const cXmlString& s)
    {
        put_u32(static_cast<uint32_t>(s.size()));
        append(s.data(), s.size());
    }
    void put_header(const cXmlNode* node)
    {
        put_string(node->name);
        put_string(node->value);
        put_u32(static_cast<uint32_t>(node->attributes_count()));
        for (const cXmlNode* a = node->first_attrib(); a; a = a->next()) {
            put_string(a->name);
            put_string(a->value);
        }
        put_u32(static_cast<uint32_t>(node->children_count()));
    }
};

// The bytes of a memory stream, read in place from its position.
// Its strings are views of one copy of the bytes (see Node memory).
class MemorySource {
public:
    explicit MemorySource(cMemoryStream* stream) : m_stream(stream)
    {
        m_begin = stream->data();
        m_p = m_begin + std::min(stream->tell(), stream->size());
        m_end = m_begin + stream->size();
        m_hold.copy = MakeCopy(m_p, static_cast<size_t>(m_end - m_p));
        if (!m_hold.copy)
            throw std::bad_alloc();
        m_copy = CopyBytes(m_hold.copy);
        m_copyFrom = m_p;
    }
    ~MemorySource() { m_stream->seek(static_cast<int>(m_p - m_begin), SEEK_OFFSET_BEGIN); }
    // The copy the blocks of the nodes read from here count.
    sDocumentCopy* copy() const { return m_hold.copy; }
    unsigned long remaining() const { return static_cast<unsigned long>(m_end - m_p); }
    // False (all that is left consumed) when fewer than 4 bytes remain.
    bool u32(uint32_t& v)
    {
        if (m_end - m_p < 4) {
            m_p = m_end;
            return false;
        }
        v = utils::ReadLE32(m_p);
        m_p += 4;
        return true;
    }
    // `length` bytes into s (the caller keeps it within remaining()): a
    // view of the copy, or a copy of its own for a node that may hold none.
    void bytes(cXmlString& s, uint32_t length, bool view)
    {
        if (length == 0) {
            s.clear();
        } else if (view) {
            char* c = m_copy + (m_p - m_copyFrom);
            c[length] = '\0';
            cXmlStringAccess::set_view(s, c, length);
        } else {
            s.assign(reinterpret_cast<const char*>(m_p), length);
        }
        m_p += length;
    }

private:
    sCopyHold m_hold;
    char* m_copy;
    const unsigned char* m_copyFrom;
    cMemoryStream* m_stream;
    const unsigned char* m_begin;
    const unsigned char* m_p;
    const unsigned char* m_end;
};

// Any other stream, read as it comes.
class StreamSource {
public:
    explicit StreamSource(cStream* stream) : m_stream(stream) {}
    unsigned long remaining() const { return m_stream->remaining(); }
    bool u32(uint32_t& v)
    {
        unsigned char b[4];
        if (m_stream->read(b, 4) != 4)
            return false;
        v = utils::ReadLE32(b);
        return true;
    }
    sDocumentCopy* copy() const { return nullptr; }
    void bytes(cXmlString& s, uint32_t length, bool)
    {
        // Missing bytes stay 0.
        std::string bytes(length, '\0');
        if (length)
            m_stream->read(&bytes[0], length);
        s.assign(bytes.data(), bytes.size());
    }

private:
    cStream* m_stream;
};

template <class Source>
class BinaryReader {
public:
    explicit BinaryReader(Source& source) : m_source(source)
    {
        // Every attribute record takes at least 8 bytes and every node record
        // at least 16: a consistent stream can never hold more records than
        // this, so damaged counts cannot make the reader build more.
        m_budget = static_cast<uint64_t>(source.remaining()) / 8 + 1;
    }

    uint32_t get_u32()
    {
        uint32_t v = 0;
        return m_source.u32(v) ? v : 0;
    }

    void get_string(cXmlString& s, bool view = true)
    {
        uint32_t len = get_u32();
        const unsigned long left = m_source.remaining();
        if (len > left) {
            report("length");
            len = static_cast<uint32_t>(left);
        }
        m_source.bytes(s, len, view);
    }

    // Reads name, value and attributes into node; answers the child count
    // (0 when it cannot be read).  `made`: a node the reader made (it may
    // hold views).
    // `make` makes a node; `append` appends one to another as an attribute.
    template <class Make, class Append>
    uint32_t get_header(cXmlNode* node, bool made, Make& make, Append& append)
    {
        get_string(node->name, made);
        get_string(node->value, made);
        const int32_t attribs = static_cast<int32_t>(get_u32());
        for (int32_t i = 0; i < attribs; ++i) {
            if (!take())
                break;
            cXmlNode* a = make();
            append(node, a);
            get_string(a->name);
            get_string(a->value);
        }
        const int32_t children = static_cast<int32_t>(get_u32());
        return children > 0 ? static_cast<uint32_t>(children) : 0;
    }

    bool take()
    {
        if (m_budget == 0) {
            report("count");
            return false;
        }
        --m_budget;
        return true;
    }

private:
    void report(const char* what)
    {
        if (!m_reported)
            LOG_ERROR("cXmlFile: damaged binary node record (%s beyond the end of the data)", what);
        m_reported = true;
    }

    Source& m_source;
    uint64_t m_budget = 0;
    bool m_reported = false;
};

}  // namespace

bool cXmlFile::SaveNodeBinary(cStream* stream, const cXmlNode* node)
{
    if (!stream || !node)
        return false;
    BinaryWriter w(stream);
    w.put_header(node);
    // Records in document order (a node's record, then its children's),
    // written without recursion.
    std::vector<const cXmlNode*> stack;
    stack.push_back(node->first_child());
    while (!stack.empty() && w.ok()) {
        const cXmlNode* cur = stack.back();
        if (!cur) {
            stack.pop_back();
            continue;
        }
        stack.back() = cur->next();
        w.put_header(cur);
        stack.push_back(cur->first_child());
    }
    return w.flush();
}

template <class Source>
void cXmlFile::LoadNodeRecords(Source& source, cXmlNode* node)
{
    cXmlNodeBlocks blocks;
    blocks.SetCopy(source.copy());
    blocks.SetRoot(node, false);
    // The node may be one of another document's tree, or hold nodes
    // already, which this document's record does not know.
    node->touch();
    if (node->first_child() || node->first_attrib())
        MarkChanged(source.copy());
    BinaryReader<Source> r(source);
    auto make = [&blocks] { return cXmlNode::make_plain(blocks); };
    auto attach = [](cXmlNode* to, cXmlNode* a) { to->append(a, true); };
    // Records in document order, read without recursion: `left` holds the
    // children still to read of each open node, the innermost last; the
    // innermost open node is `open` and its parent the next one out.
    std::vector<uint32_t> left;
    // The node given is the caller's: it may hold no view.
    left.push_back(r.get_header(node, false, make, attach));
    cXmlNode* open = node;
    while (!left.empty()) {
        uint32_t& children = left.back();
        if (children == 0 || !r.take()) {
            left.pop_back();
            open = open->parent();
            continue;
        }
        --children;
        cXmlNode* child = make();
        open->append(child, false);
        left.push_back(r.get_header(child, true, make, attach));
        open = child;
    }
}

void cXmlFile::GiveBackKeptMemory() { g_kept.FreeAll(); }

void cXmlFile::LoadNodeBinary(cStream* stream, cXmlNode* node)
{
    if (!stream || !node)
        return;
    // A memory stream is read in place; others through their reads.
    cMemoryStream* memory = dynamic_cast<cMemoryStream*>(stream);
    if (memory && memory->data()) {
        MemorySource source(memory);
        LoadNodeRecords(source, node);
    } else {
        StreamSource source(stream);
        LoadNodeRecords(source, node);
    }
}

// ---------------------------------------------------------------------------
// cXmlParser

void cXmlParser::register_parser(const std::string& nodeName, const cCallback<cXmlNode*>& callback)
{
    m_parsers[nodeName] = callback;
}

void cXmlParser::parse_node(cXmlNode* node)
{
    if (!node)
        return;
    auto it = m_parsers.find(node->name);
    if (it != m_parsers.end() && !it->second.empty())
        it->second(node);
}

void cXmlParser::parse(cXmlNode* node)
{
    // The next sibling is taken before the handler runs, so a handler may
    // delete the node it was given.
    for (cXmlNode* n = node; n;) {
        cXmlNode* next = n->next();
        parse_node(n);
        n = next;
    }
}

void cXmlParser::parse(cXmlFile* file)
{
    if (!file)
        return;
    parse(file->root()->first_child());
}
