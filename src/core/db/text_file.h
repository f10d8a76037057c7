// Line-oriented UTF-8 text files with byte-order mark: the program's own text files. The reader refuses a file
// without the mark. Errors are thrown as std::runtime_error.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace kk::db {

// Closes the stream when it goes; a constructor that throws after opening it leaks nothing.
struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

class TTextFileBase {
public:
    virtual ~TTextFileBase() = default;
};

class TTextFileReader : public TTextFileBase {
public:
    explicit TTextFileReader(const std::string &filename);
    TTextFileReader(const TTextFileReader &) = delete;
    TTextFileReader &operator=(const TTextFileReader &) = delete;

    // The next line without its line end (CR LF, LF or a lone CR).
    std::string ReadLine();
    // The same, keeping at most `max` bytes: a longer line is read to its end and given back empty, with
    // *zu_lang set.
    std::string ReadLine(std::size_t max, bool *zu_lang);
    bool EndOfFile();

private:
    FilePtr frtext_;
};

class TTextFileWriter : public TTextFileBase {
public:
    // appendfile false: creates or empties the file and writes the byte-order mark; true: appends to an existing file.
    TTextFileWriter(const std::string &filename, bool appendfile);
    TTextFileWriter(const TTextFileWriter &) = delete;
    TTextFileWriter &operator=(const TTextFileWriter &) = delete;

    void WriteLine(const std::string &s);

private:
    FilePtr fwtext_;
    std::string name_;
};

} // namespace kk::db
