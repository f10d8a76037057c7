// Owns the program's windows beside the main window. Each kind of window is registered once with the function
// that makes it (the composition root does that); it is made when first asked for, lives until the registry
// goes, and answers for all of them whether one that blocks the windows behind it is open.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <vector>

namespace kk::gui {

class WindowRegistry {
public:
    enum class Blocks { No, Yes };

    WindowRegistry() = default;
    ~WindowRegistry() { clear(); }
    WindowRegistry(const WindowRegistry &) = delete;
    WindowRegistry &operator=(const WindowRegistry &) = delete;

    // How windows of type W are made. `blocks`: while W is visible the main window accepts no input and
    // background work pauses.
    template <class W> void add(std::function<std::unique_ptr<W>()> make, Blocks blocks = Blocks::No) {
        Entry &e = entry(typeid(W), true);
        e.make = [make = std::move(make)]() -> std::unique_ptr<QWidget> { return make(); };
        e.blocks = blocks == Blocks::Yes;
    }
    template <class W> bool has() const { return find_entry(typeid(W)) != nullptr; }
    // The window, made on first use; throws when W was never registered.
    template <class W> W &get() { return static_cast<W &>(window(typeid(W))); }
    // The window when it has been made, else null.
    template <class W> W *find() const {
        const Entry *e = find_entry(typeid(W));
        return e && e->window ? static_cast<W *>(e->window.get()) : nullptr;
    }

    // A window that blocks the others is shown.
    bool modal_open() const;
    // Destroys the windows, the newest first.
    void clear();

private:
    struct Entry {
        std::type_index type;
        std::function<std::unique_ptr<QWidget>()> make;
        bool blocks = false;
        std::unique_ptr<QWidget> window;
        int made_as = 0;
    };
    Entry &entry(std::type_index t, bool create);
    const Entry *find_entry(std::type_index t) const;
    QWidget &window(std::type_index t);

    std::vector<std::unique_ptr<Entry>> entries_;
    int made_ = 0;
};

} // namespace kk::gui
