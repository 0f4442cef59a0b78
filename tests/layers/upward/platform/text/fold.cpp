// Upward includes the layer check must refuse, beside allowed ones.
#include "library/store/row.h"
#include "platform/shell/window.h"
#include "ui/app_config.h"
