// An include that reaches up a sub-folder, which the layer check must refuse.
#pragma once

#include "energy/catalogue/list.h"
