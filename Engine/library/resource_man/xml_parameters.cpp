/*
 * Reads parameters out of an XML tree into a map keyed by slash-separated paths, with its own
 * text-to-number conversion. The container's Load walks the tree, turning plain attributes into
 * float or int values and elements of a known type into parameters made by the factory. The
 * getters look up a path and ask the parameter for the wanted form, giving 0 or an empty string
 * when the key is missing. The container owns its parameters and deletes them on destruction.
 */
#include "xml_parameters.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "math_lib.h"
#include "resource_manager.h"
#include "utils.h"
#include "xml.h"
#include "xml_resource.h"

// ---------------------------------------------------------------------------
// Text to numbers

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Position after leading blanks.
size_t SkipBlanks(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return i;
}

bool HasHexPrefix(const std::string& text, size_t at)
{
    return at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X');
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // 99 is above both the octal, decimal and hexadecimal bases, so a character that is no digit
    // ends the loop in ToInt.
    return 99;
}

const char* AttributeValue(cXmlNode* node, const char* name)
{
    const cXmlNode* attrib = node ? node->find_attrib(name) : nullptr;
    return attrib ? attrib->value.c_str() : nullptr;
}

}  // namespace

namespace XmlParameterText {

// Stops at the first character that is not a digit of the base, so "12px" gives 12 and text
// without digits gives 0. A leading 0 selects octal: "010" is 8, and "09" is 0 because 9 ends the
// number. "-0x1F" gives -31.
int ToInt(const std::string& text)
{
    size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    // The prefix counts only when a hexadecimal digit follows. "0x" or "0xg" drops to the octal
    // branch instead, which reads the 0 and stops at the x.
    if (HasHexPrefix(text, i) && i + 2 < text.size() && DigitValue(text[i + 2]) < 16) {
        base = 16;
        i += 2;
    } else if (i < text.size() && text[i] == '0') {
        base = 8;
    }
    // Unsigned arithmetic makes overflow wrap instead of being undefined: "4294967295" comes out
    // as -1.
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        if (digit >= static_cast<int>(base))
            break;
        value = value * base + static_cast<uint32_t>(digit);
    }
    if (negative)
        value = 0u - value;
    return static_cast<int>(static_cast<int32_t>(value));
}

float ToFloat(const std::string& text)
{
    // Read in the C locale's form whatever locale the process runs in.
    const double wide = utils::StrToDoubleC(text.c_str(), nullptr);
    if (std::isnan(wide))
        return static_cast<float>(wide);
    // The range is checked while the value is still a double, because converting an out-of-range
    // double to float is undefined. "1e39" gives infinity.
    if (wide > FLT_MAX)
        return HUGE_VALF;
    if (wide < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(wide);
}

bool IsFloat(const std::string& text)
{
    size_t i = SkipBlanks(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // "0xff" holds an 'f' but is a hexadecimal integer.
    if (HasHexPrefix(text, i))
        return false;
    // Looks for characters and does not validate the text: "1.0" and "1e5" count as floats and
    // "15" does not, but a word such as "red" does too.
    return text.find_first_of(".,ef") != std::string::npos;
}

void Read(cXmlNode* node, const char* attribute, int& out)
{
    const char* text = AttributeValue(node, attribute);
    out = text ? ToInt(text) : 0;
}

void Read(cXmlNode* node, const char* attribute, float& out)
{
    const char* text = AttributeValue(node, attribute);
    out = text ? ToFloat(text) : 0.0f;
}

void Read(cXmlNode* node, const char* attribute, std::string& out)
{
    const char* text = AttributeValue(node, attribute);
    out = text ? std::string(text) : std::string();
}

int RandomInt(int min, int max)
{
    // The bounds compare as signed numbers; the span of any signed range
    // fits in 32 unsigned bits.
    if (max <= min)
        return min;
    // The maximum is excluded: for 3 and 7 the span is 4, the draw 0 to 3 and the result 3 to 6.
    // The early return above also keeps the span from being 0, which would make the remainder a
    // division by zero.
    const uint32_t span = static_cast<uint32_t>(max) - static_cast<uint32_t>(min);
    const uint32_t draw = static_cast<uint32_t>(math_lib::rand()) % span;
    return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(min) + draw));
}

float RandomFloat(float min, float max)
{
    // Written as a negation so that a NaN bound also returns min.
    if (!(max > min))
        return min;
    const float value = min + math_lib::frand() * (max - min);
    // Rounding may land on max itself; the range excludes it.
    return value < max ? value : std::nextafter(max, min);
}

}  // namespace XmlParameterText

// ---------------------------------------------------------------------------
// Kinds

const XmlParameterType& XmlParameterBase::TypeObject()
{
    static const XmlParameterType type("");
    return type;
}

const XmlParameterType& XmlParameterBase::GetTypeObject() { return TypeObject(); }

const std::string& XmlParameterBase::EmptyString()
{
    // Never deleted, so references handed out by GetString stay valid while other static objects
    // are destroyed at exit.
    static const std::string* const empty = new std::string();
    return *empty;
}

