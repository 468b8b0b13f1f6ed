#pragma once
// What the board's render library adds to the start-up: the light manager,
// the decal manager with its object type "decaling_object", the chip
// explosion settings and the object type "geometryex" (which the render
// manager registers when it is made).  The start-up calls this once, before
// it runs those steps.
//
//     InstallRenderSeams();                       // StartGameServices, first
//     RunStartUpSeam(STARTUP_LIGHT_MANAGER);      // now makes the light manager
void InstallRenderSeams();
