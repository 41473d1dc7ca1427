// The one engine state. app/startup.cpp makes and frees it.
#include "core/engine.h"

cEngine* gEngine = nullptr;
