// A downward include the layer check allows.
#pragma once

#include "platform/text/fold.h"
