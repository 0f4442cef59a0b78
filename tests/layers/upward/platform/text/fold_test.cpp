// A test may include the shared test code.
#include "tests/support/temp_folder.h"
