// The national services' addresses of this process.
#include "energy/sources/national_addresses.h"

#include "energy/services/address_book.h"
#include "energy/sources/source_facts.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

// The build's addresses as "service=address" pairs separated by spaces; a service it leaves out keeps the
// source table's address.
#ifndef AMPORA_NATIONAL_BASES
#define AMPORA_NATIONAL_BASES ""
#endif

namespace quillon_lib::energy_snapshot::supplemental {

namespace {

[[noreturn]] void not_in_table(std::string_view what, std::string_view key)
{
    std::fprintf(stderr, "The source table names no %.*s \"%.*s\".\n", int(what.size()), what.data(), int(key.size()),
        key.data());
    std::abort();
}

NationalAddresses build_addresses()
{
    NationalAddresses addresses;
    for (const ServiceFacts& service : national_services())
        addresses.emplace(service.key, service.address);
    std::string_view listed = AMPORA_NATIONAL_BASES;
    while (!listed.empty()) {
        const size_t end = listed.find(' ');
        const std::string_view pair = listed.substr(0, end);
        listed.remove_prefix(end == std::string_view::npos ? listed.size() : end + 1);
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos)
            continue;
        if (auto found = addresses.find(pair.substr(0, equals)); found != addresses.end())
            found->second = pair.substr(equals + 1);
    }
    return addresses;
}

AddressBook<NationalAddresses>& book()
{
    static AddressBook<NationalAddresses> book {
        build_addresses(),
        [](NationalAddresses& addresses, std::optional<std::string>& refused) {
            for (const ServiceFacts& service : national_services()) {
                const std::string variable = "AMPORA_" + std::string(service.setting);
                take_address_from_environment(variable.c_str(), addresses.find(service.key)->second, refused);
            }
        },
    };
    return book;
}

}

NationalAddresses national_addresses() { return book().current(); }

std::string national_address(std::string_view service)
{
    const NationalAddresses addresses = book().current();
    const auto found = addresses.find(service);
    if (found == addresses.end())
        not_in_table("national service", service);
    return found->second;
}

ampora::Result<void> load_national_addresses() { return book().check(); }

const std::string& credit_site(std::string_view placeholder)
{
    static const std::map<std::string, std::string, std::less<>> sites = [] {
        std::map<std::string, std::string, std::less<>> read;
        for (const SiteFacts& facts : credit_sites()) {
            const char* named = std::getenv(std::string(facts.variable).c_str());
            read.emplace(facts.key, named && *named ? std::string_view(named) : facts.site);
        }
        return read;
    }();
    const auto found = sites.find(placeholder);
    if (found == sites.end())
        not_in_table("credit site", placeholder);
    return found->second;
}

NationalAddresses testing::replace_national_addresses(NationalAddresses addresses)
{
    return book().replace(std::move(addresses));
}

NationalAddresses testing::every_service_at(const std::string& base)
{
    NationalAddresses addresses;
    for (const ServiceFacts& service : national_services())
        addresses.emplace(service.key, base);
    return addresses;
}

}
