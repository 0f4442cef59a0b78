// Small helpers over the engine's records.
#include "engine/records.h"

namespace quillon_engine {

std::string_view kind_text(const Detail& detail)
{
    switch (detail.index()) {
    case 0:
        return "source";
    case 1:
        return "chat";
    default:
        return "deliverable";
    }
}

}
