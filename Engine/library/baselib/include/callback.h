#pragma once
// Callbacks: a copyable handle (cCallback<T>) to a bound function taking one
// argument of type T.  The bound function is a delegate: a member function on
// an object (cMemberDelegate) or a free function (cStaticDelegate).
//
//     cCallback<bool> h(new cMemberDelegate<Game, bool>(this, &Game::OnActivate));
//     cCallback<bool> h = MakeCallback(this, &Game::OnActivate);   // same
//     h(true);
//
// Two handles are equal when both are empty, or when their delegates bind the
// same identity words (object and member function, or free function and 0):
// two separately made delegates of the same binding are equal.  Handler lists
// (cHandlerList, or AddHandler / RemoveHandler / FireHandlers over any
// container of handles) refuse an equal handle on add, remove the first equal
// one and fire in list order.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

template <class T>
class cDelegate {
public:
    // First identity word: the bound object, or the bound free function.
    virtual std::uintptr_t GetArg1() const = 0;
    // Second identity word: the bound member function, or 0.
    virtual std::uintptr_t GetArg2() const = 0;
    virtual ~cDelegate() = default;
    // Invokes the bound function with the argument.
    virtual void Call(T argument) = 0;
};

template <class C, class T>
class cMemberDelegate : public cDelegate<T> {
public:
    typedef void (C::*Method)(T);

    cMemberDelegate(C* object, Method method) : m_method(method), m_object(object) {}

    std::uintptr_t GetArg1() const override { return reinterpret_cast<std::uintptr_t>(m_object); }
    // The function word of the member pointer (the address, or the virtual
    // slot, of the function); the this-adjustment word is not part of the
    // identity.
    std::uintptr_t GetArg2() const override
    {
        static_assert(sizeof(Method) >= sizeof(std::uintptr_t), "unexpected member pointer layout");
        std::uintptr_t word = 0;
        std::memcpy(&word, &m_method, sizeof(word));
        return word;
    }
    void Call(T argument) override { (m_object->*m_method)(std::forward<T>(argument)); }

private:
    Method m_method;
    C* m_object;  // not owned
};

template <class T>
class cStaticDelegate : public cDelegate<T> {
public:
    typedef void (*Function)(T);

    explicit cStaticDelegate(Function function) : m_function(function) {}

    std::uintptr_t GetArg1() const override { return reinterpret_cast<std::uintptr_t>(m_function); }
    std::uintptr_t GetArg2() const override { return 0; }
    void Call(T argument) override { m_function(std::forward<T>(argument)); }

private:
    Function m_function;
};

// Shared handle to one delegate; the last copy to go deletes it.  Reference
// counts are atomic, so handles may be copied and released on any thread.
template <class T>
class cCallback {
public:
    cCallback() = default;
    // Takes ownership of a delegate made with new (deleted even when the
    // shared count cannot be allocated).
    explicit cCallback(cDelegate<T>* delegate) : m_delegate(delegate) {}

    // Calls the delegate; an empty handle does nothing.
    void operator()(T argument) const
    {
        if (m_delegate)
            m_delegate->Call(std::forward<T>(argument));
    }

    bool empty() const { return !m_delegate; }
    explicit operator bool() const { return static_cast<bool>(m_delegate); }
    cDelegate<T>* get() const { return m_delegate.get(); }
    long use_count() const { return m_delegate.use_count(); }
    void reset() { m_delegate.reset(); }

    friend bool operator==(const cCallback& a, const cCallback& b)
    {
        if (!a.m_delegate || !b.m_delegate)
            return !a.m_delegate && !b.m_delegate;
        return a.m_delegate->GetArg1() == b.m_delegate->GetArg1() &&
               a.m_delegate->GetArg2() == b.m_delegate->GetArg2();
    }
    friend bool operator!=(const cCallback& a, const cCallback& b) { return !(a == b); }

private:
    std::shared_ptr<cDelegate<T>> m_delegate;
};

// Factories: the argument type follows from the function.
template <class C, class T>
cCallback<T> MakeCallback(C* object, void (C::*method)(T))
{
    return cCallback<T>(new cMemberDelegate<C, T>(object, method));
}

template <class T>
cCallback<T> MakeCallback(void (*function)(T))
{
    return cCallback<T>(new cStaticDelegate<T>(function));
}

// Handler-list rules over any sequence container of handles (vector, list,
// deque).  AddHandler appends unless an equal handle is already there (answers
// whether it added); RemoveHandler erases the first equal handle (answers
// whether it found one).
template <class Container, class Handle>
bool AddHandler(Container& handlers, const Handle& handler)
{
    if (std::find(handlers.begin(), handlers.end(), handler) != handlers.end())
        return false;
    handlers.push_back(handler);
    return true;
}

template <class Container, class Handle>
bool RemoveHandler(Container& handlers, const Handle& handler)
{
    auto it = std::find(handlers.begin(), handlers.end(), handler);
    if (it == handlers.end())
        return false;
    handlers.erase(it);
    return true;
}

// Calls every handler in list order.  The handlers are called from a copy of
// the list, so a handler may add or remove handlers (itself included) while
// the list fires; such changes take effect from the next firing.
template <class Container, class Arg>
void FireHandlers(const Container& handlers, Arg&& argument)
{
    const std::vector<typename Container::value_type> snapshot(handlers.begin(), handlers.end());
    for (const auto& handler : snapshot)
        handler(argument);
}

// A list of handlers of one argument type following the rules above.
template <class T>
class cHandlerList {
public:
    bool Add(const cCallback<T>& handler) { return AddHandler(m_handlers, handler); }
    bool Remove(const cCallback<T>& handler) { return RemoveHandler(m_handlers, handler); }
    bool Contains(const cCallback<T>& handler) const
    {
        return std::find(m_handlers.begin(), m_handlers.end(), handler) != m_handlers.end();
    }
    // Calls each handler in order with the same argument.
    template <class Arg>
    void Fire(Arg&& argument) const
    {
        FireHandlers(m_handlers, std::forward<Arg>(argument));
    }
    void Clear() { m_handlers.clear(); }
    std::size_t Size() const { return m_handlers.size(); }
    bool Empty() const { return m_handlers.empty(); }
    const std::vector<cCallback<T>>& Handlers() const { return m_handlers; }

private:
    std::vector<cCallback<T>> m_handlers;
};
