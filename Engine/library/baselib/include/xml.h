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
#include <cstring>
#include <map>
#include <string>

#include "callback.h"

class cStream;
class cMemoryStream;

// One element, or one attribute of an element (attributes are nodes without
// children or attributes of their own). A node owns its children and its
// attributes. Names and values are raw bytes; comparisons are byte for byte.
class cXmlNode {
public:
    cXmlNode();
    explicit cXmlNode(const std::string& name);
    virtual ~cXmlNode();

    // Nodes the readers make share blocks of memory (see xml.cpp); every
    // other node comes from the heap.  A class derived from cXmlNode keeps
    // these two (trees are deleted through them).
    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    cXmlNode(const cXmlNode&) = delete;
    cXmlNode& operator=(const cXmlNode&) = delete;

    std::string name;
    std::string value;  // element text, or the attribute's value

    cXmlNode* parent() const { return m_parent; }
    cXmlNode* next() const { return m_next; }    // next sibling, document order
    cXmlNode* prev() const { return m_prev; }    // previous sibling
    cXmlNode* first_child() const { return m_firstChild; }
    cXmlNode* first_attrib() const { return m_firstAttrib; }
    bool is_attrib() const { return m_isAttrib; }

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
    void append(cXmlNode* node, bool attrib);
    void unlink();
    static void delete_list(cXmlNode* first);

    cXmlNode* m_parent = nullptr;
    cXmlNode* m_next = nullptr;
    cXmlNode* m_prev = nullptr;
    cXmlNode* m_firstChild = nullptr;
    cXmlNode* m_firstAttrib = nullptr;
    cXmlNode* m_lastChild = nullptr;
    cXmlNode* m_lastAttrib = nullptr;
    bool m_isAttrib = false;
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
    void read_text(std::string& out);
    void read_attribute_value(std::string& out);

    cMemoryStream* m_stream;
    std::string m_token;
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
