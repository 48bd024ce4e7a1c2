/*
 * Offers two spellings of one choice, the sidecar profile. Both options write into the same key of
 * the caller's ProfileOption, so the code that reads the profile after the parse need not know
 * which was typed.
 */
#include "profile_option.h"

#include <vector>

namespace velmora::cli {

// CLI11 keeps a reference to option.key, so `option` must outlive the parse.
void add_profile_option(CLI::App* cmd, ProfileOption& option, CLI::Option* needs) {
    std::vector<std::string> keys;
    std::string names;
    for (const sidecar::ProfileInfo& info : sidecar::profiles()) {
        keys.emplace_back(info.key);
        names += std::string(names.empty() ? "" : ", ") + std::string(info.key) + " (" +
                 std::string(info.example) + ")";
    }
    auto* profile = cmd->add_option("--profile", option.key, "Sidecars as editors read them: " + names)
                        ->check(CLI::IsMember(keys))
                        ->capture_default_str();
    // Exclusion matters because both options share one string: given together, one would overwrite
    // the other.
    auto* naming =
        cmd->add_option("--naming", option.key, "The earlier form of --profile: stem, or full for per-file")
            ->check(CLI::IsMember({"stem", "full"}))
            ->excludes(profile);
    if (needs) {
        profile->needs(needs);
        naming->needs(needs);
    }
}

}  // namespace velmora::cli
