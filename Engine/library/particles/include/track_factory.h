#pragma once
// cTrackFactory: makes a new, empty track of the class of a (kind,
// parameter) pair, as the emitter group reader finds them in a file.  All
// 9 x 21 pairs are registered when the factory is built, which also fills
// the table of stable random numbers the particles share (once per
// process); afterwards it is only read.
//
//     cTrackBase* t = Singletone<cTrackFactory>::instance()->CreateTrack(kind, parameter, flag);
//     if (!t) ...   // kind outside 0..8 or parameter outside 0..20
#include <map>

#include "singleton.h"
#include "track_base.h"

class cTrackFactory : public Singletone<cTrackFactory> {
public:
    typedef cTrackBase* (*tCreator)(bool alternative);

    cTrackFactory();
    ~cTrackFactory() override = default;

    // A new track of the pair (the caller owns it), or null for a pair
    // without a class.
    cTrackBase* CreateTrack(int kind, int parameter, bool alternative) const;

    // The creator of kind N and parameter M.
    template <int N, int M>
    static cTrackBase* Create(bool alternative);
    // Stores Create<N, M> under N and M.
    template <int N, int M>
    void EnableCreator();

private:
    std::map<int, std::map<int, tCreator>> m_creators;
};
