// An include of the module's loose files from a sub-folder, which the layer check must refuse.
#pragma once

#include "library/state.h"
