/*
 * Reads and writes the program's line-based text files. The reader opens the file through the
 * platform, hands the descriptor to a stdio stream and rejects it unless it starts with the
 * byte-order mark. A new file from the writer starts with that mark. Each line ends with CR LF and
 * is flushed at once.
 */
#include "db/text_file.h"

#include <cerrno>
#include <stdexcept>

#include "platform/files.h"
#include "platform/regular_open.h"

namespace kk::db {

static std::runtime_error io_error(const std::string &name, int err) {
    return std::runtime_error(name + ": " + platform::error_text(err));
}

TTextFileReader::TTextFileReader(const std::string &filename) {
    std::string fehler;
    platform::FileHandle f = platform::open_regular(filename, &fehler);
    if (!f.valid())
        throw std::runtime_error(fehler);
    frtext_.reset(::fdopen(f.fd(), "rb"));
    if (!frtext_.get())
        throw io_error(filename, errno);
    // Released only once the stream owns the descriptor.
    f.release();
    unsigned char bom[3] = {0, 0, 0};
    const std::size_t n = std::fread(bom, 1, 3, frtext_.get());
    // A file shorter than three bytes fails too. After this the stream stands at the first byte of
    // text.
    if (n != 3 || bom[0] != 0xEF || bom[1] != 0xBB || bom[2] != 0xBF)
        throw std::runtime_error("Datei " + filename +
                                 " hat eine falsche Zeichenkodierung und kann daher nicht geladen werden!");
}

std::string TTextFileReader::ReadLine() {
    return ReadLine(std::string::npos, nullptr);
}

// At end of file this returns an empty string, like an empty line; EndOfFile tells the two apart.
std::string TTextFileReader::ReadLine(std::size_t max, bool *zu_lang) {
    std::string line;
    bool lang = false;
    for (;;) {
        const int c = std::getc(frtext_.get());
        if (c == EOF)
            break;
        if (c == '\n')
            break;
        if (c == '\r') {
            const int d = std::getc(frtext_.get());
            if (d != '\n' && d != EOF)
                std::ungetc(d, frtext_.get());
            break;
        }
        if (lang)
            continue;
        // With max 3, "abcde" sets the flag at 'd'. The rest is skipped to the line end and "" is
        // returned.
        if (line.size() >= max) {
            lang = true;
            std::string().swap(line);
            continue;
        }
        line.push_back(static_cast<char>(c));
    }
    // Tells a read failure from the end of file, which also ended the loop.
    if (std::ferror(frtext_.get()))
        throw std::runtime_error("Lesefehler");
    if (zu_lang)
        *zu_lang = lang;
    return line;
}

// Peeks one byte and pushes it back, so the next ReadLine still sees it.
bool TTextFileReader::EndOfFile() {
    const int c = std::getc(frtext_.get());
    if (c == EOF)
        return true;
    std::ungetc(c, frtext_.get());
    return false;
}

TTextFileWriter::TTextFileWriter(const std::string &filename, bool appendfile) : name_(filename) {
    if (appendfile) {
        if (!platform::file_exists(filename))
            throw io_error(filename, ENOENT);
        fwtext_.reset(std::fopen(filename.c_str(), "ab"));
    } else {
        fwtext_.reset(std::fopen(filename.c_str(), "wb"));
    }
    if (!fwtext_.get())
        throw io_error(filename, errno);
    // An appended file gets no mark; it is expected to have one already.
    if (!appendfile && std::fwrite("\xEF\xBB\xBF", 1, 3, fwtext_.get()) != 3)
        throw io_error(filename, errno);
}

// Flushing each line keeps what was written on disk if the program stops later.
void TTextFileWriter::WriteLine(const std::string &s) {
    if (std::fwrite(s.data(), 1, s.size(), fwtext_.get()) != s.size() ||
        std::fwrite("\r\n", 1, 2, fwtext_.get()) != 2 || std::fflush(fwtext_.get()) != 0)
        throw io_error(name_, errno);
}

} // namespace kk::db
