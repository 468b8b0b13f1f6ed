#pragma once
// GlesGraphicsObject, the restore list and the shared device statics.
#include "gles_graphics_object.h"
