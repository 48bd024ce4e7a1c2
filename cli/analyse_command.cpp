// `velmora-cli analyse FILE... [--json]`: the analysis record of each file, or
// the reason it could not be analysed.
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analysis/errors.h"
#include "analysis/record.h"
#include "analysis/review.h"
#include "commands.h"
#include "platform/text.h"
#include "row_output.h"

namespace velmora::cli {

namespace {

using analysis::ImageRecord;

// register_analyse shares this through a shared_ptr: CLI11 writes the fields while it parses,
// after register_analyse has returned.
struct Options {
    std::vector<std::string> files;
    bool json = false;
};

// One file's result: a record, or a failure kind and its text.
struct Outcome {
    // The name as given on the command line. It stays filled when the analysis fails, so a failure
    // can still say which file it belongs to.
    std::string file;
    // Stays default-made after a failure. to_json and print_text both test `failure` and return
    // before they read it.
    ImageRecord record;
    std::string failure;  // "io" or "unidentified"; empty on success
    std::string message;
};

// Turns the two expected exceptions into a filled-in Outcome, so one unreadable file does not stop
// the loop in register_analyse. Any other exception passes through and ends the command.
Outcome analyse(const std::string& file, const analysis::FaceFinder& faces) {
    Outcome outcome{file, {}, {}, {}};
    try {
        // Assigned only when process_image returns. A throw leaves the record empty and one of the
        // handlers below fills `failure`, so a record and a failure never come together.
        outcome.record = analysis::process_image(file, nullptr, &faces);
    } catch (const analysis::ImageIOError& e) {
        outcome.failure = "io";
        outcome.message = e.what();
    } catch (const analysis::UnidentifiedImageError& e) {
        outcome.failure = "unidentified";
        outcome.message = e.what();
    }
    return outcome;
}

// ordered_json keeps keys in the order they are inserted, so the order written here is the order
// printed.
nlohmann::ordered_json to_json(const Outcome& o) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // A reader of the array tells the two shapes apart by the `failure` key, which a successful
    // object never has.
    if (!o.failure.empty()) {
        put_path(out, "path", o.file);
        out["failure"] = o.failure;
        out["message"] = o.message;
        return out;
    }
    const ImageRecord& r = o.record;
    put_path(out, "path", r.path);
    // update() adds to the object that already holds the path, so the path stays first. `_thumb`
    // gives the thumbnail's byte count, not its bytes. A face list that is absent and one that is
    // empty both come out as the same empty list; faces_text keeps them apart.
    out.update(nlohmann::ordered_json{{"name", r.name},
                                      {"ext", r.ext},
                                      {"size_bytes", r.size_bytes},
                                      {"width", r.width},
                                      {"height", r.height},
                                      {"sha256", r.sha256},
                                      {"dhash", r.dhash},
                                      {"blur_score", r.blur_score},
                                      {"brightness", r.brightness},
                                      {"contrast", r.contrast},
                                      {"saturation", r.saturation},
                                      {"quality_score", r.quality_score},
                                      {"category", r.category},
                                      {"review_status", std::string(status_key(r.review_status))},
                                      {"tags", analysis::sorted_tags(r.tags)},
                                      {"star_rating", r.star_rating},
                                      {"_thumb", r._thumb.size()},
                                      {"thumb_width", r.thumb_width},
                                      {"thumb_height", r.thumb_height},
                                      {"faces", faces_json(r.faces.value_or(std::vector<Face>{}))},
                                      {"focus", focus_json(r.focus)}});
    return out;
}

// Rounds as printf does: 80.5 gives 80.50 and 310.456 gives 310.46. snprintf cuts a number too
// long for the buffer instead of writing past it.
std::string two_decimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// "2: 120,80 96x96 eyes open, sharpness 310.5; …", "none" or "not looked for".
std::string faces_text(const std::optional<std::vector<Face>>& faces) {
    // No value means no search was made; an empty list means a search that found nobody. This test
    // must come first, as the next line dereferences.
    if (!faces) return "not looked for";
    if (faces->empty()) return "none";
    std::string text = std::to_string(faces->size()) + ":";
    for (const Face& f : *faces) {
        // The text ends in a colon only before the first face, since each face ends with its
        // sharpness. So two faces give "2: …; …" without counting the loop. `eyes_closed` has
        // three states, and the test for no value has to come before the dereference.
        text += (text.back() == ':' ? " " : "; ") + std::to_string(f.x) + "," + std::to_string(f.y) + " " +
                std::to_string(f.width) + "x" + std::to_string(f.height) + " eyes " +
                (!f.eyes_closed   ? "not judged"
                 : *f.eyes_closed ? "closed"
                                  : "open") +
                ", sharpness " + two_decimals(f.sharpness);
    }
    return text;
}

// "detail 0.84 at 1200,800 240x240" (the sharpest region) or "not measured".
std::string focus_text(const std::optional<Focus>& focus) {
    if (!focus) return "not measured";
    return "detail " + two_decimals(focus->detail) + " at " + std::to_string(focus->x) + "," +
           std::to_string(focus->y) + " " + std::to_string(focus->width) + "x" +
           std::to_string(focus->height);
}

// Names, messages and values all pass through terminal_safe, because a file name may hold line
// breaks or control characters that would upset the two-space layout or the terminal.
void print_text(const Outcome& o) {
    std::cout << text::terminal_safe(o.file) << "\n";
    if (!o.failure.empty()) {
        // Whatever is not "io" reads as an unidentified image, so a third failure kind set in
        // analyse() would need its own wording here.
        std::cout << "  failed (" << (o.failure == "io" ? "I/O failure" : "unidentified image")
                  << "): " << text::terminal_safe(o.message) << "\n";
        return;
    }
    const ImageRecord& r = o.record;
    // Every value is made into text first, so that a single loop can pad and escape them all. The
    // order here is the printed order.
    const std::pair<const char*, std::string> lines[] = {
        {"path", r.path},
        {"name", r.name},
        {"ext", r.ext},
        {"size_bytes", std::to_string(r.size_bytes)},
        {"width", std::to_string(r.width)},
        {"height", std::to_string(r.height)},
        {"sha256", r.sha256},
        {"dhash", r.dhash},
        {"blur_score", two_decimals(r.blur_score)},
        {"brightness", two_decimals(r.brightness)},
        {"contrast", two_decimals(r.contrast)},
        {"saturation", two_decimals(r.saturation)},
        {"quality_score", two_decimals(r.quality_score)},
        {"category", r.category},
        {"review_status", std::string(status_key(r.review_status))},
        {"tags", analysis::sorted_tags(r.tags)},
        {"star_rating", std::to_string(r.star_rating)},
        {"thumbnail", std::to_string(r.thumb_width) + " x " + std::to_string(r.thumb_height) + ", " +
                          std::to_string(r._thumb.size()) + " bytes"},
        {"faces", faces_text(r.faces)},
        {"focus", focus_text(r.focus)},
    };
    for (const auto& [key, value] : lines) {
        // Pads keys to 15 columns: "ext" gets 12 spaces and "quality_score" gets 2. A key longer
        // than 15 characters would make the unsigned subtraction wrap round to a huge count, and
        // the string constructor would throw.
        std::cout << "  " << key << std::string(15 - std::string(key).size(), ' ')
                  << text::terminal_safe(value) << "\n";
    }
}

}  // namespace

