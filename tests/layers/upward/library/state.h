// The loose files of a module stand above its sub-folders, so this include is allowed.
#pragma once

#include "library/store/row.h"
