// The secret protection's shared case table over DPAPI.
#include "platform/cases/secretcases.h"
#include "platform/win32/secrets.h"

namespace {

// Runs each shared secret case as a test of its own, with a new DPAPI core, so that no state
// passes between cases in the object.
class DpapiSecretCases : public ::testing::TestWithParam<cases::SecretCase> {};

TEST_P(DpapiSecretCases, Row)
{
    win32::DpapiSecretCore core;
    GetParam().run(core);
}

INSTANTIATE_TEST_SUITE_P(Secrets, DpapiSecretCases, ::testing::ValuesIn(cases::secretCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
