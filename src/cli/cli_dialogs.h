// Messages of the core as lines on stderr: "KIND: text", with the LF CR line breaks of a text written as " | ".
// Questions are answered No (Abort, Cancel) unless the user passed --yes.
#pragma once

#include <functional>
#include <ostream>

#include "ui/dialogs.h"

namespace kk::cli {

class CliDialogs final : public kk::ui::Dialogs {
public:
    CliDialogs(std::ostream &err, bool yes) : err_(err), yes_(yes) {}

    void information(const std::string &text) override;
    void warning(const std::string &text) override;
    void error(const std::string &text) override;
    bool question(const std::string &text) override;
    kk::ui::Answer question_cancel(const std::string &text) override;
    bool confirm(const std::string &text) override;
    std::optional<std::string> input(const std::string &caption, const std::string &prompt,
                                     const std::string &initial) override;
    std::optional<std::string> choose_folder(const std::string &title, const std::string &start) override;

    // Counts of what was shown, so commands can tell failure from success.
    int warnings() const { return warnings_; }
    int errors() const { return errors_; }

    static std::string one_line(const std::string &text);

    // Called before each message line (a progress line on the terminal clears itself).
    std::function<void()> vor_zeile;

private:
    void line(const char *kind, const std::string &text);
    std::ostream &err_;
    bool yes_;
    int warnings_ = 0;
    int errors_ = 0;
};

} // namespace kk::cli
