// The report of UI-thread-only code reached from another thread.
#include "platform/shell/ui_thread.h"

#include <cstdio>
#include <cstdlib>

namespace ampora::shell {

void abort_off_ui_thread(std::source_location where)
{
    std::fprintf(stderr, "%s must run on the UI thread but was called from another thread (%s:%u)\n",
        where.function_name(), where.file_name(), unsigned(where.line()));
    std::fflush(stderr);
    std::abort();
}

}
