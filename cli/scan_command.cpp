// `velmora-cli scan FOLDER`: analyse a folder into the catalogue.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <memory>
#include <string>

#include "commands.h"
#include "platform/text.h"
#include "row_output.h"
#include "scan/scan.h"

namespace velmora::cli {

namespace {

// The parser fills these; the callback copies them into scanner::ScanOptions, turning round the
// flags that switch something off.
struct ScanOptions {
    std::string folder;
    int threshold = 5;
    bool recursive = false;
    bool json = false;
    bool forget_hand = false;
    bool separate_raw = false;
    bool no_faces = false;
    bool no_bursts = false;
};

// Set by Ctrl-C; the scan finishes the files in progress and writes nothing.
std::atomic<bool> stop_requested{false};

// Does no more than store to the atomic, since printing or allocating is not allowed in a signal
// handler.
extern "C" void request_stop(int) { stop_requested = true; }

// Routes the first SIGINT to the stop flag for the life of the object; a
// second one ends the program as usual.
class StopOnInterrupt {
public:
    StopOnInterrupt() {
        // Clears a stop left by an earlier scan. This comes before the handler is installed, so
        // that a Ctrl-C arriving right afterwards is not wiped out.
        stop_requested = false;
        struct sigaction action {};
        action.sa_handler = request_stop;
        // Restores the default action as the handler is entered, which is what lets the second
        // Ctrl-C end the program.
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        // Keeps the action that was in force, for the destructor to put back.
        sigaction(SIGINT, &action, &previous_);
    }
    // A copy's destructor would put the old action back while the first object is still in use.
    StopOnInterrupt(const StopOnInterrupt&) = delete;
    StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;
    // Runs however the scope is left, by an exception too.
    ~StopOnInterrupt() { sigaction(SIGINT, &previous_, nullptr); }

private:
    struct sigaction previous_ {};
};

// A one-line bar redrawn in place; only worth drawing on a terminal.
void draw_progress(int done, int total) {
    constexpr int WIDTH = 30;
    // 7 of 20 gives 7 * 30 / 20 = 10 filled places; a total of 0 draws a full bar instead of
    // dividing by zero. `done` must stay within 0 and `total`, or a string length below would be
    // negative.
    const int filled = total ? done * WIDTH / total : WIDTH;
    // The carriage return draws over the previous bar; as `done` grows the text never gets
    // shorter, so nothing old is left at its end.
    std::cerr << "\r[" << std::string(filled, '#') << std::string(WIDTH - filled, '.') << "] " << done << "/"
              << total << std::flush;
    // Only a finished bar ends its line. A stopped scan leaves it open, which is why that message
    // begins with a newline.
    if (done == total) std::cerr << "\n";
}

void print_summary(const scanner::ScanSummary& s, bool json) {
    if (json) {
        // Here "failed" is the list itself, while the text form prints its size and then a line
        // per file. An empty faces_skipped becomes null.
        nlohmann::ordered_json out = {
            {"total", s.total},
            {"exact_groups", s.exact_groups},
            {"name_groups", s.name_groups},
            {"similar_groups", s.similar_groups},
            {"failed", failures_json(s.failed)},
            {"hand_kept", s.hand_kept},
            {"raw_companions", s.raw_companions},
            {"faces_skipped",
             s.faces_skipped.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(s.faces_skipped)}};
        std::cout << dump_json(out) << "\n";
        return;
    }
    std::cout << "total:          " << s.total << "\n"
              << "exact_groups:   " << s.exact_groups << "\n"
              << "name_groups:    " << s.name_groups << "\n"
              << "similar_groups: " << s.similar_groups << "\n"
              << "failed:         " << s.failed.size() << "\n";
    for (const auto& f : s.failed)
        std::cout << "  " << text::terminal_safe(f.file) << ": " << text::terminal_safe(f.reason) << "\n";
    std::cout << "hand_kept:      " << s.hand_kept << "\n"
              << "raw_companions: " << s.raw_companions << "\n";
}

// Said on the error stream whatever the output's form: the scan went on.
void warn_faces_skipped(const scanner::ScanSummary& s) {
    if (!s.faces_skipped.empty())
        std::cerr << "faces skipped: " << text::terminal_safe(s.faces_skipped) << "\n";
}

}  // namespace

void register_scan(CLI::App& app, int& status) {
    // The callback runs inside app.parse, after this function has returned. Its copy of the shared
    // pointer keeps alive the fields the options write to; `status` is held by reference and must
    // outlive the parse.
    auto opts = std::make_shared<ScanOptions>();
    auto* cmd =
        app.add_subcommand("scan", "Analyse a folder of photos and replace the catalogue with the result");
    cmd->add_option("folder", opts->folder, "Folder to scan (~ and relative paths allowed)")->required();
    cmd->add_option("--threshold", opts->threshold, "Similar-image threshold (Hamming distance)")
        ->check(CLI::Range(0, 64))
        ->capture_default_str();
    cmd->add_flag("--recursive", opts->recursive, "Include sub-folders");
    cmd->add_flag(
        "--json", opts->json,
        "Print the summary as JSON; failed lists the files that could not be read as "
        "{file, reason}, with path_bytes, the base64 of the name, when the name is not valid UTF-8");
    cmd->add_flag("--forget-hand-decisions", opts->forget_hand,
                  "Forget every verdict and star set by hand (they survive rescans otherwise); only a "
                  "scan that replaces the catalogue forgets them");
    cmd->add_flag("--separate-raw", opts->separate_raw,
                  "Keep a RAW file and a JPEG (or other picture) of the same name apart, one photo each; "
                  "by default they are one photo, the picture leading and the RAW file going with it");
    cmd->add_flag("--no-faces", opts->no_faces,
                  "Do not look for faces (closed eyes, faces out of focus): a little faster");
    cmd->add_flag("--no-bursts", opts->no_bursts,
                  "Keep the frames of a burst apart: by default frames one camera took at most 2 s apart "
                  "in one folder, of one scene, join one similar group");
    cmd->callback([opts, &status] {
        // Stands before the scan and outside the try block, so Ctrl-C is caught for the whole of
        // the scan and its reporting.
        StopOnInterrupt interrupt;
        scanner::ScanOptions scan;
        scan.similar_threshold = opts->threshold;
        scan.recursive = opts->recursive;
        // The bar goes to the error stream, so that stream is tested: with standard output sent to
        // a file it is still drawn.
        if (isatty(STDERR_FILENO)) scan.progress = draw_progress;
        scan.stop = &stop_requested;
        scan.forget_hand_decisions = opts->forget_hand;
        // The flags say what to leave out, the settings what to do: without --separate-raw,
        // pair_raw is true.
        scan.pair_raw = !opts->separate_raw;
        scan.faces = !opts->no_faces;
        scan.bursts = !opts->no_bursts;
        try {
            const scanner::ScanSummary summary = scanner::scan_folder_with(opts->folder, scan);
            // Goes to the error stream so that standard output holds nothing but the summary,
            // which --json users parse.
            if (opts->forget_hand) std::cerr << "forgot " << summary.hand_forgotten << " hand decisions\n";
            warn_faces_skipped(summary);
            print_summary(summary, opts->json);
            status = 0;
            // Failures alone do not fail the command: 0 photos with 3 failed gives status 1, but
            // 10 photos with 3 failed, or an empty folder, gives 0.
            if (summary.total == 0 && !summary.failed.empty()) {
                std::cerr << "none of the image files could be analysed (" << summary.failed.size()
                          << " failed); the catalogue is now empty\n";
                status = 1;
            }
        } catch (const scanner::ScanStopped&) {
            std::cerr << "\nscan stopped: the catalogue was left as it was\n";
            // The shell's convention for a program ended by SIGINT: 128 + 2.
            status = 130;
        }
    });
}

}  // namespace velmora::cli
