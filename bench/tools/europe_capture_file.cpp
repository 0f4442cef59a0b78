// Writes the benchmarks' real-size Europe capture as a capture file, for the page benchmark's seeder.
//   ampora_europe_capture_file <capture.json>
#include "bench/europe_capture.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: ampora_europe_capture_file <capture.json>\n", stderr);
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << quillon_lib::energy_snapshot::write_snapshot(ampora::bench::europe(3u << 20), ampora::json::Layout::Compact);
    out.close();
    if (!out) {
        std::fprintf(stderr, "Could not write %s.\n", argv[1]);
        return 1;
    }
    return 0;
}
