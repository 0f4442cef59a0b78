// The program's entry point: secrets out of the environment first, then the shell.
#include "app/run.h"
#include "app/startup_secrets.h"

int main()
{
    quillon_lib::credentials::initialise_startup_secrets();
    quillon_lib::run();
}
