#pragma once
// Start-up from the configuration document "game_config", and the choice of
// the localisation pack.
//
//     manager->LoadFile(GetCurrentLocalizationFilename(prefix));   // before
//     ...mount the other packs...
//     framework_utils::Initialize("mobile,iphone");               // after
//
// "game_config" is read once, its top-level elements in document order (an
// element may appear more than once and is applied again; unknown ones are
// passed over):
//     <texts><text name="..."/>...</texts>             localised texts, with the platform tags
//     <config invert_horizontal="1" skip_wrap="0"/>     text renderer switches (missing = off)
//     <appstore link="..." enabled="..." visible="..."/> settings app_link, app_enabled, app_visible
//     <fonts><font name="..." id="0x10" no_filter="1"/></fonts>   bitmap fonts by id
//     <cursors><cursor name="..." model="..." offset="x y z"/></cursors>
// Booleans are true for "1" or "true"; ids are C integer literals (decimal,
// 0x hexadecimal, leading-zero octal).
#include <string>

namespace framework_utils {

// Reads "game_config"; without it the program stops with the abort message
// "game_config.xml is missing!".  `tags` is the platform's comma-separated
// tag list handed to the text manager.
void Initialize(const std::string& tags);

}  // namespace framework_utils

// The localisation pack to mount: base + "localization." + the current
// language when that pack exists (as a file or folder, with or without the
// pack extension), else the English one (which then becomes the current
// language), else base + "localization".  Paths are looked up as the
// resource manager mounts them (relative to its resource root).
std::string GetCurrentLocalizationFilename(const std::string& base);
