#pragma once
// The engine's own XML: a tree of nodes, a small reader of text documents,
// a tab-indented writer, the compact binary node form used inside packs and a
// dispatcher that hands elements to callbacks by name.
//
// Reader dialect: elements, attributes with double-quoted values, element text
// directly after a start tag, comments, the "?xml" declaration and a UTF-8
// byte-order mark. A syntax error gives an empty result; a truncated document
// gives what was read before the cut.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <map>
#include <string>

#include "callback.h"

class cStream;
class cMemoryStream;

// A node's name or value: bytes followed by a 0 byte.  It reads like a
// const std::string (and converts to one); assigning it replaces its bytes.
// The strings the readers make are views into one copy of the document
// they read, which lives as long as the nodes read from it (xml.cpp); every
// other string owns its bytes, and a copy of a string always does.  A name
// or value of a node the readers made tells its document when it comes to
// own bytes, so that the document's tree can go without a visit to every
// node (xml.cpp).
//
//     if (node->name == "setting") ...
//     const float f = std::atof(attrib->value.c_str());
//     std::string text = node->value;      // a copy
//     node->value = "new text";
class cXmlString {
public:
    static constexpr size_t npos = std::string::npos;

    cXmlString() noexcept {}
    cXmlString(const char* s) { assign(s, s ? std::strlen(s) : 0); }
    cXmlString(const char* s, size_t n) { assign(s, n); }
    explicit cXmlString(const std::string& s) { assign(s.data(), s.size()); }
    cXmlString(const cXmlString& o) { assign(o.m_data, o.m_size); }
    // A string that owns its bytes gives them up; a view is copied.
    cXmlString(cXmlString&& o) noexcept;
    ~cXmlString() { release(); }

    cXmlString& operator=(const cXmlString& o);
    cXmlString& operator=(cXmlString&& o) noexcept;
    cXmlString& operator=(const std::string& s) { return assign(s.data(), s.size()); }
    cXmlString& operator=(const char* s) { return assign(s, s ? std::strlen(s) : 0); }
    cXmlString& assign(const char* s, size_t n);
    cXmlString& operator+=(const cXmlString& s) { return append(s.m_data, s.m_size); }
    cXmlString& operator+=(const std::string& s) { return append(s.data(), s.size()); }
    cXmlString& operator+=(const char* s) { return append(s, s ? std::strlen(s) : 0); }
    cXmlString& operator+=(char c) { return append(&c, 1); }
    cXmlString& append(const char* s, size_t n);
    void clear() { release(); }
    void swap(cXmlString& o) noexcept;

    const char* data() const { return m_data; }
    const char* c_str() const { return m_data; }
    size_t size() const { return m_size; }
    size_t length() const { return m_size; }
    bool empty() const { return m_size == 0; }
    char operator[](size_t i) const { return m_data[i]; }
    char front() const { return m_data[0]; }
    char back() const { return m_data[m_size - 1]; }
    const char* begin() const { return m_data; }
    const char* end() const { return m_data + m_size; }

    std::string str() const { return std::string(m_data, m_size); }
    operator std::string() const { return str(); }

    int compare(const char* s, size_t n) const;
    int compare(const std::string& s) const { return compare(s.data(), s.size()); }
    int compare(const cXmlString& s) const { return compare(s.m_data, s.m_size); }
    int compare(const char* s) const { return compare(s, std::strlen(s)); }
    size_t find(char c, size_t from = 0) const;
    size_t find(const char* s, size_t from = 0) const;
    size_t find(const std::string& s, size_t from = 0) const;
    size_t rfind(char c, size_t from = npos) const;
    std::string substr(size_t from, size_t n = npos) const;

private:
    friend class XmlLoader;
    friend class cXmlFile;
    friend class cXmlNode;
    friend struct cXmlStringAccess;  // the readers' helpers (xml.cpp)
    // A view of n bytes (a 0 byte follows them) that the string does not own.
    void set_view(const char* p, size_t n)
    {
        if (m_owned)
            free_owned();
        m_data = p;
        m_size = static_cast<uint32_t>(n);
    }
    bool is_view() const { return !m_owned && m_size != 0; }
    // A view becomes a copy of its own.
    void own();
    void release()
    {
        if (m_owned)
            free_owned();
        m_data = kEmpty;
        m_size = 0;
    }
    void free_owned();
    // This string, the name or value of a node of a reader's blocks, came
    // to own its bytes: its document learns it.
    void note_owned();
    // Gives back what the string owns, for a string that is going away.
    void discard()
    {
        if (m_owned)
            free_owned();
    }

