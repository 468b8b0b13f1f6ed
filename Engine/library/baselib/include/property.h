#pragma once
// Named properties: value holders that read and write one value as text (and
// in its native in-memory form), and PropertyCollection, a table from word
// id (cWordDictionary) to holder.
//
// A holder is one of
//   - PropertyValueStore: owns a text (a name nobody bound);
//   - PropertyValueModifier<T>: bound to a variable of type T kept elsewhere;
//   - PropertyFunctions<C, V>: calls a getter and a setter of an object.
//
// Text forms (the same for a variable and for accessor functions):
//   bool          read: true only for exactly "1" or "true"; written "true"/"false"
//   int           read: strtol with automatic base (decimal, "0x" hexadecimal,
//                 leading "0" octal), clamped to 32 bits; written "%i"
//   unsigned int  read: unsigned conversion with automatic base ("-1" is
//                 0xFFFFFFFF); written "%i" (values of 2^31 and above come
//                 out negative and read back to the same value)
//   float         read: atof; written "%f"
//   std::string   the text itself
//   std::wstring  the text as UTF-8
//   cVector3d     "%f %f %f"
//   cMatrix4x4    twelve numbers: the first three elements of each of the four
//                 rows; the fourth column is always 0, 0, 0, 1 after a read
//   sColor        read: a text without a blank is one hexadecimal number
//                 AARRGGBB ("%x"; FFFFFFFF when nothing can be read), each
//                 byte / 255; a text with a blank is "%f %f %f %f" in the order
//                 alpha, red, green, blue, a component that cannot be read
//                 being 1; written "%f %f %f %f" as alpha, red, green, blue
// Numbers that fail to parse read as 0.  Conversions always use the C
// locale's number format, whatever locale the process runs under.
//
//     PropertyCollection settings;
//     int width = 320;
//     settings.Set("video.width", "640");          // stored as text
//     settings.RegisterValue("video.width", width); // width is now 640
//     settings.Set("video.width", "0x400");        // width is now 1024
#include <map>
#include <memory>
#include <string>

#include "math_lib.h"

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------

namespace property_text {

// Text to value; the value is always fully assigned.
void FromText(const std::string& text, bool& value);
void FromText(const std::string& text, int& value);
void FromText(const std::string& text, unsigned int& value);
void FromText(const std::string& text, float& value);
void FromText(const std::string& text, std::string& value);
void FromText(const std::string& text, std::wstring& value);
void FromText(const std::string& text, cVector3d& value);
void FromText(const std::string& text, cMatrix4x4& value);
void FromText(const std::string& text, sColor& value);

// Value to text; the text is replaced.
void ToText(bool value, std::string& text);
void ToText(int value, std::string& text);
void ToText(unsigned int value, std::string& text);
void ToText(float value, std::string& text);
void ToText(const std::string& value, std::string& text);
void ToText(const std::wstring& value, std::string& text);
void ToText(const cVector3d& value, std::string& text);
void ToText(const cMatrix4x4& value, std::string& text);
void ToText(const sColor& value, std::string& text);

// The native form: a copy of the value's bytes.  `size` is the size of the
// memory at `data`; when data is null or size is smaller than the value,
// nothing is copied, an error is logged and the answer is false.  Strings
// have no native form: nothing is copied and the answer is false (no log).
bool FromBytes(const void* data, unsigned long size, bool& value);
bool FromBytes(const void* data, unsigned long size, int& value);
bool FromBytes(const void* data, unsigned long size, unsigned int& value);
bool FromBytes(const void* data, unsigned long size, float& value);
bool FromBytes(const void* data, unsigned long size, std::string& value);
bool FromBytes(const void* data, unsigned long size, std::wstring& value);
bool FromBytes(const void* data, unsigned long size, cVector3d& value);
bool FromBytes(const void* data, unsigned long size, cMatrix4x4& value);
bool FromBytes(const void* data, unsigned long size, sColor& value);

bool ToBytes(bool value, void* data, unsigned long size);
bool ToBytes(int value, void* data, unsigned long size);
bool ToBytes(unsigned int value, void* data, unsigned long size);
bool ToBytes(float value, void* data, unsigned long size);
bool ToBytes(const std::string& value, void* data, unsigned long size);
bool ToBytes(const std::wstring& value, void* data, unsigned long size);
bool ToBytes(const cVector3d& value, void* data, unsigned long size);
bool ToBytes(const cMatrix4x4& value, void* data, unsigned long size);
bool ToBytes(const sColor& value, void* data, unsigned long size);

}  // namespace property_text

// ---------------------------------------------------------------------------
// Value holders
// ---------------------------------------------------------------------------

// The value of one property.
class PropertyValue {
public:
    PropertyValue() = default;
    virtual ~PropertyValue();
    PropertyValue(const PropertyValue&) = delete;
    PropertyValue& operator=(const PropertyValue&) = delete;

    // Takes a new value from its text form.
    virtual void Set(const std::string& text) = 0;
    // Writes the value's text form into `text` (a holder that cannot be read
    // leaves it as it is).
    virtual void Get(std::string& text) const = 0;
    // Native form: copies the value from / to `size` bytes at `data`
    // (property_text::FromBytes / ToBytes).
    virtual void Set(const void* data, unsigned long size) = 0;
    virtual void Get(void* data, unsigned long size) const = 0;
};

// Bound to a variable of type T that its owner keeps (and that must outlive
// the holder); reads and writes go straight to the variable.
template <class T>
class PropertyValueModifier : public PropertyValue {
public:
    explicit PropertyValueModifier(T* variable) : m_value(variable) { }

