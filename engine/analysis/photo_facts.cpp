#include "analysis/photo_facts.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exiv2/exiv2.hpp>
#include <limits>
#include <mutex>
#include <string_view>

#include "platform/mapped_file.h"

namespace velmora::analysis {

namespace fs = std::filesystem;

namespace {

// The metadata library parses XMP packets through a parser that must be set
// up once before threads use it. Its own messages are silenced: they name no
// file, and a photo whose metadata it cannot read simply has no facts.
void ensure_metadata_library() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    text.erase(text.find_last_not_of(" \t\r\n") + 1);
    return text.substr(first);
}

// The value of `key` as text, or empty when the file lacks it.
std::string text_of(const Exiv2::ExifData& exif, const char* key) {
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    return found == exif.end() ? std::string() : trimmed(found->toString());
}

std::optional<Exiv2::Rational> rational_of(const Exiv2::ExifData& exif, const char* key) {
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    if (found == exif.end() || found->count() == 0) return std::nullopt;
    const Exiv2::Rational value = found->toRational();
    // An unsigned denominator above the signed range comes out negative.
    if (value.second <= 0 || value.first < 0) return std::nullopt;
    return value;
}

std::optional<double> number_of(const Exiv2::ExifData& exif, const char* key) {
    const auto value = rational_of(exif, key);
    if (!value || value->first == 0) return std::nullopt;
    return std::round(static_cast<double>(value->first) / value->second * 100) / 100;
}

// Below half a second the nearest 1/N ("1/500"); from there on seconds,
// whole or with one decimal ("2", "0.8").
std::string exposure_text(const Exiv2::Rational& value) {
    const double seconds = static_cast<double>(value.first) / value.second;
    char text[32];
    if (seconds > 0 && seconds < 0.5) {
        std::snprintf(text, sizeof text, "1/%.0f", 1 / seconds);
    } else if (std::abs(seconds - std::round(seconds)) < 0.05) {
        std::snprintf(text, sizeof text, "%.0f", seconds);
    } else {
        std::snprintf(text, sizeof text, "%.1f", seconds);
    }
    return text;
}

int days_in_month(int year, int month) {
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : DAYS[month - 1];
}

// "YYYY:MM:DD HH:MM:SS" to "YYYY-MM-DDTHH:MM:SS", with ".ss" (up to
// nanoseconds) and "+hh:mm" when given; empty for a time that is not one
// (all zeros, blanks, February 30th, a 60th second).
std::string iso_time(const std::string& exif_time, const std::string& fraction, const std::string& offset) {
    int y, mo, d, h, mi, s;
    if (std::sscanf(exif_time.c_str(), "%4d:%2d:%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6 || y <= 0 ||
        mo < 1 || mo > 12 || d < 1 || d > days_in_month(y, mo) || h < 0 || h > 23 || mi < 0 || mi > 59 ||
        s < 0 || s > 59)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, h, mi, s);
    std::string out = text;
    if (!fraction.empty() && fraction.size() <= 9 &&
        fraction.find_first_not_of("0123456789") == std::string::npos)
        out += "." + fraction;
    if (offset.size() == 6 && (offset[0] == '+' || offset[0] == '-') && offset[3] == ':') out += offset;
    return out;
}

std::string file_time(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Big-endian unsigned number of `bytes` bytes at `at`.
std::uint64_t big_endian(std::span<const unsigned char> content, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | content[at + i];
    return value;
}

// Whether content in boxes (HEIF, AVIF, CR3 and other ISO media files, told
// by "ftyp" at byte 4) has top-level boxes that all end within it. The
// metadata library walks a box to its declared end a few bytes at a time,
// keeping every step, so one box claiming more than the file holds would
// cost it minutes and gigabytes.
bool boxes_fit(std::span<const unsigned char> content) {
    if (content.size() < 8 || big_endian(content, 4, 4) != 0x66747970) return true;  // not boxes
    std::size_t at = 0;
    while (content.size() - at >= 8) {
        std::uint64_t size = big_endian(content, at, 4);
        if (size == 0) return true;  // the last box, to the end of the file
        if (size == 1) {             // a 64-bit size follows the type
            if (content.size() - at < 16) return false;
            size = big_endian(content, at + 8, 8);
        }
        if (size < 8 || size > content.size() - at) return false;
        at += size;
    }
    return at == content.size();
}

}  // namespace

PhotoFacts read_metadata_facts(std::span<const unsigned char> content) {
    PhotoFacts facts;
    if (content.empty() || !boxes_fit(content)) return facts;
    ensure_metadata_library();
    try {
        const auto image = Exiv2::ImageFactory::open(content.data(), static_cast<long>(content.size()));
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        facts.captured_at = iso_time(text_of(exif, "Exif.Photo.DateTimeOriginal"),
                                     text_of(exif, "Exif.Photo.SubSecTimeOriginal"),
                                     text_of(exif, "Exif.Photo.OffsetTimeOriginal"));
        facts.make = text_of(exif, "Exif.Image.Make");
        facts.model = text_of(exif, "Exif.Image.Model");
        // The body's serial number: the standard field, else the maker's
        // own, which the library finds by its generic key.
        facts.serial = text_of(exif, "Exif.Photo.BodySerialNumber");
        if (const auto serial = Exiv2::serialNumber(exif); facts.serial.empty() && serial != exif.end())
            facts.serial = trimmed(serial->toString());
        facts.lens = text_of(exif, "Exif.Photo.LensModel");
        if (const auto exposure = rational_of(exif, "Exif.Photo.ExposureTime");
            exposure && exposure->first > 0)
            facts.exposure_time = exposure_text(*exposure);
        facts.f_number = number_of(exif, "Exif.Photo.FNumber");
        facts.focal_length_mm = number_of(exif, "Exif.Photo.FocalLength");
        if (const auto iso = exif.findKey(Exiv2::ExifKey("Exif.Photo.ISOSpeedRatings"));
            iso != exif.end() && iso->count() > 0 && iso->toLong() > 0 &&
            iso->toLong() <= std::numeric_limits<int>::max())
            facts.iso = static_cast<int>(iso->toLong());
    } catch (const Exiv2::AnyError&) {
        // No metadata the library can read: the facts stay empty.
    }
    if (!facts.captured_at.empty()) facts.captured_at_source = "exif";
    return facts;
}

PhotoFacts read_photo_facts(const fs::path& path) {
    // Mapped rather than read: the metadata library looks at a few parts of
    // the file, and a RAW file may be tens of megabytes.
    const MappedFile file(path);
    PhotoFacts facts = read_metadata_facts(file.bytes());
    if (facts.captured_at.empty()) {
        facts.captured_at = file_time(path);
        facts.captured_at_source = "file";
    }
    return facts;
}

}  // namespace velmora::analysis
