#include "xml.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "converter.h"
#include "file.h"
#include "log.h"
#include "stream.h"
#include "utils.h"

// ---------------------------------------------------------------------------
// cXmlNode

cXmlNode::cXmlNode(const std::string& nodeName) : name(nodeName) {}

cXmlNode::~cXmlNode()
{
    clear();
    if (m_parent)
        unlink();
}

void cXmlNode::delete_list(cXmlNode* first)
{
    // Iterative, so that a very deep tree (damaged or hostile input) cannot
    // exhaust the stack while it is deleted.
    std::vector<cXmlNode*> pending;
    for (cXmlNode* n = first; n; n = n->m_next)
        pending.push_back(n);
    while (!pending.empty()) {
        cXmlNode* n = pending.back();
        pending.pop_back();
        for (cXmlNode* c = n->m_firstChild; c; c = c->m_next)
            pending.push_back(c);
        for (cXmlNode* a = n->m_firstAttrib; a; a = a->m_next)
            pending.push_back(a);
        n->m_firstChild = n->m_lastChild = nullptr;
        n->m_firstAttrib = n->m_lastAttrib = nullptr;
        n->m_parent = n->m_next = n->m_prev = nullptr;
        delete n;
    }
}

void cXmlNode::clear()
{
    cXmlNode* children = m_firstChild;
    cXmlNode* attribs = m_firstAttrib;
    m_firstChild = m_lastChild = nullptr;
    m_firstAttrib = m_lastAttrib = nullptr;
    delete_list(children);
    delete_list(attribs);
}

void cXmlNode::append(cXmlNode* node, bool attrib)
{
    cXmlNode*& first = attrib ? m_firstAttrib : m_firstChild;
    cXmlNode*& last = attrib ? m_lastAttrib : m_lastChild;
    node->m_parent = this;
    node->m_isAttrib = attrib;
    node->m_next = nullptr;
    node->m_prev = last;
    if (last)
        last->m_next = node;
    else
        first = node;
    last = node;
}

void cXmlNode::unlink()
{
    cXmlNode* p = m_parent;
    if (!p)
        return;
    cXmlNode*& first = m_isAttrib ? p->m_firstAttrib : p->m_firstChild;
    cXmlNode*& last = m_isAttrib ? p->m_lastAttrib : p->m_lastChild;
    if (m_prev)
        m_prev->m_next = m_next;
    else
        first = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
    else
        last = m_prev;
    m_parent = m_next = m_prev = nullptr;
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
                if (c->name.size() == len && path.compare(start, len, c->name) == 0) {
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
            node->append(found, false);
        }
        node = found;
        start = sep + 1;
    }
    cXmlNode* child = new cXmlNode(path.substr(start));
    node->append(child, false);
    return child;
}

