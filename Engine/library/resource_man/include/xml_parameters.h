#pragma once
// Typed parameter sets read from XML documents.
//
// A container is a flat table from a key to a typed parameter.  The key is
// the path of names from the document's top element (never part of the key)
// to the value, joined by "/":
//
//     <params>
//       <match3>
//         <score forMatch3="30"/>                       match3/score/forMatch3 -> int 30
//         <speed type="float" value="1.5"/>            match3/speed -> float 1.5
//         <delay type="int" min="2" max="5"/>          match3/delay -> random in [2, 5)
//       </match3>
//     </params>
//
// Plain attribute values become numbers: a float when the text holds '.',
// ',', 'e' or 'f' (a "0x" prefix always means a hexadecimal integer), else an
// integer (leading "0x" hexadecimal, leading "0" octal).  Children with a
// "type" attribute become typed parameters; their own attributes are plain
// keys below their key as well.  The first definition of a key wins.
//
// A kind never converts: asking an integer parameter for a float gives 0.0.
#include <map>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "singleton.h"

class cXmlNode;

// The name of a parameter kind.
struct XmlParameterType {
    explicit XmlParameterType(const char* typeName) : name(typeName) {}
    const char* name;
};

class XmlParameterBase {
public:
    virtual ~XmlParameterBase() {}
    virtual int GetInt() { return 0; }
    virtual float GetFloat() { return 0.0f; }
    virtual const std::string& GetString() { return EmptyString(); }
    // Reads the kind's attributes of the node; nothing happens for null.
    virtual void Load(cXmlNode*) {}
    virtual const XmlParameterType& GetTypeObject();

    static const XmlParameterType& TypeObject();
    static const std::string& EmptyString();
};

// Text to numbers, as parameter sets read them: the leading numeric part, 0
// when there is none.  Integers take their base from the text ("0x"
// hexadecimal, "0" octal, else decimal) and wrap to 32 bits.
namespace XmlParameterText {
int ToInt(const std::string& text);
float ToFloat(const std::string& text);
// Whether a plain attribute value is read as a float.
bool IsFloat(const std::string& text);

// The attribute of the node read as a T (0, 0.0 or "" when it is missing).
void Read(cXmlNode* node, const char* attribute, int& out);
void Read(cXmlNode* node, const char* attribute, float& out);
void Read(cXmlNode* node, const char* attribute, std::string& out);

// A draw from [min, max), or min when max is not greater than min.
int RandomInt(int min, int max);
float RandomFloat(float min, float max);
}  // namespace XmlParameterText

// The value types the kinds exist for, with the suffix of their type names.
template <class T>
struct XmlParameterValueName;
template <>
struct XmlParameterValueName<int> {
    static const char* Get() { return "int"; }
};
template <>
struct XmlParameterValueName<float> {
    static const char* Get() { return "float"; }
};
template <>
struct XmlParameterValueName<std::string> {
    static const char* Get() { return "string"; }
};

// A fixed value read from the attribute "value".
template <class T>
class XmlValueParameter : public XmlParameterBase {
public:
    XmlValueParameter() : m_value() {}
    explicit XmlValueParameter(const T& value) : m_value(value) {}

    void Load(cXmlNode* node) override
    {
        if (node)
            XmlParameterText::Read(node, "value", m_value);
    }
    const XmlParameterType& GetTypeObject() override { return TypeObject(); }
    static const XmlParameterType& TypeObject()
    {
        // The name is never destroyed: parameter sets may outlive the
        // function-local statics (singletons torn down at exit).
        static const cProcessLifetime<std::string> name(std::string("XmlValueParameter_") + XmlParameterValueName<T>::Get());
        static const XmlParameterType type(name->c_str());
        return type;
    }

    const T& value() const { return m_value; }

    int GetInt() override
    {
        if constexpr (std::is_same<T, int>::value)
            return m_value;
        else
            return 0;
    }
    float GetFloat() override
    {
        if constexpr (std::is_same<T, float>::value)
            return m_value;
        else
            return 0.0f;
    }
    const std::string& GetString() override
    {
        if constexpr (std::is_same<T, std::string>::value)
            return m_value;
        else
            return EmptyString();
    }

private:
    T m_value;
};

