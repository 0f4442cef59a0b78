// The sample workspace, parsed from its text on first use.
#include "engine/catalog.h"

#include "engine/record_reader.h"

#include <stdexcept>

namespace quillon_engine {

namespace {

Catalog parse_sample_workspace()
{
    auto catalog = read_catalog_text(sample_workspace_text());
    // The text is part of the build, so a failure is a fault of the build and not of any input.
    if (!catalog)
        throw std::logic_error("valid sample workspace: " + catalog.error().message);
    return std::move(catalog).value();
}

}

const Catalog& CatalogHandle::operator*() const
{
    static const Catalog catalog = parse_sample_workspace();
    return catalog;
}

}
