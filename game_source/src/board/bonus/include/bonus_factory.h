#pragma once
// cBonusFactory: makes the bonus kinds by name, and keeps the list of the
// bonuses the game offers the player (the names the profile draws random
// bonuses from, in this order): "color_discard_bonus", "dynamite_bonus",
// "linear_explosion_bonus", "score_multiplier_bonus", "time_adder_bonus",
// "hint_bonus".  The blocking bonus "block_bonus" is a kind too but is never
// offered: only blocked chips carry it.
//
//     cBonus* b = Singletone<cBonusFactory>::instance()->CreateBonus("block_bonus");   // no parent
//     const std::vector<std::string>& offered = factory->GetOfferedNames();
//
// A kind is made only once its class is registered (RegisterClass in the
// constructor); a name without a class makes nothing, so a bonus of that
// name is simply not put on a chip.  The start-up makes the factory; anybody
// else makes it on first use.  Registration happens in the constructor;
// CreateBonus may then be called from any thread.
#include <string>
#include <vector>

#include "bonus.h"
#include "object_creator.h"
#include "singleton.h"

class cBonusFactory : public Singletone<cBonusFactory> {
public:
    // The offered bonuses, in the order they are offered.
    static const char* const kOfferedNames[6];
    static const char kBlockBonus[];  // "block_bonus"

    // Registers the kinds that exist and lists the offered names.
    cBonusFactory();
    ~cBonusFactory() override;

    // A new bonus of the kind of that name (named so, without a parent);
    // null for a name no kind is registered under.
    cBonus* CreateBonus(const std::string& name) const;
    // Registers a kind under its type key (a later kind of the same key
    // replaces an earlier one).
    template <class T>
    void RegisterClass()
    {
        m_creator.RegisterClass<T>();
    }
    bool IsRegistered(const std::string& name) const { return m_creator.IsRegistered(name); }

    const std::vector<std::string>& GetOfferedNames() const { return m_offered; }

private:
    cObjectCreator<cBonus, cGameObject*, cBonusDummy> m_creator;
    std::vector<std::string> m_offered;
};
