// The index windows as the running program holds them: the progress window, the build over it, the creation
// window and index management, connected to the main window's "Index" button, its first-start offer and its
// modal guard.
#pragma once

#include <memory>

#include "index/index_build.h"
#include "indexerstellen.h"
#include "indexverwaltung.h"
#include "statusframe.h"

namespace kk::gui {

class TMainform;

class Indexfenster {
public:
    // Creates the windows as children of `mainform` and sets its hooks.
    explicit Indexfenster(TMainform &mainform);
    // Takes the hooks back and closes the windows before the build they work on goes.
    ~Indexfenster();
    Indexfenster(const Indexfenster &) = delete;
    Indexfenster &operator=(const Indexfenster &) = delete;

    Tstatusframe &statusframe() { return *statusframe_; }
    Tindexerstellen &indexerstellen() { return *indexerstellen_; }
    Tindexverwaltung &indexverwaltung() { return *indexverwaltung_; }

private:
    TMainform &mainform_;
    Tstatusframe *statusframe_;
    std::unique_ptr<kk::indexing::TIndexerstellung> erstellung_;
    Tindexerstellen *indexerstellen_;
    Tindexverwaltung *indexverwaltung_;
};

} // namespace kk::gui
