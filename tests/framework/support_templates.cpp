/*
 * Holds two XML texts of event templates, one for the engine and one for a game, which mix
 * ordinary entries with edge cases. ServiceTest::UseTemplates takes a pair of such texts, writes
 * them to files and has them loaded.
 */
#include "support_templates.h"

namespace service_templates {

// Ids come in three notations: read with C prefixes, 0xF4248 is 1000008 and 03641116 is octal for
// 1000014, beside plain decimals. The optional flag is written both as 1 and as true, and event
// 1000033 and the first parameter of 1000034 have empty names. Id 1000010 serves both an event and
// the more_games value. Quotes need no escapes in this raw literal, but a closing parenthesis
// followed by a quote would end it.
const char kEngineEvents[] = R"(<events>
  <event id="0xF4248" name="game_time">
    <param name="minutes" value_type="list"><value val="@N@ min" id="1000040"/></param>
  </event>
  <event id="1000010" name="rate_answer">
    <param name="answer"><value val="yes" id="1000041"/><value val="later" id="1000042"/><value val="no" id="1000043"/></param>
    <param name="yes_at" optional="1"><value val="index @N@"/></param>
    <param name="later_at" optional="true"><value val="index @N@"/></param>
    <param name="no_at" optional="1"><value val="index @N@"/></param>
  </event>
  <event id="1000012" name="achievement">
    <param name="t0" value_type="generic" optional="1"/>
    <param name="t1" value_type="generic" optional="1"/>
    <param name="t2" value_type="generic" optional="1"/>
    <param name="t3" value_type="generic" optional="1"/>
    <param name="t4" value_type="generic" optional="1"/>
    <param name="t5" value_type="generic" optional="1"/>
  </event>
  <event id="1000013" name="highscore"/>
  <event id="03641116" name="options_shown">
    <param name="from" optional="1"><value val="menu"/></param>
  </event>
  <event id="1000019" name="offers">
    <param name="placement" value_type="generic" optional="1"/>
    <param name="result" optional="1"><value val="kind0"/><value val="kind1"/><value val="unavailable" id="1000044"/><value val="offline" id="1000045"/></param>
    <param name="reward" optional="1"><value val="reward @N@" id="1000046"/></param>
    <param name="time" optional="1"><value val="at @N@" id="1000047"/></param>
  </event>
  <event id="1000020" name="main_menu">
    <param name="button"><value val="start" id="1000022"/><value val="more_games" id="1000010"/><value val="@N@ games" id="1000048"/></param>
  </event>
  <event id="1000030" name="level @N@" timed="true">
    <param name="level" value_type="generic"/>
    <param name="result" value_type="generic" optional="1"/>
  </event>
  <event id="1000031" name="sequence">
    <param name="steps" value_type="timed_sequence" optional="1"/>
  </event>
  <event id="1000032" name="single">
    <param name="step" value_type="timed_single" optional="1"/>
  </event>
  <event id="1000033" name="">
    <param name="dropped"><value val="x" id="1000049"/></param>
  </event>
  <event id="1000034" name="nameless_param">
    <param name="" value_type="generic"><value val="kept token" id="1000050"/></param>
    <param name="note" value_type="generic"/>
  </event>
</events>
)";

// Shares ids with the engine text: event 1000013 is named highscore there, and value id 1000022
// belongs to start there and to left here. Changing such an id in one text alone removes the
// overlap.
const char kGameEvents[] = R"(<game>
  <event id="1000013" name="game_highscore"/>
  <event id="1000035" name="game_event">
    <param name="choice"><value val="second default"/><value val="left" id="1000022"/></param>
  </event>
</game>
)";

}  // namespace service_templates
