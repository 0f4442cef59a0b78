// The built-in editions: each a JSON array of records turned into a map by id, built on first use.
#pragma once

#include "energy/catalogue/infrastructure/asset.h"
#include "energy/catalogue/infrastructure/source_switches.h"

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace quillon_lib::library::infrastructure {

// Records by id, in id byte order.
using Edition = std::map<std::string, Asset, std::less<>>;

// The map of one edition's JSON text. A text that does not read, or that repeats an id, is a defect
// of the built program: it prints "valid bundled infrastructure edition" or "duplicate bundled
// infrastructure ID" and aborts.
[[nodiscard]] Edition edition(std::string_view text);

// The same from a gzip stream, inflated while it is read and never held whole; a stream that does
// not read prints "valid REPD edition" and aborts.
[[nodiscard]] Edition repd_edition(std::span<const std::byte> gzip);

// The three built-in editions, each built by the first call that needs it and kept for the
// process's life.
const Edition& main_edition();
const Edition& repd();
const Edition& offshore_wind();

// Whether the edition's slot has been filled in this process.
[[nodiscard]] bool edition_built(EditionName name);

// The record the id's edition holds under exactly this id, whatever the source switches say; only
// that edition is built.
[[nodiscard]] const Asset* original(std::string_view id);

}
