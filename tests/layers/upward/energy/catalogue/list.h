// A downward include between sub-folders, which the layer check allows.
#pragma once

#include "energy/services/address.h"
