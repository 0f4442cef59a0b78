// Compiled by CTest twice: a Result kept or discarded on purpose compiles, one dropped unread must not.
#include "platform/error.h"

ampora::Result<int> answer();

int caller()
{
#ifdef AMPORA_DROP_RESULT
    answer();
#else
    // Only the second call's value matters here.
    ampora::discard(answer());
#endif
    return answer().value_or(0);
}
