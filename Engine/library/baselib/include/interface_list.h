#pragma once
// Intrusive lists of live objects.  An object that may be listed derives from
// cInterface<T> (T is the object's own class); the list, a
// cInterfaceHandler<T>, links it in and out through the node the object
// carries, so adding and removing never search and never allocate.  An
// object in a list leaves it by itself when it is destroyed, and a list
// unlinks whatever it still holds when it goes, so a list only ever holds
// live objects and an object never points at a dead list.
//
//     class cWindow : public cGameForm, public cInterface<cWindow> { ... };
//     cInterfaceHandler<cWindow> windows;
//     windows.Add(window);                   // false when listed already
//     for (cWindow* w = windows.First(); w != nullptr; w = windows.Next(w)) ...
//     windows.Remove(window);                // or delete the window
//
// No lock: the owner of a list guards it.
#include <cstddef>
#include <vector>

template <class T>
class cInterfaceHandler;

// Membership of an object in one cInterfaceHandler list.
template <class T>
class cInterface
{
public:
    cInterface() = default;
    cInterface(const cInterface&) = delete;
    cInterface& operator=(const cInterface&) = delete;
    // Leaves the list the object is still in.
    virtual ~cInterface()
    {
        if (m_handler != nullptr)
            m_handler->Remove(this);
    }

    // The list the object is in, or null.
    cInterfaceHandler<T>* GetHandler() const { return m_handler; }
    bool IsRegistered() const { return m_handler != nullptr; }

private:
    friend class cInterfaceHandler<T>;
    cInterfaceHandler<T>* m_handler = nullptr;
    // List node.
    cInterface* m_prev = nullptr;
    cInterface* m_next = nullptr;
};

// An intrusive list of cInterface<T> members, in the order they were added.
template <class T>
class cInterfaceHandler
{
public:
    cInterfaceHandler() = default;
    cInterfaceHandler(const cInterfaceHandler&) = delete;
    cInterfaceHandler& operator=(const cInterfaceHandler&) = delete;
    ~cInterfaceHandler() { Clear(); }

    // Appends `item` unless it is already in a list; answers whether it was added.
    bool Add(cInterface<T>* item)
    {
        if (item == nullptr || item->m_handler != nullptr)
            return false;
        item->m_handler = this;
        item->m_prev = m_last;
        item->m_next = nullptr;
        if (m_last)
            m_last->m_next = item;
        else
            m_first = item;
        m_last = item;
        ++m_count;
        return true;
    }
    // Unlinks `item` when it is in this list; answers whether it was.
    bool Remove(cInterface<T>* item)
    {
        if (item == nullptr || item->m_handler != this)
            return false;
        if (item->m_prev)
            item->m_prev->m_next = item->m_next;
        else
            m_first = item->m_next;
        if (item->m_next)
            item->m_next->m_prev = item->m_prev;
        else
            m_last = item->m_prev;
        item->m_handler = nullptr;
        item->m_prev = item->m_next = nullptr;
        --m_count;
        return true;
    }
    bool Contains(const cInterface<T>* item) const { return item && item->m_handler == this; }
    // Unlinks every member (the members themselves stay as they are).
    void Clear()
    {
        while (m_first)
            Remove(m_first);
    }
    std::size_t Count() const { return m_count; }
    bool Empty() const { return m_count == 0; }

    // The first member, or null; the member after `item` (which must be in
    // this list), or null.
    T* First() const { return m_first ? static_cast<T*>(m_first) : nullptr; }
    T* Next(const T* item) const
    {
        const cInterface<T>* next = static_cast<const cInterface<T>*>(item)->m_next;
        return next ? static_cast<T*>(const_cast<cInterface<T>*>(next)) : nullptr;
    }
    // The members in list order.
    std::vector<T*> Items() const
    {
        std::vector<T*> out;
        out.reserve(m_count);
        for (cInterface<T>* i = m_first; i; i = i->m_next)
            out.push_back(static_cast<T*>(i));
        return out;
    }

private:
    cInterface<T>* m_first = nullptr;
    cInterface<T>* m_last = nullptr;
    std::size_t m_count = 0;
};
