// The editions linked into the program and their once-only slots.
#include "energy/catalogue/infrastructure/edition.h"
#include "platform/embed/embedded_file.h"

#include <atomic>

AMPORA_EMBED_FILE(ampora_inventory_main, AMPORA_INVENTORY_DATA "/main-edition.json");
AMPORA_EMBED_FILE(ampora_inventory_offshore_wind, AMPORA_INVENTORY_DATA "/offshore-wind-edition.json");
AMPORA_EMBED_FILE(ampora_inventory_repd, AMPORA_INVENTORY_GENERATED "/repd-edition.json.gz");

namespace quillon_lib::library::infrastructure {

namespace {

std::array<std::atomic<bool>, 3> built_slots {};

const Edition& filled(EditionName name, const Edition& map)
{
    built_slots[static_cast<size_t>(name)] = true;
    return map;
}

}

bool edition_built(EditionName name) { return built_slots[static_cast<size_t>(name)]; }

const Edition& main_edition()
{
    static const Edition& map
        = filled(EditionName::Main, *new Edition(edition(AMPORA_EMBEDDED_BYTES(ampora_inventory_main))));
    return map;
}

const Edition& repd()
{
    static const Edition& map = filled(EditionName::Repd,
        *new Edition(repd_edition(std::as_bytes(std::span(AMPORA_EMBEDDED_BYTES(ampora_inventory_repd))))));
    return map;
}

const Edition& offshore_wind()
{
    static const Edition& map = filled(
        EditionName::OffshoreWind, *new Edition(edition(AMPORA_EMBEDDED_BYTES(ampora_inventory_offshore_wind))));
    return map;
}

const Asset* original(std::string_view id)
{
    const Edition* slot = nullptr;
    switch (edition_of(id)) {
    case EditionName::Main:
        slot = &main_edition();
        break;
    case EditionName::Repd:
        slot = &repd();
        break;
    case EditionName::OffshoreWind:
        slot = &offshore_wind();
        break;
    }
    auto found = slot->find(id);
    return found == slot->end() ? nullptr : &found->second;
}

}
