/*
 * CliDialogs implements the core's dialogs as stream output: every message and question goes
 * through line(), which first calls the optional vor_zeile hook, then writes "KIND: text" with
 * line breaks collapsed by one_line and flushes. Warnings and errors are counted so commands can
 * judge their outcome. Yes/no questions return the --yes flag, while input and folder choice
 * always return nullopt.
 */
#include "cli_dialogs.h"

namespace kk::cli {

std::string CliDialogs::one_line(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n' || c == '\r') {
            // LF CR (and CR LF, and lone breaks) become one separator.
            if (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r') && text[i + 1] != c)
                ++i;
            out += " | ";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

void CliDialogs::line(const char *kind, const std::string &text) {
    if (vor_zeile)
        vor_zeile();
    err_ << kind << ": " << one_line(text) << '\n';
    // Flushed at once so each line appears before any output that follows it.
    err_.flush();
}

void CliDialogs::information(const std::string &text) {
    line("Information", text);
}

void CliDialogs::warning(const std::string &text) {
    ++warnings_;
    line("Warnung", text);
}

void CliDialogs::error(const std::string &text) {
    ++errors_;
    line("Fehler", text);
}

bool CliDialogs::question(const std::string &text) {
    line("Frage", text);
    return yes_;
}

kk::ui::Answer CliDialogs::question_cancel(const std::string &text) {
    line("Frage", text);
    return yes_ ? kk::ui::Answer::Yes : kk::ui::Answer::No;
}

bool CliDialogs::confirm(const std::string &text) {
    line("Frage", text);
    return yes_;
}

std::optional<std::string> CliDialogs::input(const std::string &caption, const std::string &prompt,
                                             const std::string &) {
    line("Frage", caption + "\n\r" + prompt);
    // No text can be entered here, whatever --yes says.
    return std::nullopt;
}

std::optional<std::string> CliDialogs::choose_folder(const std::string &title, const std::string &) {
    line("Frage", title);
    return std::nullopt;
}

} // namespace kk::cli
