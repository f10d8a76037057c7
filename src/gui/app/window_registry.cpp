/*
 * Looks up entries by a linear search over their type index, makes a window through its entry's
 * maker the first time it is asked for, and numbers each window as it is made so that clear can
 * destroy them in the reverse order of making.
 */
#include "gui/app/window_registry.h"

#include <algorithm>

namespace kk::gui {

WindowRegistry::Entry &WindowRegistry::entry(std::type_index t, bool create) {
    for (auto &e : entries_)
        if (e->type == t)
            return *e;
    if (!create)
        throw std::logic_error(std::string("window not registered: ") + t.name());
    // An entry made here has no maker yet; add fills it in, so a type only looked up with create
    // set to false never reaches this line.
    entries_.push_back(std::make_unique<Entry>(Entry{t, {}, false, nullptr, 0}));
    return *entries_.back();
}

const WindowRegistry::Entry *WindowRegistry::find_entry(std::type_index t) const {
    for (const auto &e : entries_)
        if (e->type == t)
            return e.get();
    return nullptr;
}

QWidget &WindowRegistry::window(std::type_index t) {
    Entry &e = entry(t, false);
    if (!e.window) {
        e.window = e.make();
        // The counter only grows, so a higher number means made later: A made first gets 1, B then
        // 2, and clear resets B before A.
        e.made_as = ++made_;
    }
    return *e.window;
}

bool WindowRegistry::modal_open() const {
    for (const auto &e : entries_) {
        const QWidget *w = e->window.get();
        if (w && e->blocks && w->isVisible())
            return true;
    }
    return false;
}

void WindowRegistry::clear() {
    std::vector<Entry *> made;
    for (auto &e : entries_)
        if (e->window)
            made.push_back(e.get());
    std::sort(made.begin(), made.end(), [](const Entry *a, const Entry *b) { return a->made_as > b->made_as; });
    for (Entry *e : made)
        e->window.reset();
}

} // namespace kk::gui
