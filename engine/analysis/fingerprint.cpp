/*
 * Computes SHA-256 digests as hexadecimal text, from a file or from bytes in memory. Both entry
 * points feed a Digest and then call hex once; that call finalises the OpenSSL context, so nothing
 * may be added after it. The file handle and the context sit in unique_ptrs with their own
 * deleters, so both are released when a read error or a stop throws midway.
 */
#include "analysis/fingerprint.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "analysis/errors.h"

namespace velmora::analysis {

namespace {

constexpr std::size_t BLOCK_SIZE = 1 << 20;

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct FreeDigest {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// Takes the error number by value, so that building the message cannot overwrite errno before it
// is used.
[[noreturn]] void throw_io(int error, const std::filesystem::path& path) {
    throw ImageIOError(std::string(std::strerror(error)) + ": '" + path.string() + "'");
}

// A SHA-256 digest fed block by block.
class Digest {
public:
    Digest() : ctx_(EVP_MD_CTX_new()) {
        if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("SHA-256 digest unavailable");
    }
    void add(const unsigned char* data, std::size_t size) { EVP_DigestUpdate(ctx_.get(), data, size); }
    // The digest as 64 lower-case hexadecimal digits.
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(ctx_.get(), digest, &length);
        static constexpr char HEX[] = "0123456789abcdef";
        std::string text;
        for (unsigned int i = 0; i < length; ++i) {
            // High half first, so the byte 0xA3 is written "a3".
            text += HEX[digest[i] >> 4];
            text += HEX[digest[i] & 15];
        }
        return text;
    }

private:
    std::unique_ptr<EVP_MD_CTX, FreeDigest> ctx_;
};

}  // namespace

std::string sha256_file(const std::filesystem::path& path, const std::atomic<bool>* stop) {
    std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.string().c_str(), "rb"));
    if (!file) throw_io(errno, path);
    Digest digest;
    std::vector<unsigned char> block(BLOCK_SIZE);
    for (;;) {
        // A file of many gigabytes takes minutes; a stop must not wait for it.
        if (stop && stop->load()) throw AnalysisStopped();
        const std::size_t got = std::fread(block.data(), 1, block.size(), file.get());
        // A short block is still added; only a count of zero ends the loop, and ferror then tells
        // a failed read from the end of the file.
        if (got == 0) {
            if (std::ferror(file.get())) throw_io(errno, path);
            break;
        }
        digest.add(block.data(), got);
    }
    return digest.hex();
}

std::string sha256_bytes(const std::vector<unsigned char>& bytes) {
    Digest digest;
    digest.add(bytes.data(), bytes.size());
    return digest.hex();
}

}  // namespace velmora::analysis
