// Runs one task on the async runtime and blocks the calling thread until it ends; for the
// exit handler and for tests, never for a runtime worker.
#pragma once

#include "platform/runtime/runtime.h"

#include <boost/asio/use_future.hpp>

namespace ampora::runtime {

template<typename T>
T block_on(asio::awaitable<T> task)
{
    return asio::co_spawn(context(), std::move(task), asio::use_future).get();
}

}