// ---------------------------------------------------------------------------
// Container

XmlParameterContainer::XmlParameterContainer()
{
    m_factory.RegisterClass<XmlValueParameter<float>>();
    m_factory.RegisterClass<XmlValueParameter<int>>();
    m_factory.RegisterClass<XmlValueParameter<std::string>>();
    m_factory.RegisterClass<XmlRandomParameter<float>>();
    m_factory.RegisterClass<XmlRandomParameter<int>>();
}

XmlParameterContainer::~XmlParameterContainer()
{
    for (auto& entry : m_params)
        delete entry.second;
    m_params.clear();
}

// Takes ownership either way: a losing duplicate is deleted here, so the caller must not use the
// pointer afterwards.
void XmlParameterContainer::Insert(const std::string& key, XmlParameterBase* parameter)
{
    if (!parameter)
        return;
    // The first definition of a key wins.
    if (!m_params.emplace(key, parameter).second)
        delete parameter;
}

void XmlParameterContainer::Load(const std::string& resourceName, const std::string& prefix)
{
    res_ptr<cXmlResource> resource(resourceName);
    if (!resource)
        return;
    Load(resource->root(), prefix);
}

void XmlParameterContainer::Load(cXmlNode* node, const std::string& prefix)
{
    if (!node)
        return;
    // Keys are built in one path buffer: each open level only remembers
    // where its key ends (a copy of the key per level would make memory
    // grow with the square of the nesting depth).
    std::string path = prefix;
    // Cutting the path back to the base first removes whatever a deeper level or an earlier
    // sibling left behind. An empty base gets no slash, so the key is "b" rather than "/b".
    auto appendName = [&path](size_t baseLength, const std::string& name) {
        path.resize(baseLength);
        if (baseLength != 0)
            path += '/';
        path += name;
    };
    auto plainAttributes = [&](cXmlNode* element, size_t baseLength) {
        for (cXmlNode* a = element->first_attrib(); a; a = a->next()) {
            XmlParameterBase* parameter;
            if (XmlParameterText::IsFloat(a->value))
                parameter = new XmlValueParameter<float>(XmlParameterText::ToFloat(a->value));
            else
                parameter = new XmlValueParameter<int>(XmlParameterText::ToInt(a->value));
            appendName(baseLength, a->name);
            Insert(path, parameter);
        }
        path.resize(baseLength);
    };

    // Depth first in document order, without recursion (documents may nest
    // deeper than the stack allows).
    struct Frame {
        cXmlNode* next;
        size_t keyLength;
    };
    std::vector<Frame> stack;
    // The starting node's own name is not part of any key. With prefix "a", its attribute x is
    // stored as "a/x", and attribute c of its child b as "a/b/c".
    plainAttributes(node, prefix.size());
    stack.push_back(Frame{node->first_child(), prefix.size()});
    while (!stack.empty()) {
        cXmlNode* child = stack.back().next;
        if (!child) {
            stack.pop_back();
            continue;
        }
        // The cursor moves on before the push below, so this level resumes at the next sibling. No
        // reference to the frame is kept, since push_back may move the frames.
        stack.back().next = child->next();
        appendName(stack.back().keyLength, child->name);
        const size_t keyLength = path.size();

        const cXmlNode* typeAttrib = child->find_attrib("type");
        std::string type = typeAttrib ? typeAttrib->value : std::string();
        if (!type.empty()) {
            // A short type name is completed from the attributes present: "int" becomes
            // "XmlValueParameter_int" with a value, or "XmlRandomParameter_int" with both min and
            // max. The value wins if all are there. When the factory makes nothing, only the
            // element's attributes are stored.
            if (!m_factory.IsRegistered(type)) {
                if (child->find_attrib("value"))
                    type = "XmlValueParameter_" + type;
                else if (child->find_attrib("min") && child->find_attrib("max"))
                    type = "XmlRandomParameter_" + type;
            }
            if (XmlParameterBase* parameter = m_factory.Create(type)) {
                parameter->Load(child);
                Insert(path, parameter);
            }
        }
        // This includes the attributes that described the parameter, so an element keyed "a/b"
        // also yields "a/b/type" and "a/b/value".
        plainAttributes(child, keyLength);
        stack.push_back(Frame{child->first_child(), keyLength});
    }
}

XmlParameterBase* XmlParameterContainer::Find(const std::string& key) const
{
    auto it = m_params.find(key);
    return it == m_params.end() ? nullptr : it->second;
}

int XmlParameterContainer::GetInt(const std::string& key) const
{
    XmlParameterBase* parameter = Find(key);
    return parameter ? parameter->GetInt() : 0;
}

float XmlParameterContainer::GetFloat(const std::string& key) const
{
    XmlParameterBase* parameter = Find(key);
    return parameter ? parameter->GetFloat() : 0.0f;
}

const std::string& XmlParameterContainer::GetString(const std::string& key) const
{
    XmlParameterBase* parameter = Find(key);
    return parameter ? parameter->GetString() : XmlParameterBase::EmptyString();
}