    static const char kEmpty[1];
    const char* m_data = kEmpty;
    uint32_t m_size = 0;
    bool m_owned = false;
    // Which string of a node of a reader's blocks this is (kNotInNode for
    // every other string); stays with the string's place, never copied.
    enum : uint8_t { kNotInNode, kNodeName, kNodeValue };
    uint8_t m_inNode = kNotInNode;
};

inline bool operator==(const cXmlString& a, const cXmlString& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}
inline bool operator==(const cXmlString& a, const std::string& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}
inline bool operator==(const cXmlString& a, const char* b)
{
    const size_t n = std::strlen(b);
    return a.size() == n && std::memcmp(a.data(), b, n) == 0;
}
inline bool operator==(const std::string& a, const cXmlString& b) { return b == a; }
inline bool operator==(const char* a, const cXmlString& b) { return b == a; }
inline bool operator!=(const cXmlString& a, const cXmlString& b) { return !(a == b); }
inline bool operator!=(const cXmlString& a, const std::string& b) { return !(a == b); }
inline bool operator!=(const cXmlString& a, const char* b) { return !(a == b); }
inline bool operator!=(const std::string& a, const cXmlString& b) { return !(b == a); }
inline bool operator!=(const char* a, const cXmlString& b) { return !(b == a); }
inline bool operator<(const cXmlString& a, const cXmlString& b) { return a.compare(b) < 0; }
inline std::string operator+(const cXmlString& a, const cXmlString& b) { return a.str().append(b.data(), b.size()); }
inline std::string operator+(const cXmlString& a, const std::string& b) { return a.str() + b; }
inline std::string operator+(const cXmlString& a, const char* b) { return a.str() + b; }
inline std::string operator+(const cXmlString& a, char b) { return a.str() + b; }
inline std::string operator+(const std::string& a, const cXmlString& b) { return a + b.str(); }
inline std::string operator+(std::string&& a, const cXmlString& b) { return std::move(a.append(b.data(), b.size())); }
inline std::string operator+(const char* a, const cXmlString& b) { return std::string(a) + b.str(); }
inline std::string operator+(char a, const cXmlString& b) { return std::string(1, a) + b.str(); }
std::ostream& operator<<(std::ostream& out, const cXmlString& s);

// One element, or one attribute of an element (attributes are nodes without
// children or attributes of their own). A node owns its children and its
// attributes. Names and values are raw bytes; comparisons are byte for byte.
// Trees run to hundreds of thousands of nodes, so a node is kept small: no
// virtual table (nothing derives from it), and whether it is an attribute
// is a bit of its parent link.
class cXmlNode final {
public:
    cXmlNode() {}
    explicit cXmlNode(const std::string& name);
    ~cXmlNode();

    // Nodes the readers make share blocks of memory (see xml.cpp); every
    // other node comes from the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    cXmlNode(const cXmlNode&) = delete;
    cXmlNode& operator=(const cXmlNode&) = delete;

    cXmlString name;
    cXmlString value;  // element text, or the attribute's value

    cXmlNode* parent() const { return reinterpret_cast<cXmlNode*>(m_parentAndKind & ~kAttribBit); }
    cXmlNode* next() const { return m_next; }    // next sibling, document order
    cXmlNode* prev() const;                      // previous sibling
    cXmlNode* first_child() const { return m_firstChild; }
    cXmlNode* first_attrib() const { return m_firstAttrib; }
    bool is_attrib() const { return (m_parentAndKind & kAttribBit) != 0; }

    // Path of names joined by '\\'; the first child of each name wins. An empty
    // path answers the first child. Null when a segment is missing.
    cXmlNode* find_child(const std::string& path) const;
    // First attribute with exactly that name, or null.
    cXmlNode* find_attrib(const std::string& name) const;
    // Missing intermediate segments are created; the last segment always makes
    // a new child appended after the existing ones.
    cXmlNode* create_child(const std::string& path);
    // Appends a new attribute (an existing one of the same name stays).
    cXmlNode* create_attrib(const std::string& name);
    // Makes node the last child of this node, unlinking it from its old parent
    // first. Refused (logged) for null, for this node itself and for one of its
    // ancestors, which would make a cycle.
    void add_node(cXmlNode* node);
    // Exchanges names, values, children and attributes; own parent and sibling
    // links stay.
    void swap(cXmlNode& other);
    // Deletes all children and attributes; name and value stay.
    void clear();

