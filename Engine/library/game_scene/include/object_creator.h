#pragma once
// cObjectCreator: makes objects of registered classes by type key.
//
// B is the base class of the made objects, A the constructor argument passed
// on besides the name (for scene objects the parent), D the class made for
// an unknown key when "create default" is on.  Every registrable class T
// has a type-key constant T::sm_typeKey (a character array); its GetType()
// answers that same address, so code tests an object's class by comparing
// pointers (IsObjectOfType), never texts.
//
//     cSceneObjectCreator factory;
//     factory.RegisterClass<cGameButton>();
//     cGameObject* b = factory.Create("button", "ok", parent);   // parent's last child
//
// Registration happens at start-up; Create may then be called from several
// threads at once.
#include <cstddef>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

// Makes a new T from (name, argument).
template <class B, class T, class A>
B* Creator(const std::string& name, A argument)
{
    return new T(name, argument);
}

template <class B, class A, class D>
class cObjectCreator {
public:
    typedef B* (*tCreator)(const std::string& name, A argument);

    explicit cObjectCreator(bool createDefault = false) : m_createDefault(createDefault) { }

    // Registers T under its type-key constant; a key registered again makes
    // the later class the one created (the older entry stays unused).
    template <class T>
    void RegisterClass()
    {
        // A base that only deletes itself (scene objects fire their
        // "on_delete" first) needs classes that keep it so.
        static_assert(std::is_destructible<B>::value || !std::is_destructible<T>::value,
                      "a class made by this factory must keep its destructor protected, as its base does");
        Register(T::sm_typeKey, &Creator<B, T, A>);
    }

    void Register(const std::string& key, tCreator creator)
    {
        m_creators.push_back(creator);
        m_keys[key] = m_creators.size() - 1;
    }

    // A new object of the key's class, or (key unknown) a new D when create
    // default is on, else null.
    B* Create(const std::string& key, const std::string& name, A argument) const
    {
        const auto found = m_keys.find(key);
        if (found != m_keys.end() && found->second < m_creators.size() && m_creators[found->second] != nullptr)
            return m_creators[found->second](name, argument);
        if (m_createDefault)
            return Creator<B, D, A>(name, argument);
        return nullptr;
    }

    bool IsRegistered(const std::string& key) const { return m_keys.find(key) != m_keys.end(); }
    void SetCreateDefault(bool on) { m_createDefault = on; }
    bool GetCreateDefault() const { return m_createDefault; }
    // Number of registrations made (a key registered twice counts twice).
    std::size_t GetRegistrationCount() const { return m_creators.size(); }

private:
    std::vector<tCreator> m_creators;
    std::unordered_map<std::string, std::size_t> m_keys;
    bool m_createDefault;
};

// Whether the object is of class T exactly (pointer identity of the type key).
template <class T, class O>
bool IsObjectOfType(const O* object)
{
    return object != nullptr && object->GetType() == static_cast<const char*>(T::sm_typeKey);
}
