#pragma once
// The per-object property table of scene objects.
//
// Every scene object (cGameObject) owns one cObjectProperty.  A class binds
// a member variable (RegisterValue) or a getter / setter pair
// (RegisterFunctions) to a word, and anyone can then read or write that
// property as text, by word id or by word (cWordDictionary).  Words that no
// class bound go first to the owner's two hooks (OnSetUnregisteredProperty,
// OnGetUnregisteredProperty: the object's own pinned words, then its render
// component) and are otherwise kept as plain text, which a later binding of
// the same word takes over.  Text forms are those of property.h.
//
// The table also carries the object's flags word and its visible and
// enabled flags with their effective values (the flag and all ancestors),
// which cGameObject::update_geometry recomputes.
//
//     m_properties.RegisterValue("speed", m_speed);          // float member
//     m_properties.RegisterFunctions<cMyText, std::wstring>("text", this, &cMyText::GetText,
//                                                           &cMyText::SetText);
//     obj->properties().SetVariable("speed", "2.5");
//
// No lock: a table is used by the thread that builds its object and, once
// the object is in the live tree, by the game thread.
#include <cstdint>
#include <memory>
#include <string>

#include "property.h"

class cGameObject;

// The two hooks through which a property table asks its owner about words
// that nothing bound.  Both answer non-zero when they handled the word; the
// base answers 0 (not handled).
class ObjectPropertyCustomHandler {
public:
    virtual int OnSetUnregisteredProperty(int id, const std::string& text);
    virtual int OnGetUnregisteredProperty(int id, std::string& text);
    virtual ~ObjectPropertyCustomHandler();
};

class cObjectProperty {
public:
    // Object flag bits the scene gives a meaning to.
    enum : uint32_t {
        FLAG_RENDER_SELF = 0x01,  // collected for drawing even without a render component
        FLAG_LIGHT_REC = 0x04,    // "light_rec": receives the scene's lights
        FLAG_DEFAULT = 0x08,      // set on every new object; no meaning for the scene
        FLAG_OPAQUE = 0x10,       // "opaque": drawn with the opaque entries, writes depth
    };

    explicit cObjectProperty(cGameObject* owner);
    ~cObjectProperty();
    cObjectProperty(const cObjectProperty&) = delete;
    cObjectProperty& operator=(const cObjectProperty&) = delete;

    cGameObject* GetOwner() const { return m_owner; }

    // Binds the word to a variable of the owner (which must outlive the
    // table).  Text stored for the word before, or the value of an earlier
    // binding, is handed over to the variable first; the later binding wins.
    template <class T>
    void RegisterValue(const std::string& word, T& variable)
    {
        m_values.Register(PropertyCollection::getNameId(word),
                          std::make_shared<PropertyValueModifier<T>>(&variable));
    }

    // Binds the word to accessor functions (either may be null: read-only or
    // write-only properties).  An earlier value is handed to the setter.
    template <class C, class V>
    void RegisterFunctions(const std::string& word, typename property_detail::NoDeduce<C>::type* object,
                           void (C::*getter)(V&), void (C::*setter)(const V&))
    {
        m_values.Register(PropertyCollection::getNameId(word),
                          std::make_shared<PropertyFunctions<C, V>>(object, getter, setter));
    }

    // Writes a property from text: a bound word converts the text; an
    // unbound one goes to the owner's hook, and when the hook does not take
    // it the text is stored and read back as it is.
    void SetVariable(int id, const std::string& text);
    void SetVariable(const std::string& word, const std::string& text);
    void SetVariable(const std::string& word, const char* text);  // null: the empty text
    void SetVariable(const std::string& word, const std::wstring& text);  // stored as UTF-8

    // Reads a property as text: a bound or stored word writes its text; an
    // unbound one asks the owner's hook; a word nothing knows leaves `text`
    // as it was.
    void GetVariable(int id, std::string& text) const;
    void GetVariable(const std::string& word, std::string& text) const;

    // True when the word is bound or holds stored text.
    bool HasVariable(int id) const { return m_values.GetValue(id) != nullptr; }

    // The enabled flag; setting it calls the owner's OnEnableUpdate().
    void SetEnable(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    bool IsEnabledEffective() const { return m_enabledEffective; }

    // The own visible flag (the effective one follows at the next geometry
    // pass of the owner's branch).
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }
    bool IsVisibleEffective() const { return m_visibleEffective; }

    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    bool HasFlag(uint32_t bits) const { return (m_flags & bits) == bits; }
    void SetFlag(uint32_t bits, bool on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }

    // The bound and stored values by word id.
    const PropertyCollection& GetValues() const { return m_values; }

private:
    friend class cGameObject;  // recomputes the effective flags
    void SetEffective(bool visible, bool enabled)
    {
        m_visibleEffective = visible;
        m_enabledEffective = enabled;
    }

    cGameObject* m_owner;
    PropertyCollection m_values;
    uint32_t m_flags = FLAG_DEFAULT;
    bool m_visible = true;
    bool m_visibleEffective = true;
    bool m_enabled = true;
    bool m_enabledEffective = true;
};

// Sets the word on the root and on every descendant (parent before
// children, children in list order).
void SetVariableRec(cGameObject* root, const std::string& word, const std::string& value);
void SetVariableRec(cGameObject* root, const std::string& word, const char* value);
void SetVariableRec(cGameObject* root, const std::string& word, const std::wstring& value);
// The same walk, setting the word only on the objects (the root included)
// named `objectName`; the walk goes on below every object.
void SetVariableRec(cGameObject* root, const std::string& objectName, const std::string& word,
                    const std::string& value);
void SetVariableRec(cGameObject* root, const std::string& objectName, const std::string& word,
                    const char* value);
void SetVariableRec(cGameObject* root, const std::string& objectName, const std::string& word,
                    const std::wstring& value);
