// Stores captures in a data folder's library as the catalogue's own rows, for the page's
// end-to-end tests and benchmark, which need saved captures before the program starts.
//   ampora_capture_seeder <library folder> <capture.json>...
//   ampora_capture_seeder <library folder> --daily <first YYYY-MM-DD> <count> <capture.json>
// The daily form stores one dated capture a day, captured at 06:00 UTC of its own day.
#include "energy/catalogue/energy_project.h"
#include "energy/catalogue/stored_capture.h"
#include "energy/records/snapshot_json.h"
#include "library/store/library.h"
#include "platform/time/utc.h"
#include "tests/support/stored_captures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace catalogue = quillon_lib::library::energy;
namespace snap = quillon_lib::energy_snapshot;
namespace testing = quillon_lib::library::testing;

ampora::Result<snap::EnergySnapshot> read_capture_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ampora::fail("Could not read " + path + ".");
    std::stringstream text;
    text << in.rdbuf();
    return snap::read_snapshot(text.str());
}

int stop(const std::string& sentence)
{
    std::fprintf(stderr, "%s\n", sentence.c_str());
    return 1;
}

}

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2)
        return stop(
            "usage: ampora_capture_seeder <library folder> <capture.json>... | --daily <day> <count> <capture.json>");
    std::filesystem::create_directories(args[0]);
    quillon_lib::library::store::Library library { args[0] };
    auto found = catalogue::project_library(library);
    if (!found)
        return stop(found.error().message);
    auto [project, snapshot] = std::move(*found);

    ampora::Result<quillon_lib::library::store::Snapshot> stored;
    if (args[1] == "--daily") {
        if (args.size() != 5)
            return stop("--daily needs a first day, a count and a capture file.");
        auto first = ampora::utc::parse_day(args[2]);
        if (!first)
            return stop(first.error().message);
        auto capture = read_capture_file(args[4]);
        if (!capture)
            return stop(capture.error().message);
        stored = testing::store_captures(library, project, std::move(snapshot), std::stoul(args[3]),
            [&](size_t day) { return testing::dated_capture(*capture, *first, day); });
    } else {
        std::vector<snap::EnergySnapshot> captures;
        for (size_t at = 1; at < args.size(); ++at) {
            auto capture = read_capture_file(args[at]);
            if (!capture)
                return stop(args[at] + ": " + capture.error().message);
            captures.push_back(std::move(*capture));
        }
        stored = testing::store_captures(
            library, project, std::move(snapshot), captures.size(), [&](size_t at) { return captures[at]; });
    }
    if (!stored)
        return stop(stored.error().message);
    return 0;
}
