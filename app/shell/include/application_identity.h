#pragma once
// The application's name, title and process arguments as the game's
// start-up hands them over: the name the settings and logs go by, the
// title the window shows, the arguments the developer options come from.
//
//     InitializeApplication(data, "iRelicsOfZentakora3", "iRelicsOfZentakora3");
//     SetApplicationTitle("The Game");        // the localised title, later
//     const sApplicationData& args = GetApplicationArguments();
#include <string>

#include "application_data.h"

void InitializeApplication(const sApplicationData& data, const std::string& name, const std::string& window_name);
const sApplicationData& GetApplicationArguments();
const std::string& GetApplicationName();
// The title of the window (the window name until a title is set).
void SetApplicationTitle(const std::string& title);
const std::string& GetApplicationTitle();
