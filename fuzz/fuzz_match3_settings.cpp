// The match-three effect's settings: any XML text read as
// "match3_v2_settings"; a second read of the same text gives the same
// settings (a read starts from the defaults), and both glow timers run
// through their keys.  Seeds: the game's own settings and repeated
// elements.
#include <string>

#include "fuzz_support.h"
#include "match3_settings.h"
#include "xml.h"

namespace {

// Adds up the children of every element of that name directly under the root, so repeated elements
// count together: the two down_glow_animation elements of the repeated.xml seed hold one and two
// children and give 3. The root must not be null.
std::size_t CountKeys(cXmlNode* root, const char* element)
{
    std::size_t keys = 0;
    for (cXmlNode* e = root->first_child(); e != nullptr; e = e->next())
        if (e->name == element)
            for (cXmlNode* k = e->first_child(); k != nullptr; k = k->next())
                ++keys;
    return keys;
}

}  // namespace

FUZZ_SEEDS(seeds)
{
    seeds.Add("match3_v2_settings.xml", FuzzSourceFile("data/game/match3_v2_settings.xml"));
    seeds.Add("repeated.xml",
              "<s time=\"0.5\" effect_speed=\"2\"><chip_attraction time=\"0.2\"/><chip_attraction factor=\"3\"/>"
              "<down_glow_animation><k time=\"0.1\" color=\"1 0.5 0.5 0.5\"/></down_glow_animation>"
              "<down_glow_animation><k time=\"0.4\" color=\"80FF0000\"/><k/></down_glow_animation>"
              "<lightning count=\"0x10\"><anim_len min=\"1\" max=\"2\"/></lightning><lightning count=\"010\"/></s>");
    seeds.Word("down_glow_animation");
    seeds.Word("up_glow_animation");
    seeds.Word("chip_attraction");
    seeds.Word("lightning");
    seeds.Word("color");
}

FUZZ_TARGET(data, size)
{
    cMemoryStream input = FuzzStream(data, size);
    cXmlFile doc;
    // A document without a root stops here, because CountKeys follows the root pointer and Load
    // takes a null root as a request for the defaults.
    if (!doc.Load(&input) || doc.root() == nullptr)
        return;
    v2::cMatch3Settings* settings = Singletone<v2::cMatch3Settings>::instance();
    settings->Load(doc.root());
    // Copied out before the second Load, which overwrites the same singleton.
    const float time = settings->m_explosionTime;
    const std::string explosion = settings->m_chipExplosion;
    FuzzCheck(settings->m_downGlow.m_animator.m_keys.size() == CountKeys(doc.root(), "down_glow_animation"),
              "one down-glow key per child element");
    FuzzCheck(settings->m_upGlow.m_animator.m_keys.size() == CountKeys(doc.root(), "up_glow_animation"),
              "one up-glow key per child element");
    settings->Load(doc.root());
    FuzzCheck(settings->m_downGlow.m_animator.m_keys.size() == CountKeys(doc.root(), "down_glow_animation"),
              "a second read starts from no keys");
    // A time read as NaN never equals itself, so time != time lets that case pass instead of
    // reporting a difference between the reads.
    FuzzCheck((time == settings->m_explosionTime || time != time) && explosion == settings->m_chipExplosion,
              "a second read reads the same");
    // The list and the loop variable hold copies, so starting and stepping a timer leaves the
    // singleton's animators as they were read. Sixteen steps of 0.25 advance a timer by at most 4.
    for (cSimpleAnimator timer : {settings->m_downGlow.m_animator, settings->m_upGlow.m_animator}) {
        timer.m_playing = true;
        for (int step = 0; step < 16 && timer.m_playing; ++step)
            timer.Update(0.25f);
    }
    // This also clears the input's values out of the shared singleton before the next run.
    settings->Load(nullptr);
    FuzzCheck(settings->m_downGlow.m_animator.m_keys.empty() && settings->m_effectSpeed == 1.f &&
                  settings->m_explosionTime == 0.7f,
              "no document: the defaults");
}
