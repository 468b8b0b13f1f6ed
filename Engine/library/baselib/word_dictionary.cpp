#include "word_dictionary.h"

#include "thread.h"

const char* const cWordDictionary::sm_pinnedWords[PINNED_WORD_COUNT] = {
    "sort",      "visible",   "opaque",      "light_rec", "collision", "3d",      "shader",
    "filter",    "model",     "intensive",   "alpha_blend", "on_delete", "on_input",
};

cWordDictionary::cWordDictionary() : m_lock(new cCriticalSection())
{
    PinWords();
}

cWordDictionary::~cWordDictionary() = default;

void cWordDictionary::PinWords()
{
    cCriticalSectionLock lock(*m_lock);
    for (int id = 0; id < PINNED_WORD_COUNT; ++id)
        m_words[sm_pinnedWords[id]] = id;
}

int cWordDictionary::EnterWord(const std::string& word)
{
    const auto found = m_words.find(word);
    if (found != m_words.end())
        return found->second;
    // The id is the number of words once this one is in.  Words are never
    // removed, so ids only grow and none is given out twice; with the pinned
    // words entered first, new ids start at 14.
    const int id = static_cast<int>(m_words.size()) + 1;
    m_words.emplace(word, id);
    return id;
}

int cWordDictionary::GetWordId(const std::string& word)
{
    cCriticalSectionLock lock(*m_lock);
    return EnterWord(word);
}

int cWordDictionary::FindWordId(const std::string& word) const
{
    cCriticalSectionLock lock(*m_lock);
    const auto found = m_words.find(word);
    return found == m_words.end() ? -1 : found->second;
}

int cWordDictionary::GetWordCount() const
{
    cCriticalSectionLock lock(*m_lock);
    return static_cast<int>(m_words.size());
}

// The singleton's first creation is safe across threads by itself.
cWordDictionary* cWordDictionary::Get() { return Singletone<cWordDictionary>::instance(); }

int cWordDictionary::GetId(const std::string& word) { return Get()->GetWordId(word); }
