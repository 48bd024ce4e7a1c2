// The sidecar profile a command writes in: --profile, or --naming, its
// earlier form that scripts still use.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "library/sidecar.h"
#include "words_language.h"

namespace velmora::cli {

struct ProfileOption {
    std::string key = std::string(sidecar::profiles().front().key);

    sidecar::Profile profile() const { return *sidecar::profile_from_key(key); }
    // With keywords in the CLI's words language.
    sidecar::Options options() const { return {profile(), words_language()}; }
};

// Adds --profile and --naming (either one), each needing `needs` when given.
void add_profile_option(CLI::App* cmd, ProfileOption& option, CLI::Option* needs = nullptr);

}  // namespace velmora::cli
