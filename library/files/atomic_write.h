// A file replaced or created whole from bytes handed over in pieces, for a text too long to be held
// whole: the pieces go to a ".write-<uuid>" temporary beside it, which `commit` renames over the
// name. A write let go before that, failed or not, removes its temporary, and the file stays as it was.
#pragma once

#include "library/files/dir.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon_lib::library::files {

class AtomicWrite {
public:
    // Starts the temporary in `folder`, which must outlive the write.
    [[nodiscard]] static Result<AtomicWrite> begin(const Dir& folder, std::string_view name, Flush flush = Flush::Yes);

    AtomicWrite(AtomicWrite&& other) noexcept;
    AtomicWrite& operator=(AtomicWrite&& other) noexcept;
    ~AtomicWrite();

    [[nodiscard]] Result<void> append(std::string_view bytes);
    // The bytes appended so far.
    uint64_t size() const { return m_size; }
    // Flushes the bytes, renames the temporary over the name and flushes the folder (the flushes
    // unless told not to). After a failure the temporary is gone and the file is as it was.
    [[nodiscard]] Result<void> commit();

private:
    AtomicWrite(const Dir& folder, std::string name, std::string temporary, ampora::fs::UniqueFd fd, Flush flush);
    void discard();

    const Dir* m_folder = nullptr;
    std::string m_name;
    std::string m_temporary;
    ampora::fs::UniqueFd m_fd;
    Flush m_flush = Flush::Yes;
    uint64_t m_size = 0;
};

}
