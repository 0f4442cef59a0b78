// Removing the day indexes the catalogue keeps beside captures, so that a benchmark's next listing or
// history request reads every capture again, once the background writer has written what it had.
#pragma once

#include "energy/catalogue/index_write_back.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ampora::bench {

inline void drop_day_indexes(const std::vector<std::filesystem::path>& captures)
{
    quillon_lib::library::energy::IndexWriteBack::shared().wait();
    for (const auto& file : captures) {
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
            if (entry.path().filename().string().starts_with(".history-days-v1-"))
                std::filesystem::remove(entry.path());
        }
    }
}

}