    int attributes_count() const;
    int children_count() const;

private:
    friend class XmlLoader;
    friend class cXmlFile;
    cXmlNode(const char* name, size_t length);
    // A node of a reader's blocks (the heap when they have no room).
    static cXmlNode* make_plain(class cXmlNodeBlocks& blocks);
    void set_parent(cXmlNode* parent, bool attrib)
    {
        m_parentAndKind = reinterpret_cast<uintptr_t>(parent) | (attrib ? kAttribBit : 0);
    }
    // Another parent, the kind kept.
    void reparent(cXmlNode* parent) { set_parent(parent, is_attrib()); }
    void append(cXmlNode* node, bool attrib);
    void unlink();
    static void delete_list(cXmlNode* first);
    // The documents this node's links lead into learn that their tree
    // changed shape (see xml.cpp).
    void touch() const;

    static constexpr uintptr_t kAttribBit = 1;  // nodes are aligned to 8 bytes at least
    uintptr_t m_parentAndKind = 0;                // the parent, and kAttribBit for an attribute
    cXmlNode* m_next = nullptr;
    cXmlNode* m_prev = nullptr;
    cXmlNode* m_firstChild = nullptr;
    cXmlNode* m_firstAttrib = nullptr;
};

// Reader state over one memory stream (not owned), from its current position.
// It reads the stream's bytes in place; when an operation returns, the
// stream's position is where the reading stopped.
class XmlLoader {
public:
    explicit XmlLoader(cMemoryStream* stream);

    // Reads one document; the caller owns the answer. Null on a syntax error.
    cXmlNode* LoadNode();
    // Whether the document LoadNode read ended before its root element was
    // closed (or before there was one): what it answered is only as much as
    // the stream held.
    bool IsTruncated() const { return m_truncated; }
    // After the '>' of a start tag: collects the element's text into the
    // current token (trimmed and decoded), leaving '<' as the current byte.
    void find_open_tag();

    // The text find_open_tag collected.
    const std::string& token() const { return m_token; }

private:
    void attach();
    void detach();
    void next_byte();
    void skip_blanks();
    // Reads a token (m_tokenBegin, m_tokenLength); false at the end of the
    // stream, where the reader stops.
    bool read_token();
    // Whether what is left unread at the end of the stream (from the last
    // token on, blanks aside) is `text` followed by `then`.
    bool unread_is(const std::string& text, const char* then = "") const;
    template <size_t N>
    bool token_is(const char (&word)[N]) const
    {
        return m_tokenLength == N - 1 && std::memcmp(m_tokenBegin, word, N - 1) == 0;
    }
    template <size_t N>
    bool token_starts(const char (&prefix)[N]) const
    {
        return m_tokenLength >= N - 1 && std::memcmp(m_tokenBegin, prefix, N - 1) == 0;
    }
    // The element text after a start tag: [b, e) of the stream, trimmed
    // (the reader then stands at the '<' after it, or at the end).
    void text_range(const char*& b, const char*& e);
    void read_text(cXmlString& out);
    void read_attribute_value(cXmlString& out);
    friend class cXmlFile;
    // Reads one document into `into` (a node of the caller: its children
    // and attributes go first, its name and value are replaced), or into a
    // new root when `into` is null, which `made` then receives.  False on a
    // syntax error: `into` is then left without children or attributes and
    // with its old name and value, and nothing is made.
    bool Read(cXmlNode* into, cXmlNode** made);
    bool ReadDocument(cXmlNode* root, bool rootMade);
    // A view of the n bytes of the stream at b in the document's copy, with
    // a 0 byte after it (written into the copy, past the view's bytes).
    void view(cXmlString& out, const unsigned char* b, size_t n);
    // The same bytes decoded (entities), in place in the copy.
    void decoded_view(cXmlString& out, const unsigned char* b, size_t n);
    char* copy_of(const unsigned char* p) const { return m_copy + (p - m_copyFrom); }
    // A node of the reader's blocks.
    cXmlNode* make_node();

