#pragma once
// What the story and the city give the game core and the start-up: the
// city data among the start-up's settings singletons, the city's buildings
// for the profile's bonus lookups, the story's reset on every profile
// selection and its rollback when a player is left with a section open.
// The start-up calls this once, before the first profile is selected.
//
//     InstallScreenplayServices();
//     profiles->Select(name, false);   // the story loads its script
void InstallScreenplayServices();
