// The live-price and German projection fakes as a program of their own, for tests that start the
// real program from outside (the page's end-to-end tests): it prints one JSON line with the
// settings to give the program, then serves until its standard input closes.
//
//   fake_live_sources <day> <access token>
//   {"AMPORA_ZENTHAL_BASE":"https://127.0.0.1:...","AMPORA_NETZ_IDENTITY_BASE":...,
//    "AMPORA_NETZ_DATA_BASE":...,"CURL_CA_BUNDLE":"<file>"}
#include "tests/fakes/live_sources.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fake_live_sources <YYYY-MM-DD> <access token>\n");
        return 2;
    }
    ampora::fakes::LivePriceService prices(argv[1]);
    ampora::fakes::NetzServices netz(argv[1], argv[2]);
    std::string bundle
        = (std::filesystem::temp_directory_path() / ("fake-live-sources-" + std::to_string(::getpid()) + ".pem"))
              .string();
    ampora::fakes::write_ca_bundle(bundle, { &prices.http(), &netz.identity, &netz.data });
    std::cout << R"({"AMPORA_ZENTHAL_BASE":")" << prices.base() << R"(","AMPORA_NETZ_IDENTITY_BASE":")"
              << netz.identity.url("") << R"(","AMPORA_NETZ_DATA_BASE":")" << netz.data.url("")
              << R"(","CURL_CA_BUNDLE":")" << bundle << "\"}" << std::endl;
    char ignored[256];
    while (::read(STDIN_FILENO, ignored, sizeof ignored) > 0) { }
    std::filesystem::remove(bundle);
    return 0;
}
