/*
 * Builds tracks whose kind and parameter are known only at run time. The constructor fills a table
 * with one creator function for each pair below the two counts, and CreateTrack looks the pair up
 * and calls the creator, which makes the matching tTrackOf.
 */
#include "track_factory.h"

#include <utility>

#include "particle_part.h"
#include "track.h"

template <int N, int M>
cTrackBase* cTrackFactory::Create(bool alternative)
{
    return new tTrackOf<N, M>(alternative);
}

template <int N, int M>
void cTrackFactory::EnableCreator()
{
    m_creators[N][M] = &cTrackFactory::Create<N, M>;
}

namespace {

template <int N, int... M>
void EnableKindWith(cTrackFactory& factory, std::integer_sequence<int, M...>)
{
    (factory.EnableCreator<N, M>(), ...);
}

// Expands to one EnableCreator call per pair: 2 kinds and 3 parameters would give 6 creators.
template <int... N>
void EnableAll(cTrackFactory& factory, std::integer_sequence<int, N...>)
{
    (EnableKindWith<N>(factory, std::make_integer_sequence<int, TRACK_PARAMETER_COUNT>()), ...);
}

}  // namespace

cTrackFactory::cTrackFactory()
{
    // The stable random numbers are drawn once per process, when the first
    // factory is built (a factory made again after a teardown keeps them).
    static bool randomFilled = false;
    if (!randomFilled) {
        sPart::InitRandom();
        randomFilled = true;
    }
    EnableAll(*this, std::make_integer_sequence<int, TRACK_KIND_COUNT>());
}

// Answers null for an unregistered pair; otherwise the caller owns the new track.
cTrackBase* cTrackFactory::CreateTrack(int kind, int parameter, bool alternative) const
{
    const auto k = m_creators.find(kind);
    if (k == m_creators.end())
        return nullptr;
    const auto p = k->second.find(parameter);
    if (p == k->second.end())
        return nullptr;
    return p->second(alternative);
}
