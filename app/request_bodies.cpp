// The per-command body rules the transports apply once a request is authenticated.
#include "app/request_bodies.h"

namespace quillon_lib {

ampora::shell::BodyRule request_body(std::string_view command)
{
    if (command == "library_store_records")
        return { upload_request_limit, { { "rows", "*", "file", "bytes" } } };
    return {};
}

}
