/*
 * Works out where the program finds its resources and keeps its data. current_platform() gathers
 * the facts of the running system, and compute_locations() turns such a Platform into concrete
 * paths, so the rules can be run with other values than the real ones. Both current_platform() and
 * locations() keep their first result for the life of the process, so later changes to the
 * environment or the working folder do not move the paths in locations().
 */
#include "platform/paths.h"

#include <cstdlib>
#include <system_error>

#include "platform/path_text.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>

#include <climits>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace velmora::paths {

namespace {

OsKind running_os() {
#if defined(_WIN32)
    return OsKind::windows;
#elif defined(__APPLE__)
    return OsKind::macos;
#else
    return OsKind::other;
#endif
}

// Environment values as UTF-8 text.
std::string getenv_text(const std::string& name) {
#if defined(_WIN32)
    const wchar_t* v = _wgetenv(std::filesystem::path(name).c_str());
    return v ? utf8_of(fs::path(v)) : std::string();
#else
    const char* v = std::getenv(name.c_str());
    return v ? std::string(v) : std::string();
#endif
}

fs::path home_folder() {
#if defined(_WIN32)
    std::string h = getenv_text("USERPROFILE");
    return h.empty() ? fs::path("C:\\") : path_from_utf8(h);
#else
    std::string h = getenv_text("HOME");
    // The account database is asked only when HOME is unset or empty.
    if (!h.empty()) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
#endif
}

fs::path executable_folder() {
    std::error_code ec;
#if defined(_WIN32)
    wchar_t buf[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    return fs::weakly_canonical(fs::path(std::wstring(buf, n)), ec).parent_path();
#elif defined(__APPLE__)
    char buf[PATH_MAX];
    uint32_t size = sizeof buf;
    // A nonzero result means the path did not fit the buffer.
    if (_NSGetExecutablePath(buf, &size) != 0) return fs::current_path(ec);
    return fs::weakly_canonical(fs::path(buf), ec).parent_path();
#else
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path(ec);
    return fs::weakly_canonical(exe, ec).parent_path();
#endif
}

// With the program in /usr/bin this looks for /usr/share/velmora. An empty result means there is
// no such folder, and resource_root() then falls back to the program's own folder.
fs::path packaged_resource_folder(OsKind os, const fs::path& exe_dir) {
    // A macOS bundle keeps its resources in Contents/Resources beside
    // Contents/MacOS; an installed Linux package in share/velmora beside
    // bin; on Windows they lie beside the executable.
    std::error_code ec;
    fs::path res;
    if (os == OsKind::macos) res = exe_dir.parent_path() / "Resources";
    if (os == OsKind::other) res = exe_dir.parent_path() / "share" / "velmora";
    if (!res.empty() && fs::is_directory(res, ec)) return res;
    return {};
}

}  // namespace

const Platform& current_platform() {
    static const Platform platform = [] {
        Platform p;
        p.os = running_os();
#ifdef VELMORA_PACKAGED
        p.frozen = true;
#endif
        p.home = home_folder();
        std::error_code ec;
        p.cwd = fs::current_path(ec);
        p.executable_dir = executable_folder();
        // Needs os and executable_dir, so both are set before it.
        p.packaged_resources = packaged_resource_folder(p.os, p.executable_dir);
        // The build passes the top of the source tree this program was built from.
        p.source_root = path_from_utf8(VELMORA_SOURCE_ROOT);
        p.env = getenv_text;
        return p;
    }();
    return platform;
}

bool is_frozen(const Platform& p) { return p.frozen; }

bool prefer_user_selected_folders(const Platform& p) { return is_frozen(p) && p.os == OsKind::macos; }

fs::path expand_user(const std::string& text, const fs::path& home) {
    if (text == "~") return home;
    // Only the bare "~" and "~/" forms are expanded; "~name/x" stays a relative path. The
    // separator is dropped with the tilde, because joining an absolute "/x" would discard `home`.
    if (text.size() >= 2 && text[0] == '~' && (text[1] == '/' || text[1] == '\\'))
        return home / path_from_utf8(text.substr(2));
    return path_from_utf8(text);
}

fs::path resolve_path(const std::string& text, const fs::path& home, const fs::path& cwd) {
    fs::path p = expand_user(text, home);
    if (p.is_relative()) p = cwd / p;
    std::error_code ec;
    // Accepts a path whose last parts do not exist yet, as with a data folder before its first
    // use. On an error the path is only tidied as text.
    fs::path resolved = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : resolved;
}

fs::path resource_root(const Platform& p) {
    std::error_code ec;
    if (is_frozen(p)) {
        if (!p.packaged_resources.empty()) return p.packaged_resources;
        return p.executable_dir;
    }
    fs::path top = fs::weakly_canonical(p.source_root, ec);
    return ec ? p.source_root : top;
}

fs::path writable_root(const Platform& p) {
    const std::string custom = p.env("VELMORA_DATA_DIR");
    // The override wins for packaged and unpackaged programs alike; a relative value counts from
    // the working folder.
    if (!custom.empty()) return resolve_path(custom, p.home, p.cwd);
    // Run unpackaged, the program keeps its data in the source tree.
    if (!is_frozen(p)) return resource_root(p);
    switch (p.os) {
        case OsKind::macos:
            return p.home / "Library" / "Application Support" / APP_NAME;
        case OsKind::windows: {
            std::string base = p.env("LOCALAPPDATA");
            if (base.empty()) base = p.env("APPDATA");
            return (base.empty() ? p.home : path_from_utf8(base)) / APP_NAME;
        }
        case OsKind::other: {
            // An installed program cannot write beside itself (/usr/bin):
            // the XDG data folder, whose value counts only when absolute.
            const fs::path xdg = path_from_utf8(p.env("XDG_DATA_HOME"));
            // An unset variable gives an empty path, which is not absolute, so it takes the
            // ~/.local/share branch too.
            return (xdg.is_absolute() ? xdg : p.home / ".local" / "share") / APP_NAME;
        }
    }
    // Reached only if `os` holds none of the listed values.
    return resource_root(p);
}

Locations compute_locations(const Platform& p) {
    Locations l;
    l.BASE_DIR = resource_root(p);
    // With VELMORA_DATA_DIR set to /srv/v, the database path becomes /srv/v/data/tessary.db. The
    // paths are only computed; no folder is created here.
    l.DATA_DIR = writable_root(p) / "data";
    l.THUMBS_DIR = l.DATA_DIR / "thumbs";
    l.DB_PATH = l.DATA_DIR / "tessary.db";
    // A packaged macOS program gets no default folders from here, so code that reads these two
    // fields must allow for that.
    if (!prefer_user_selected_folders(p)) {
        l.DEFAULT_FOLDER = utf8_of(p.home / "Pictures");
        // The suffix is not ASCII, so the name goes through path_from_utf8() rather than the
        // system's narrow encoding.
        l.DEFAULT_OUTPUT_FOLDER =
            utf8_of(p.home / "Desktop" / path_from_utf8(std::string(APP_NAME) + "输出"));
    }
    l.TAMSEL_DEMO_DIR = l.BASE_DIR / "sample_data" / "Tamsel-APP-202606";
    return l;
}

const Locations& locations() {
    static const Locations l = compute_locations(current_platform());
    return l;
}

}  // namespace velmora::paths