    cMemoryStream* m_stream;
    std::string m_token;
    char* m_copy = nullptr;  // the document's bytes from m_copyFrom on, copied for the views
    const unsigned char* m_copyFrom = nullptr;
    class cXmlNodeBlocks* m_blocks = nullptr;
    cXmlNode* m_root = nullptr;  // the node being read into
    bool m_rootMade = false;     // made by the reader (its views may stay views)
    const unsigned char* m_begin = nullptr;
    const unsigned char* m_p = nullptr;  // the byte after the current one
    const unsigned char* m_end = nullptr;
    const unsigned char* m_tokenBegin = nullptr;
    size_t m_tokenLength = 0;
    unsigned char m_char = 0;
    bool m_fromStream = false;  // the current byte is a byte of the stream
    bool m_truncated = false;
};

// An escaped copy of text as the writer writes it: "&amp;", "&quot;",
// "&lt;", "&gt;", a line feed as "&#xD;&#xA;", a carriage return as
// "&#xD;"; for element text also the blanks at either end, as character
// references (the reader trims raw blanks there).
std::string validate_text(const std::string& text, bool elementText = false);
// Entity decoding of the reader, the same for attribute values and element
// text: the named entities above ("&rt;" too), "&#xD;&#xA;" as one line feed,
// and numeric character references ("&#10;", "&#xA;") as UTF-8.  Anything
// else after a '&' stays as it stands.
std::string decode_text(const std::string& text);

// One document, holding its root element.
class cXmlFile {
public:
    cXmlFile();                                  // root named "default"
    explicit cXmlFile(const std::string& name);  // root with that name
    explicit cXmlFile(cStream* stream);          // root "" filled by Load
    virtual ~cXmlFile();

    cXmlFile(const cXmlFile&) = delete;
    cXmlFile& operator=(const cXmlFile&) = delete;

    cXmlNode* root() { return &m_root; }
    const cXmlNode* root() const { return &m_root; }

    // Copies the whole source, from its start, and reads it as text.
    bool Load(cStream* stream);
    // Reads text from the memory stream's current position. On a syntax error
    // the root is left cleared and false is answered.
    bool Load(cMemoryStream* stream);
    // Opens the file for reading and loads it; false when it cannot be opened
    // or is not valid.
    bool LoadFromFile(const std::string& path);
    // Whether the document the last Load read ended before its root element
    // was closed (an empty one too): the load answered true with what there
    // was, but a file the program wrote was cut short.
    bool IsTruncated() const { return m_truncated; }

    // Writes the document as text (the stream is emptied first). False when the
    // stream did not take every byte.
    bool Save(cStream* stream) const;
    // Writes the document to a file through a temporary file in the same folder
    // that replaces the old file only once it is complete; false when any step
    // fails, and the old file then stays as it was.
    bool SaveToFile(const std::string& path) const;

    // Writes one element with its subtree at the given indent.
    static bool SaveNode(cStream* stream, const cXmlNode* node, const std::string& indent);

    // Binary node form: lengths and counts as 32-bit little-endian, strings raw.
    static bool SaveNodeBinary(cStream* stream, const cXmlNode* node);
    // Reads one node record into node. Missing data reads as zeros; a length or
    // a count larger than what the rest of the stream can hold is cut down to it.
    static void LoadNodeBinary(cStream* stream, cXmlNode* node);

    // The readers keep the memory of the documents that went (their node
    // blocks and copies, 64 MB at most) for the next document read on any
    // thread: a row of documents faults no memory in again.  This hands
    // it back to the heap (once a loading is over).
    static void GiveBackKeptMemory();

private:
    template <class Source>
    static void LoadNodeRecords(Source& source, cXmlNode* node);

    cXmlNode m_root;
    bool m_truncated = false;
};

// Dispatches elements by name to callbacks.
class cXmlParser {
public:
    // Binding a name again replaces the earlier callback.
    void register_parser(const std::string& name, const cCallback<cXmlNode*>& callback);
    // Calls the node's callback when its name is bound; never descends.
    void parse_node(cXmlNode* node);
    // parse_node on the node and each of its following siblings.
    void parse(cXmlNode* node);
    // parse_node on each child of the file's root.
    void parse(cXmlFile* file);

private:
    std::map<std::string, cCallback<cXmlNode*>> m_parsers;
};
