// Where Velmora reads its resources and keeps its data.
//
// Everything here is computed from a Platform snapshot so that every
// branch (macOS, Windows, other; packaged or development run) can be
// exercised on any machine. The real snapshot is taken once at start-up.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace velmora {

inline constexpr const char* APP_NAME = "Velmora";

namespace paths {

namespace fs = std::filesystem;

enum class OsKind { macos, windows, other };

// What the location rules need to know about the running system.
struct Platform {
    OsKind os = OsKind::other;
    bool frozen = false;                                 // packaged application
    fs::path home;                                       // the user's home folder
    fs::path cwd;                                        // working folder at start-up
    fs::path executable_dir;                             // folder of the running executable, links resolved
    fs::path packaged_resources;                         // resource folder reported by the package, or empty
    fs::path source_root;                                // top of the source tree (development runs)
    std::function<std::string(const std::string&)> env;  // "" when unset
};

// The running system, read once and cached.
const Platform& current_platform();

bool is_frozen(const Platform& p = current_platform());
bool prefer_user_selected_folders(const Platform& p = current_platform());
fs::path resource_root(const Platform& p = current_platform());
fs::path writable_root(const Platform& p = current_platform());

// "~" or "~/x" → home-relative; anything else unchanged.
fs::path expand_user(const std::string& text, const fs::path& home);

// Expand "~", make absolute against cwd, resolve links and dot components.
// The path need not exist.
fs::path resolve_path(const std::string& text, const fs::path& home, const fs::path& cwd);

// All locations and default folder texts, in the order they are formed.
struct Locations {
    fs::path BASE_DIR;
    fs::path DATA_DIR;
    fs::path THUMBS_DIR;
    fs::path DB_PATH;
    std::string DEFAULT_FOLDER;
    std::string DEFAULT_OUTPUT_FOLDER;
    fs::path TAMSEL_DEMO_DIR;
};

Locations compute_locations(const Platform& p);

// The locations of this run, computed on first use (at start-up) and fixed
// for the rest of the run.
const Locations& locations();

}  // namespace paths
}  // namespace velmora