    void Set(const std::string& text) override
    {
        if (m_value != nullptr)
            property_text::FromText(text, *m_value);
    }
    void Get(std::string& text) const override
    {
        if (m_value != nullptr)
            property_text::ToText(*m_value, text);
    }
    void Set(const void* data, unsigned long size) override
    {
        if (m_value != nullptr)
            property_text::FromBytes(data, size, *m_value);
    }
    void Get(void* data, unsigned long size) const override
    {
        if (m_value != nullptr)
            property_text::ToBytes(*m_value, data, size);
    }

    T* GetVariable() const { return m_value; }

protected:
    T* m_value;
};

// Owns a text: the value of a name that nothing bound.  Its native forms do
// nothing.
class PropertyValueStore : public PropertyValueModifier<std::string> {
public:
    PropertyValueStore() : PropertyValueModifier<std::string>(&m_text) { }
    explicit PropertyValueStore(const std::string& text)
        : PropertyValueModifier<std::string>(&m_text), m_text(text)
    {
    }

    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};

// Calls an object's getter (fills a V) and setter (takes a const V); either
// may be null: without a getter a read leaves the caller's text (or memory)
// as it is, without a setter every write is ignored.  The object must
// outlive the holder.
template <class C, class V>
class PropertyFunctions : public PropertyValue {
public:
    typedef void (C::*Getter)(V&);
    typedef void (C::*Setter)(const V&);

    PropertyFunctions(C* object, Getter getter, Setter setter)
        : m_object(object), m_getter(getter), m_setter(setter)
    {
    }

    void Set(const std::string& text) override
    {
        if (m_object == nullptr || m_setter == nullptr)
            return;
        V value = V();
        property_text::FromText(text, value);
        (m_object->*m_setter)(value);
    }
    void Get(std::string& text) const override
    {
        if (m_object == nullptr || m_getter == nullptr)
            return;
        V value = V();
        (m_object->*m_getter)(value);
        property_text::ToText(value, text);
    }
    void Set(const void* data, unsigned long size) override
    {
        if (m_object == nullptr || m_setter == nullptr)
            return;
        V value = V();
        if (property_text::FromBytes(data, size, value))
            (m_object->*m_setter)(value);
    }
    void Get(void* data, unsigned long size) const override
    {
        if (m_object == nullptr || m_getter == nullptr)
            return;
        V value = V();
        (m_object->*m_getter)(value);
        property_text::ToBytes(value, data, size);
    }

    C* GetObject() const { return m_object; }

private:
    C* m_object;
    Getter m_getter;
    Setter m_setter;
};

// ---------------------------------------------------------------------------
// The collection
// ---------------------------------------------------------------------------

namespace property_detail {
// Keeps a parameter out of template argument deduction.
template <class T>
struct NoDeduce {
    typedef T type;
};
}  // namespace property_detail

// A table from word id to a property holder.  An entry may exist without a
// holder.  No lock: one thread uses a collection at a time (the word lookups
// themselves are thread-safe).
class PropertyCollection {
public:
    typedef std::shared_ptr<PropertyValue> ValuePtr;
    typedef std::map<int, ValuePtr> ValueMap;

    PropertyCollection();
    virtual ~PropertyCollection();
    PropertyCollection(const PropertyCollection&) = delete;
    PropertyCollection& operator=(const PropertyCollection&) = delete;

    // The word id of a name (cWordDictionary; a new name is entered).
    static int getNameId(const std::string& name);

    // Finds the name's entry (made when missing), gives an entry without a
    // holder a new PropertyValueStore, then hands the text to the holder's
    // Set: a plain name stores the text, a bound one converts it.
    void Set(const std::string& name, const std::string& text);
    void Set(int id, const std::string& text);

    // Writes the holder's text into `text` and answers true; answers false
    // and leaves `text` as it is when the name has no entry or no holder.
    bool Get(const std::string& name, std::string& text) const;
    bool Get(int id, std::string& text) const;

    // Binds the name to `variable` (which must outlive the binding or a
    // later one of the same name).  When the name already had a holder, its
    // text is first converted into the variable; the new binding then
    // replaces the old holder.
    template <class T>
    void RegisterValue(const std::string& name, T& variable)
    {
        Register(getNameId(name), std::make_shared<PropertyValueModifier<T>>(&variable));
    }

    // Binds the name to the object's getter and setter (either may be null;
    // with a null one give the template arguments: RegisterFunctions<C, V>).
    // An existing holder's text is first handed to the setter.
    template <class C, class V>
    void RegisterFunctions(const std::string& name, typename property_detail::NoDeduce<C>::type* object,
                           void (C::*getter)(V&), void (C::*setter)(const V&))
    {
        Register(getNameId(name), std::make_shared<PropertyFunctions<C, V>>(object, getter, setter));
    }

    // Puts `holder` into the id's entry (made when missing).  When the entry
    // held a holder and the new one is not null, the old holder's text is
    // first handed to the new holder's Set, so the new one takes over the
    // earlier value.
    void Register(int id, const ValuePtr& holder);

    // True when the id has an entry (with or without a holder).
    bool HasEntry(int id) const;
    // The id's holder; null when there is no entry or no holder.
    PropertyValue* GetValue(int id) const;
    // The id's entry, made empty when missing; the reference stays valid
    // until the entry is removed.
    ValuePtr& Entry(int id);
    // Removes the id's entry; false when there was none.
    bool Remove(int id);
    void Clear();

    const ValueMap& GetValues() const { return m_values; }

private:
    ValueMap m_values;
};
