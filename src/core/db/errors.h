// The two kinds of failure the database classes raise: assertions (a lock not held, a row state that cannot be)
// and errors raised inside an operation that reach its caller.
#pragma once

#include <stdexcept>
#include <string>

namespace kk::db {

// An internal consistency failure. `source()` names the module that detected it.
class AssertionFailure : public std::logic_error {
public:
    AssertionFailure(const std::string &message, std::string source, int line = 0)
        : std::logic_error(message), source_(std::move(source)), line_(line) {}
    const std::string &source() const { return source_; }
    int line() const { return line_; }

private:
    std::string source_;
    int line_;
};

// An error raised by a row operation (for example a row-info text that cannot be set).
class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kk::db