// A value drawn anew at every read from [min, max) (min itself when max is
// not greater than min), read from the attributes "min" and "max".  Exists
// for int and float.
template <class T>
class XmlRandomParameter : public XmlParameterBase {
    static_assert(std::is_same<T, int>::value || std::is_same<T, float>::value, "random ranges are int or float");

public:
    XmlRandomParameter() : m_min(), m_max() {}
    XmlRandomParameter(T min, T max) : m_min(min), m_max(max) {}

    void Load(cXmlNode* node) override
    {
        if (!node)
            return;
        XmlParameterText::Read(node, "min", m_min);
        XmlParameterText::Read(node, "max", m_max);
    }
    const XmlParameterType& GetTypeObject() override { return TypeObject(); }
    static const XmlParameterType& TypeObject()
    {
        // The name is never destroyed: parameter sets may outlive the
        // function-local statics (singletons torn down at exit).
        static const cProcessLifetime<std::string> name(std::string("XmlRandomParameter_") + XmlParameterValueName<T>::Get());
        static const XmlParameterType type(name->c_str());
        return type;
    }

    T min() const { return m_min; }
    T max() const { return m_max; }

    int GetInt() override
    {
        if constexpr (std::is_same<T, int>::value)
            return XmlParameterText::RandomInt(m_min, m_max);
        else
            return 0;
    }
    float GetFloat() override
    {
        if constexpr (std::is_same<T, float>::value)
            return XmlParameterText::RandomFloat(m_min, m_max);
        else
            return 0.0f;
    }

private:
    T m_min;
    T m_max;
};

// Makes objects of registered classes by their type name.
template <class Base>
class cObjectCreator0 {
public:
    typedef Base* (*tCreator)();

    // Appends the creator of T and files it under T's type name (a name
    // registered again maps to the later creator).
    template <class T>
    void RegisterClass()
    {
        m_creators.push_back(&Make<T>);
        m_index[T::TypeObject().name] = m_creators.size() - 1;
    }
    bool IsRegistered(const std::string& typeName) const { return m_index.count(typeName) != 0; }
    // A new object of the named class, or null when the name is unknown.
    Base* Create(const std::string& typeName) const
    {
        auto it = m_index.find(typeName);
        return it == m_index.end() ? nullptr : m_creators[it->second]();
    }

private:
    template <class T>
    static Base* Make()
    {
        return new T();
    }
    std::vector<tCreator> m_creators;
    std::unordered_map<std::string, size_t> m_index;
};

class XmlParameterContainer {
public:
    // Registers the five kinds: value float, int, string; random float, int.
    XmlParameterContainer();
    ~XmlParameterContainer();

    XmlParameterContainer(const XmlParameterContainer&) = delete;
    XmlParameterContainer& operator=(const XmlParameterContainer&) = delete;

    // Reads the XML resource of that name (nothing when there is none).
    void Load(const std::string& resourceName, const std::string& prefix);
    // Adds the parameters of the node's attributes and children, keyed below
    // prefix ("" for none).  Loads add up; a key already present is kept.
    void Load(cXmlNode* node, const std::string& prefix);

    // The parameter's own answer; 0, 0.0 or "" for a missing key.
    int GetInt(const std::string& key) const;
    float GetFloat(const std::string& key) const;
    const std::string& GetString(const std::string& key) const;

    // The parameter under the key, or null.
    XmlParameterBase* Find(const std::string& key) const;
    size_t size() const { return m_params.size(); }

private:
    // Takes ownership; deleted at once when the key is already present.
    void Insert(const std::string& key, XmlParameterBase* parameter);

    std::map<std::string, XmlParameterBase*> m_params;  // owned
    cObjectCreator0<XmlParameterBase> m_factory;
};

// The game's tuning parameters.
class XmlParameters : public XmlParameterContainer, public Singletone<XmlParameters> {
public:
    XmlParameters() {}
};
