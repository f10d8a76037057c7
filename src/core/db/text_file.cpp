#include "db/text_file.h"

#include <cerrno>
#include <stdexcept>

#include "platform/files.h"

namespace kk::db {

static std::runtime_error io_error(const std::string &name, int err) {
    return std::runtime_error(name + ": " + platform::error_text(err));
}

TTextFileReader::TTextFileReader(const std::string &filename) {
    frtext_ = std::fopen(filename.c_str(), "rb");
    if (!frtext_)
        throw io_error(filename, errno);
    fopen_ = true;
    unsigned char bom[3] = {0, 0, 0};
    const std::size_t n = std::fread(bom, 1, 3, frtext_);
    if (n != 3 || bom[0] != 0xEF || bom[1] != 0xBB || bom[2] != 0xBF)
        throw std::runtime_error("Datei " + filename +
                                 " hat eine falsche Zeichenkodierung und kann daher nicht geladen werden!");
}

TTextFileReader::~TTextFileReader() {
    if (fopen_)
        std::fclose(frtext_);
}

std::string TTextFileReader::ReadLine() {
    std::string line;
    for (;;) {
        const int c = std::getc(frtext_);
        if (c == EOF)
            break;
        if (c == '\n')
            break;
        if (c == '\r') {
            const int d = std::getc(frtext_);
            if (d != '\n' && d != EOF)
                std::ungetc(d, frtext_);
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    if (std::ferror(frtext_))
        throw std::runtime_error("Lesefehler");
    return line;
}

bool TTextFileReader::EndOfFile() {
    const int c = std::getc(frtext_);
    if (c == EOF)
        return true;
    std::ungetc(c, frtext_);
    return false;
}

TTextFileWriter::TTextFileWriter(const std::string &filename, bool appendfile) : name_(filename) {
    if (appendfile) {
        if (!platform::file_exists(filename))
            throw io_error(filename, ENOENT);
        fwtext_ = std::fopen(filename.c_str(), "ab");
    } else {
        fwtext_ = std::fopen(filename.c_str(), "wb");
    }
    if (!fwtext_)
        throw io_error(filename, errno);
    fopen_ = true;
    if (!appendfile && std::fwrite("\xEF\xBB\xBF", 1, 3, fwtext_) != 3)
        throw io_error(filename, errno);
}

TTextFileWriter::~TTextFileWriter() {
    if (fopen_)
        std::fclose(fwtext_);
}

void TTextFileWriter::WriteLine(const std::string &s) {
    if (std::fwrite(s.data(), 1, s.size(), fwtext_) != s.size() || std::fwrite("\r\n", 1, 2, fwtext_) != 2 ||
        std::fflush(fwtext_) != 0)
        throw io_error(name_, errno);
}

} // namespace kk::db
