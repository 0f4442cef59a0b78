// The energy-provider companion's entry: hands the command line and the process's streams to the run.
#include "companion/run.h"

#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return ampora::companion::run(arguments, ampora::companion::Process::current());
}
