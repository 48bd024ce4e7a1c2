// velmora-cli: the engine without a window.
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <exception>
#include <iostream>
#include <string>

#include "catalogue/db.h"
#include "commands.h"
#include "platform/path_text.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "usage_error.h"

namespace {

// CLI11 takes a mistyped subcommand for a stray argument; name it as what it is.
bool unknown_subcommand(const CLI::App& app, int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') return false;
    try {
        app.get_subcommand(argv[1]);
        return false;
    } catch (const CLI::OptionNotFound&) {
        std::cerr << "error: unknown subcommand \"" << velmora::text::terminal_safe(argv[1])
                  << "\"; run velmora-cli --help for the list\n";
        return true;
    }
}

// Tells the other Velmora processes which command this is, and says so
// when this one has to wait for another's write to the catalogue.
void name_this_process(int argc, char** argv) {
    velmora::db::name_this_process(std::string("velmora-cli ") + (argc > 1 ? argv[1] : ""));
    velmora::db::set_wait_policy([](std::chrono::milliseconds waited, const std::string& holder) {
        // Once per wait, after a moment: short waits pass unremarked.
        static thread_local bool said = false;
        if (waited < std::chrono::milliseconds(500))
            said = false;
        else if (!said) {
            said = true;
            std::cerr << "waiting: " << holder << " is using the catalogue\n";
        }
        return waited < velmora::db::DEFAULT_WAIT;
    });
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Velmora command line: analyse, scan and list photos without the window"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("velmora-cli ") + VELMORA_VERSION);
    int status = 0;
    velmora::cli::register_commands(app, status);
    // The parser's refusals read like every other error of the program. Its
    // text (which begins the message) may quote an argument, a file name.
    app.failure_message([](const CLI::App* failed, const CLI::Error& e) {
        const std::string what = e.what();
        return "error: " + velmora::text::terminal_safe(what) +
               CLI::FailureMessage::simple(failed, e).substr(what.size());
    });
    if (unknown_subcommand(app, argc, argv)) return 2;
    name_this_process(argc, argv);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end well; every mistake in the command line is status 2.
        return app.exit(e) == 0 ? 0 : 2;
    } catch (const velmora::cli::UsageError& e) {
        std::cerr << "error: " << velmora::text::terminal_safe(e.what()) << "\n";
        return 2;
    } catch (const SQLite::Exception& e) {
        std::cerr << "error: catalogue "
                  << velmora::text::terminal_safe(velmora::utf8_of(velmora::paths::locations().DB_PATH))
                  << ": "
                  << velmora::text::terminal_safe(
                         e.getErrorCode() == SQLITE_BUSY
                             ? velmora::db::writer_now() +
                                   " is using the catalogue and did not finish in time"
                             : e.what())
                  << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "error: " << velmora::text::terminal_safe(e.what()) << "\n";
        return 1;
    }
    return status;
}
