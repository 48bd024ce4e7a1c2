/*
 * Hands a path to the desktop's own opener: the Windows shell, Launch Services on macOS, or
 * xdg-open elsewhere. The macOS way calls through a table of function pointers, loaded from the
 * system frameworks or supplied by set_mac_functions, so it compiles without Apple headers.
 * CoreFoundation objects made on that way are owned by Released, which gives them back on errors
 * too. Failures the system reports are thrown as std::system_error, the category telling whose
 * error number it is.
 */
#include "platform/platform_utils.h"

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

#include "platform/path_text.h"
#include "platform/paths.h"

#if defined(_WIN32)
#include <shellapi.h>
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#if !defined(_WIN32) && !defined(__APPLE__)
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;
#endif

namespace velmora::platform_utils {

namespace fs = std::filesystem;

namespace {

constexpr const char* CORE_FOUNDATION = "/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation";
constexpr const char* APPLICATION_SERVICES =
    "/System/Library/Frameworks/ApplicationServices.framework/ApplicationServices";
constexpr std::uint32_t CF_UTF8_ENCODING = 0x08000100;
constexpr long CF_POSIX_PATH_STYLE = 0;

// Launch Services result codes (OSStatus) as error numbers.
class LaunchServicesCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "launch services"; }
    std::string message(int code) const override { return "Launch Services error " + std::to_string(code); }
};

// An error_code keeps only the address of its category and compares by it, so there must be one
// object that lives on.
const std::error_category& launch_services_category() {
    static const LaunchServicesCategory category;
    return category;
}

#if defined(_WIN32)
// Lets open_path_macos link on Windows, where it works only with a replaced table.
MacFunctions load_mac_functions() {
    throw std::system_error(std::make_error_code(std::errc::function_not_supported),
                            "Launch Services is only available on macOS");
}
#else
// errno is read first because dlerror may change it. Neither dlopen nor dlsym has to set errno, so
// zero becomes ENOENT rather than an error that says success.
[[noreturn]] void throw_load_error(const std::string& what) {
    const int err = errno != 0 ? errno : ENOENT;
    const char* detail = dlerror();
    throw std::system_error(err, std::generic_category(), detail ? what + " (" + detail + ")" : what);
}

void* open_framework(const char* path) {
    // Cleared so that an older failure is not reported as this one.
    errno = 0;
    void* handle = dlopen(path, RTLD_LAZY | RTLD_LOCAL);
    if (!handle) throw_load_error(std::string("could not load ") + path);
    return handle;
}

// The type comes from the table field, so the cast follows the signature declared in MacFunctions.
template <typename Function>
void bind(void* framework, const char* name, Function& out) {
    errno = 0;
    out = reinterpret_cast<Function>(dlsym(framework, name));
    if (!out) throw_load_error(std::string("could not find ") + name);
}

// The frameworks stay loaded for the rest of the run.
MacFunctions load_mac_functions() {
    void* core_foundation = open_framework(CORE_FOUNDATION);
    void* application_services = open_framework(APPLICATION_SERVICES);
    MacFunctions f{};
    bind(core_foundation, "CFStringCreateWithCString", f.CFStringCreateWithCString);
    bind(core_foundation, "CFURLCreateWithFileSystemPath", f.CFURLCreateWithFileSystemPath);
    bind(core_foundation, "CFRelease", f.CFRelease);
    bind(application_services, "LSOpenCFURLRef", f.LSOpenCFURLRef);
    return f;
}
#endif

// Only the pointer is kept, so a replacement table must outlive its use.
std::atomic<const MacFunctions*> replaced_functions{nullptr};

const MacFunctions& mac_functions() {
    if (const MacFunctions* f = replaced_functions.load()) return *f;
    // A failed load throws and is tried again on the next call.
    static const MacFunctions system_functions = load_mac_functions();
    return system_functions;
}

// Releases one CoreFoundation reference when the scope ends, however it ends.
class Released {
public:
    // Keeps the table too, so that the reference is released through the table that made it even
    // if another is set meanwhile.
    Released(const MacFunctions& f, const void* reference) : f_(f), reference_(reference) {}
    Released(const Released&) = delete;
    Released& operator=(const Released&) = delete;
    ~Released() {
        // CFRelease must not be given null, which is what a failed create leaves here.
        if (reference_) f_.CFRelease(reference_);
    }
    const void* get() const { return reference_; }

private:
    const MacFunctions& f_;
    const void* reference_;
};

[[noreturn]] void throw_invalid(const std::string& message) {
    throw std::system_error(std::make_error_code(std::errc::invalid_argument), message);
}

#if defined(_WIN32)
void open_with_shell(const fs::path& path) {
    // The default verb: what a double-click in Explorer does.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, nullptr, path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns a number in the guise of a handle, and only values above 32 mean
    // success.
    if (result <= 32)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "could not open " + utf8_of(path));
}
#elif !defined(__APPLE__)
// No shell is involved, so spaces and quotes in the path need no escaping. A normal return means
// only that the opener was started; its exit status is dropped.
void start_xdg_open(const fs::path& path) {
    std::string program = "xdg-open";
    std::string argument = utf8_of(path);
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (const int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ))
        throw std::system_error(err, std::generic_category(), program);
    // Nobody waits for the opener; reap it in the background so it does not
    // stay behind as a zombie.
    std::thread([pid] {
        while (waitpid(pid, nullptr, 0) == -1 && errno == EINTR) {
        }
    }).detach();
}
#endif

}  // namespace

// Iterating a path skips repeated separators and yields an empty last part for a trailing one:
// "a//b/./c/" gives a, b, ".", c and "", and comes out as "a/b/c". Parts that are ".." stay, and a
// path with nothing left becomes ".".
fs::path normal_form(const fs::path& path) {
    fs::path out;
    for (const fs::path& part : path) {
        if (part.empty() || part == ".") continue;
        out /= part;
    }
    if (out.empty()) out = ".";
    out.make_preferred();
    return out;
}

void set_mac_functions(const MacFunctions* functions) { replaced_functions.store(functions); }

void open_path_macos(const fs::path& path) {
    const MacFunctions& cf = mac_functions();
    const fs::path absolute =
        normal_form(paths::resolve_path(utf8_of(path), paths::current_platform().home, fs::current_path()));
    const std::string text = utf8_of(absolute);

    Released string(cf, cf.CFStringCreateWithCString(nullptr, text.c_str(), CF_UTF8_ENCODING));
    if (!string.get()) throw_invalid("could not create CFString for path: " + text);

    std::error_code ec;
    // With an error code, a missing file counts as no directory instead of throwing, and the
    // verdict is left to Launch Services.
    const bool is_directory = fs::is_directory(absolute, ec);
    // Declared after the string, so released before it.
    Released url(cf, cf.CFURLCreateWithFileSystemPath(nullptr, string.get(), CF_POSIX_PATH_STYLE,
                                                      is_directory ? 1 : 0));
    if (!url.get()) throw_invalid("could not create file URL for path: " + text);

    if (const std::int32_t status = cf.LSOpenCFURLRef(url.get(), nullptr); status != 0)
        throw std::system_error(status, launch_services_category(),
                                "Launch Services failed to open: " + text);
}

void open_path(const fs::path& path) {
#if defined(_WIN32)
    open_with_shell(normal_form(path));
#elif defined(__APPLE__)
    open_path_macos(path);
#else
    start_xdg_open(normal_form(path));
#endif
}

}  // namespace velmora::platform_utils
