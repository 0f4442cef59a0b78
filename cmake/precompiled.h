// Heavy headers compiled once per target.
#pragma once
#include <boost/asio.hpp>
#include <expected>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