cXmlNode* cXmlNode::create_attrib(const std::string& attribName)
{
    cXmlNode* a = new cXmlNode(attribName);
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
    name.swap(other.name);
    value.swap(other.value);
    std::swap(m_firstChild, other.m_firstChild);
    std::swap(m_lastChild, other.m_lastChild);
    std::swap(m_firstAttrib, other.m_firstAttrib);
    std::swap(m_lastAttrib, other.m_lastAttrib);
    for (cXmlNode* c = m_firstChild; c; c = c->m_next)
        c->m_parent = this;
    for (cXmlNode* a = m_firstAttrib; a; a = a->m_next)
        a->m_parent = this;
    for (cXmlNode* c = other.m_firstChild; c; c = c->m_next)
        c->m_parent = &other;
    for (cXmlNode* a = other.m_firstAttrib; a; a = a->m_next)
        a->m_parent = &other;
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

bool is_blank(unsigned char c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool is_delimiter(unsigned char c)
{
    switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '"':
    case '/':
    case '<':
    case '=':
    case '>':
        return true;
    default:
        return false;
    }
}

bool starts_with(const std::string& s, const char* prefix)
{
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The writer's form of a line feed (a carriage return and a line feed).
const char kLineFeedRef[] = "&#xD;&#xA;";
constexpr size_t kLineFeedRefLength = sizeof(kLineFeedRef) - 1;
// Longest entity looked for after a '&' ("&#x10FFFF;" and "&#1114111;").
constexpr size_t kLongestEntity = 10;

// The character a numeric reference ("#65", "#x41") names, or -1.
int32_t numeric_reference(const std::string& text, size_t from, size_t to)
{
    const bool hex = from < to && (text[from] == 'x' || text[from] == 'X');
    if (hex)
        ++from;
    if (from == to)
        return -1;
    int32_t code = 0;
    for (size_t i = from; i < to; ++i) {
        const char c = text[i];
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

void append_reference(std::string& out, unsigned char c)
{
    static const char digits[] = "0123456789ABCDEF";
    out += "&#x";
    if (c >= 16)
        out += digits[c >> 4];
    out += digits[c & 15];
    out += ';';
}

}  // namespace

std::string decode_text(const std::string& text)
{
    size_t amp = text.find('&');
    if (amp == std::string::npos)
        return text;
    std::string out(text, 0, amp);
    out.reserve(text.size());
    for (size_t i = amp; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        if (text.compare(i, kLineFeedRefLength, kLineFeedRef) == 0) {
            out += '\n';
            i += kLineFeedRefLength;
            continue;
        }
        size_t semi = i + 1;
        const size_t limit = std::min(text.size(), i + 1 + kLongestEntity);
        while (semi < limit && text[semi] != ';')
            ++semi;
        char named = 0;
        int32_t code = -1;
        if (semi < limit) {
            const size_t from = i + 1, length = semi - from;
            if (text.compare(from, length, "quot") == 0)
                named = '"';
            else if (text.compare(from, length, "lt") == 0)
                named = '<';
            else if (text.compare(from, length, "gt") == 0 || text.compare(from, length, "rt") == 0)
                named = '>';  // "&rt;" is an old spelling of "&gt;"
            else if (text.compare(from, length, "amp") == 0)
                named = '&';
            else if (length > 1 && text[from] == '#')
                code = numeric_reference(text, from + 1, semi);
        }
        if (named != 0) {
            out += named;
        } else if (code >= 0) {
            converter::append_utf8(out, code);
        } else {
            out += '&';  // not an entity: the text as it stands
            ++i;
            continue;
        }
        i = semi + 1;
    }
    return out;
}

std::string validate_text(const std::string& text, bool elementText)
{
    // The reader trims the blanks (bytes up to 0x20) at both ends of element
    // text before decoding it, so there they are written as references.
    size_t first = 0, last = text.size();
    if (elementText) {
        while (first < last && static_cast<unsigned char>(text[first]) <= 0x20)
            ++first;
        while (last > first && static_cast<unsigned char>(text[last - 1]) <= 0x20)
            --last;
    }
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '\n': out += kLineFeedRef; break;
        case '\r': out += "&#xD;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default:
            if (c <= 0x20 && (i < first || i >= last))
                append_reference(out, c);
            else
                out += static_cast<char>(c);
            break;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// XmlLoader

XmlLoader::XmlLoader(cMemoryStream* stream) : m_stream(stream)
{
    m_token.reserve(1000);
}

bool XmlLoader::at_end() const
{
    return !m_stream || m_stream->is_eos();
}

void XmlLoader::next_byte()
{
    unsigned char b = 0;
    if (m_stream && m_stream->read(&b, 1) == 1)
        m_char = b;
    else
        m_char = 0;  // a read past the end gives 0
}

void XmlLoader::read_token()
{
    while (is_blank(m_char) && !at_end())
        next_byte();
    m_token.assign(1, static_cast<char>(m_char));
    if (is_delimiter(m_char)) {
        next_byte();
        return;
    }
    while (!at_end()) {
        next_byte();
        if (is_delimiter(m_char))
            break;
        m_token += static_cast<char>(m_char);
    }
}

void XmlLoader::find_open_tag()
{
    while (is_blank(m_char) && !at_end())
        next_byte();
    std::string text;
    while (m_char != '<') {
        text += static_cast<char>(m_char);
        if (at_end())
            break;
        next_byte();
    }
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20)
        --e;
    m_token = decode_text(text.substr(b, e - b));
}

cXmlNode* XmlLoader::LoadNode()
{
    cXmlNode* root = new cXmlNode("");
    cXmlNode* open = nullptr;
    int state = 0;

    // Every token is followed by a test for the end of the stream: at the end
    // the reader answers what it has read so far.
#define XML_NEXT_TOKEN()   \
    do {                   \
        read_token();      \
        if (at_end())      \
            return root;   \
    } while (0)
#define XML_SYNTAX_ERROR() \
    do {                   \
        delete root;       \
        return nullptr;    \
    } while (0)

    for (;;) {
        XML_NEXT_TOKEN();
        switch (state) {
        case 0:
            if (m_token == "<")
                state = 1;
            else if (!starts_with(m_token, "\xEF\xBB\xBF"))
                XML_SYNTAX_ERROR();
            break;

        case 1:
            if (starts_with(m_token, "!--")) {
                // Keep only the last three bytes: the comment itself is dropped.
                std::string tail = m_token.substr(m_token.size() - 3);
                for (;;) {
                    tail += static_cast<char>(m_char);
                    if (tail.size() > 3)
                        tail.erase(0, tail.size() - 3);
                    if (tail == "-->" || at_end())
                        break;
                    next_byte();
                }
                next_byte();
                state = 0;
            } else if (m_token == "/") {
                state = 2;
            } else if (m_token == "?xml") {
                do {
                    XML_NEXT_TOKEN();
                } while (m_token != ">");
                state = 0;
            } else {
                if (!open) {
                    root->name = m_token;
                    open = root;
                } else {
                    // Appended directly: a name may hold '\\', which
                    // create_child would take as a path.
                    cXmlNode* child = new cXmlNode(m_token);
                    open->append(child, false);
                    open = child;
                }
                state = 3;
            }
            break;

        case 2:
            if (!open || m_token != open->name)
                XML_SYNTAX_ERROR();
            open = open->parent();
            do {
                XML_NEXT_TOKEN();
            } while (m_token != ">");
            state = 0;
            break;

        case 3:
            if (m_token == "/") {
                XML_NEXT_TOKEN();
                if (m_token != ">")
                    XML_SYNTAX_ERROR();
                open = open->parent();
                state = 0;
            } else if (m_token == ">") {
                find_open_tag();
                open->value = m_token;
                state = 0;
            } else {
                cXmlNode* attrib = open->create_attrib(m_token);
                XML_NEXT_TOKEN();
                if (m_token != "=")
                    XML_SYNTAX_ERROR();
                while (is_blank(m_char) && !at_end())
                    next_byte();
                while (m_char != '"' && !at_end())
                    next_byte();
                std::string text;
                if (m_char == '"') {
                    while (!at_end()) {
                        next_byte();
                        if (m_char == '"')
                            break;
                        text += static_cast<char>(m_char);
                    }
                }
                attrib->value = decode_text(text);
                m_char = 0;
            }
            break;
        }
    }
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
    if (!stream)
        return false;
    XmlLoader loader(stream);
    cXmlNode* doc = loader.LoadNode();
    if (!doc)
        return false;
    // The root takes the document's name, value, attributes and children.
    m_root.swap(*doc);
    delete doc;
    return true;
}

bool cXmlFile::LoadFromFile(const std::string& path)
{
    cFileStream file(path, FILE_OPEN_EXISTING_ONLY, FILE_ACCESS_READ);
    if (!file.is_valid()) {
        m_root.clear();
        return false;
    }
    return Load(&file);
}

namespace {

class TextWriter {
public:
    explicit TextWriter(cStream* stream) : m_stream(stream) {}
    void put(const std::string& s) { put(s.data(), s.size()); }
    void put(const char* s, size_t n)
    {
        if (n == 0 || !m_ok)
            return;
        if (m_stream->write(s, n) != n)
            m_ok = false;
    }
    bool ok() const { return m_ok; }

private:
    cStream* m_stream;
    bool m_ok = true;
};

// Writes "<name attr=...", then "/>" for a childless element without text,
// else ">" and the text, and for a childless element its end tag too.
// Answers whether the element stays open for its children.
bool write_start(TextWriter& w, const cXmlNode* node)
{
    w.put("<");
    w.put(node->name);
    for (const cXmlNode* a = node->first_attrib(); a; a = a->next()) {
        w.put(" ");
        w.put(a->name);
        w.put("=\"");
        w.put(validate_text(a->value));
        w.put("\"");
    }
    if (!node->first_child() && node->value.empty()) {
        w.put("/>");
        return false;
    }
    w.put(">");
    w.put(validate_text(node->value, true));
    if (!node->first_child()) {
        w.put("</");
        w.put(node->name);
        w.put(">");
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
        return w.ok();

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
            w.put("\n");
            write_indent(w, indent, stack.size());
            if (write_start(w, child))
                stack.push_back(Frame{child, child->first_child()});
        } else {
            w.put("\n");
            write_indent(w, indent, stack.size() - 1);
            w.put("</");
            w.put(top.node->name);
            w.put(">");
            stack.pop_back();
        }
    }
    return w.ok();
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

class BinaryWriter {
public:
    explicit BinaryWriter(cStream* stream) : m_stream(stream) {}
    void put_u32(uint32_t v)
    {
        unsigned char b[4];
        utils::WriteLE32(b, v);
        put_raw(b, 4);
    }
    void put_string(const std::string& s)
    {
        put_u32(static_cast<uint32_t>(s.size()));
        put_raw(s.data(), s.size());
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
    bool ok() const { return m_ok; }

private:
    void put_raw(const void* data, size_t size)
    {
        if (size == 0 || !m_ok)
            return;
        if (m_stream->write(data, size) != size)
            m_ok = false;
    }
    cStream* m_stream;
    bool m_ok = true;
};

class BinaryReader {
public:
    explicit BinaryReader(cStream* stream) : m_stream(stream)
    {
        // Every attribute record takes at least 8 bytes and every node record
        // at least 16: a consistent stream can never hold more records than
        // this, so damaged counts cannot make the reader build more.
        m_budget = static_cast<uint64_t>(stream->remaining()) / 8 + 1;
    }

    uint32_t get_u32()
    {
        unsigned char b[4];
        if (m_stream->read(b, 4) != 4)
            return 0;
        return utils::ReadLE32(b);
    }

    void get_string(std::string& s)
    {
        uint32_t len = get_u32();
        unsigned long left = m_stream->remaining();
        if (len > left) {
            report("length");
            len = static_cast<uint32_t>(left);
        }
        s.assign(len, '\0');
        if (len)
            m_stream->read(&s[0], len);
    }

    // Reads name, value and attributes into node; answers the child count
    // (0 when it cannot be read).
    uint32_t get_header(cXmlNode* node)
    {
        get_string(node->name);
        get_string(node->value);
        int32_t attribs = static_cast<int32_t>(get_u32());
        for (int32_t i = 0; i < attribs; ++i) {
            if (!take()) break;
            cXmlNode* a = node->create_attrib(std::string());
            get_string(a->name);
            get_string(a->value);
        }
        int32_t children = static_cast<int32_t>(get_u32());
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

    cStream* m_stream;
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
    return w.ok();
}

void cXmlFile::LoadNodeBinary(cStream* stream, cXmlNode* node)
{
    if (!stream || !node)
        return;
    BinaryReader r(stream);
    struct Frame {
        cXmlNode* node;
        uint32_t children;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{node, r.get_header(node)});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.children == 0 || !r.take()) {
            stack.pop_back();
            continue;
        }
        --top.children;
        cXmlNode* child = top.node->create_child(std::string());
        uint32_t n = r.get_header(child);
        stack.push_back(Frame{child, n});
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
