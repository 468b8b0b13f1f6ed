#pragma once
// cGreenTotemEffect: the flight effect, the base of the totem effects whose
// pieces fly from one start point to cells of the grid along curved paths
// (the green totem's two effects, the blue, purple and white ones).  It
// waits a spawn delay, spawns all its flights once (Spawn, the subclass's),
// is told of each arrival (OnArrive) and ends when every flight has arrived
// and let go of its object.  While it lives it holds the field back.
//
//     class cMyTotemEffect : public cGreenTotemEffect {
//         void Spawn() override {
//             for (sCell* cell : targets) {
//                 sGreenEffectFlying f;
//                 f.cell = cell;
//                 f.object = comet;                  // flies; deleted on arrival
//                 f.emitter = trail;                 // follows, turned along the flight
//                 AddFlying(f);
//             }
//         }
//         void OnArrive(sFlyObjectDesc& desc) override { ... explode the cell's chip ... }
//     };
//     cMyTotemEffect* e = new cMyTotemEffect(board);
//     e->Load(totemPosition, 0.3f);    // flights leave 0.3 s after the start
//     e->DoStart(board);
//
// The flights are handed to the board's fly animator (every path at depth
// -500, bowed to one side by a fifth of its length, at 18 physics metres a
// second unless a flight gives its own time or speed).  An arrival whose
// OnArrive sets the description's object to null keeps that object: the
// flight has let go of it only once the subclass clears the record's
// object.  When the effect stops, its flights still in the air arrive at
// nobody.  Game thread only.
#include <vector>

#include "callback.h"
#include "fly_object_animator.h"
#include "game_effect.h"
#include "math_lib.h"

class cGameMagicEmitter;
struct sCell;

// One flight of a flight effect.
struct sGreenEffectFlying {
    sCell* cell = nullptr;                  // the target: the flight ends at its centre
    cGameObject* object = nullptr;          // the flying object, or null; cleared once let go
    cGameMagicEmitter* emitter = nullptr;   // a trail flying along, or null
    float flightTime = 0.f;                 // when not 0, the flight takes this long
    float speed = 0.f;                      // when not 0, its speed (wins over the time)
    bool arrived = false;
};

class cGreenTotemEffect : public cGameEffect {
public:
    // The depth of every flight and the default speed (metres a second).
    static constexpr float kFlightDepth = -500.f;
    static constexpr float kSpeed = 18.f;

    explicit cGreenTotemEffect(cBoard* board);

    // Where the flights start (x and y) and the delay before they spawn.
    void Load(const cVector3d& start, float delay);
    // Appends the flight and launches it at once.
    void AddFlying(const sGreenEffectFlying& flight);

    // Counts the spawn delay down, spawns once, ends when every flight is
    // done; then the effect's own update.
    void Update(float dt) override;
    bool IsGameFieldUpdateBlocked() override { return true; }
    // Stops: the flights still in the air arrive at nobody.
    void DoStop() override;

    // A flight has arrived (`desc` is the fly animator's copy; setting its
    // object to null keeps the object).  Nothing in the base.
    virtual void OnArrive(sFlyObjectDesc& desc);
    // Launches the flights (AddFlying).  Nothing in the base.
    virtual void Spawn();

    // The record of a flight: by its object, by its trail when it has none
    // (null when it is not one of this effect's).  Valid until the next
    // AddFlying.
    sGreenEffectFlying* FindFlying(const sFlyObjectDesc& desc);
    const std::vector<sGreenEffectFlying>& GetFlights() const { return m_flights; }
    std::vector<sGreenEffectFlying>& GetFlights() { return m_flights; }
    // Every flight has arrived and let go (false before the spawn).
    bool AreFlightsDone() const;
    const cVector3d& GetStart() const { return m_start; }
    float GetSpawnDelay() const { return m_spawnDelay; }

protected:
    ~cGreenTotemEffect() override;

private:
    class cArrival;

    void Arrived(sFlyObjectDesc& desc);
    void Disarm();

    std::vector<sGreenEffectFlying> m_flights;
    cVector3d m_start;
    float m_spawnDelay = 0.f;
    // The arrival delegate every flight of the effect shares; disarmed
    // (pointing at no effect) when the effect stops.
    cCallback<sFlyObjectDesc&> m_arrival;
    cArrival* m_arrivalDelegate = nullptr;
};
