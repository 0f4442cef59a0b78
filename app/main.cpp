// The program's entry point: secrets out of the environment first, then the shell.
#include "app/run.h"
#include "app/startup_secrets.h"
#include "platform/runtime/allocator.h"

#include <string_view>

int main(int argc, char** argv)
{
    quillon_lib::credentials::initialise_startup_secrets();
    ampora::runtime::set_allocator_policy();
    auto automation = quillon_lib::Automation::Refused;
    for (int index = 1; index < argc; ++index)
        if (std::string_view(argv[index]) == "--automation")
            automation = quillon_lib::Automation::Allowed;
    quillon_lib::run({}, automation);
}
