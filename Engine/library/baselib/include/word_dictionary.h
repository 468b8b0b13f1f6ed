#pragma once
// The process-wide word table: every property, action and setting name (a
// "word") has one small integer id for the life of the process, so that the
// per-object and per-collection tables are keyed by integers.
//
// The thirteen pinned words hold the ids 0 to 12 (the object and render
// hooks switch on them); they are entered when the table is created, so no
// other word can ever take one of their ids.  A word met for the first time
// gets as its id the number of words the table then holds, itself included:
// the first word after the pinned ones gets 14, the next 15 (13 is never
// given out).  Lookups never fail and are safe from any thread.
//
//     int id = cWordDictionary::GetId("font_id");
#include <memory>
#include <string>
#include <unordered_map>

#include "singleton.h"

class cCriticalSection;

class cWordDictionary : public Singletone<cWordDictionary> {
public:
    // The pinned words and their ids.
    enum enPinnedWord {
        WORD_SORT = 0,
        WORD_VISIBLE = 1,
        WORD_OPAQUE = 2,
        WORD_LIGHT_REC = 3,
        WORD_COLLISION = 4,
        WORD_3D = 5,
        WORD_SHADER = 6,
        WORD_FILTER = 7,
        WORD_MODEL = 8,
        WORD_INTENSIVE = 9,
        WORD_ALPHA_BLEND = 10,
        WORD_ON_DELETE = 11,
        WORD_ON_INPUT = 12,
        PINNED_WORD_COUNT = 13
    };
    // The pinned words, indexed by their ids.
    static const char* const sm_pinnedWords[PINNED_WORD_COUNT];

    ~cWordDictionary() override;

    // The id of `word`; a new word is entered (see the id rule above).
    int GetWordId(const std::string& word);
    // The id of a word already in the table, or -1 (nothing is entered).
    int FindWordId(const std::string& word) const;
    // Number of words in the table (the pinned ones included).
    int GetWordCount() const;

    // Makes sure the pinned words hold their fixed ids.  The table does this
    // when it is created, so a later call (the scene does one when it is
    // built) changes nothing.
    void PinWords();

    // The live table, created on first use (safe when several threads make
    // the first lookup at once, as for every singleton).
    static cWordDictionary* Get();
    // Shortcut: Get()->GetWordId(word).
    static int GetId(const std::string& word);

private:
    friend class Singletone<cWordDictionary>;
    cWordDictionary();

    // Caller holds m_lock.
    int EnterWord(const std::string& word);

    std::unordered_map<std::string, int> m_words;
    std::unique_ptr<cCriticalSection> m_lock;
};
