// An upward include the layer check must refuse.
#pragma once

#include "app/run.h"
