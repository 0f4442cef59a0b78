// The fake curl put in place of the real one for one test: run by the national and keyed source
// requests, or by the data-proxy client.
#pragma once

#include "tests/fakes/fake_curl.h"
#include "tests/fakes/keyed_sources.h"

#include <string>

namespace quillon_lib::energy_snapshot::testing {

// The fake curl the national and keyed source requests run.
class FakePublicCurl : public ampora::fakes::FakeCurl {
public:
    FakePublicCurl()
        : m_in_place(program())
    {
    }
    // Answers every request with `out` (the body and the status line curl writes after it).
    explicit FakePublicCurl(const std::string& out)
        : FakePublicCurl()
    {
        set(".out", out);
    }

private:
    ampora::fakes::KeyedCurlIs m_in_place;
};

// The fake curl the data-proxy client runs, with the proxy at an address nothing serves.
class FakeProxyCurl : public ampora::fakes::FakeCurl {
public:
    static constexpr const char* base = "https://proxy.example/api";
    FakeProxyCurl()
        : m_in_place(base, program())
    {
    }
    // Answers every request with `out`.
    explicit FakeProxyCurl(const std::string& out)
        : FakeProxyCurl()
    {
        set(".out", out);
    }

private:
    ampora::fakes::ProxyAt m_in_place;
};

}