void register_analyse(CLI::App& app, int& status) {
    auto options = std::make_shared<Options>();
    auto* cmd = app.add_subcommand("analyse", "Analyse image files one by one and print their records");
    cmd->add_option("files", options->files, "Image files to analyse")->required();
    cmd->add_flag("--json", options->json,
                  "Print a JSON array: one object per file with the record's fields (tags as stored text, "
                  "_thumb as the thumbnail's byte count, focus as list --json gives it) or path, failure (io "
                  "/ unidentified) and message; "
                  "a path that is not valid UTF-8 also comes as path_bytes, the base64 of its bytes");
    // The copied shared_ptr keeps the options alive until the callback runs. `status` is held by
    // reference, so the caller's int must outlive the parse.
    cmd->callback([options, &status] {
        nlohmann::ordered_json results = nlohmann::ordered_json::array();
        // Starts at success and is only ever raised to 1 in the loop, so one failed file among
        // many decides the exit status even when later files succeed.
        status = 0;
        // One finder serves all the files, and it is made here rather than at registration so that
        // other subcommands do not build it.
        const analysis::FaceFinder faces;
        // Goes to stderr to keep the JSON on stdout parseable. Missing face search leaves the exit
        // status alone.
        if (const std::string why = faces.unavailable(); !why.empty())
            std::cerr << "faces skipped: " << text::terminal_safe(why) << "\n";
        for (const auto& file : options->files) {
            const Outcome outcome = analyse(file, faces);
            if (!outcome.failure.empty()) status = 1;
            if (options->json)
                results.push_back(to_json(outcome));
            else
                print_text(outcome);
        }
        // Text appears file by file, but the JSON is one array and can be written only after the
        // last file. An exception that escapes the loop therefore leaves no JSON at all.
        if (options->json) std::cout << dump_json(results) << "\n";
    });
}

}  // namespace velmora::cli
