// Page pictures with known text, rendered by ImageMagick at test time.
#pragma once

#include "platform/process/child_wait.h"
#include "platform/runtime/block_on.h"
#include "tests/support/program_on_path.h"
#include "tests/support/temp_folder.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ampora::fakes {

// A white PNG page of `size` ("1000x400") with each text drawn in DejaVu Sans at 36 points, its
// baseline at the given "+x+y" place.
inline std::string render_page(
    const std::vector<std::pair<std::string, std::string>>& placed, const std::string& size = "1000x400")
{
    std::vector<std::string> arguments { "-size", size, "xc:white", "-font", "DejaVu-Sans", "-pointsize", "36", "-fill",
        "black" };
    for (auto& [where, text] : placed) {
        arguments.push_back("-annotate");
        arguments.push_back(where);
        arguments.push_back(text);
    }
    quillon_lib::library::testing::TempFolder folder;
    arguments.push_back((folder.path() / "page.png").string());
    process::Launch launch { ampora::testing::program_on_path("convert"), arguments,
        process::environment_subset({ "PATH", "HOME" }), process::Output::Discard, process::Output::Collect };
    auto finished = runtime::block_on(process::run_async(launch));
    if (!finished || !finished->success())
        throw std::runtime_error("convert failed: " + (finished ? finished->error_output : finished.error().message));
    return quillon_lib::library::testing::read_file(folder.path() / "page.png");
}

}
