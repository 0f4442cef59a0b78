// A capture's outside world for one test: the data proxy serving one day, no provider keys (so no
// direct request and no companion run), and the scripted neighbours.
#pragma once

#include "energy/sources/enabled_sources.h"
#include "tests/fakes/data_proxy.h"
#include "tests/fakes/fake_curl.h"
#include "tests/fakes/keyed_sources.h"
#include "tests/fakes/scripted_neighbours.h"

#include <string>

namespace ampora::fakes {

struct CaptureServices {
    explicit CaptureServices(const std::string& day)
        : proxy(day)
        , at(proxy.base())
        , keys({})
    {
    }

    DataProxy proxy;
    ProxyAt at;
    KeysAre keys;
    ScriptedNeighbours neighbours;
};

// The capture settings with the futures switch as given and the rest as by default.
inline quillon_lib::device_settings::EnabledSources eex_switched(bool on)
{
    quillon_lib::device_settings::EnabledSources settings;
    settings.switches[static_cast<size_t>(quillon_lib::device_settings::Source::Eex)] = on;
    return settings;
}

}
