// The file operations a tag rewrite uses, behind an interface so tests can make any of them fail (disk full,
// rename refused), and the rewrite itself: a temporary file in the original's folder that replaces the original
// only when it is complete, on disk and checked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

#include "tags/tag_types.h"

namespace kk::tags {

// Thin wrappers of the POSIX calls; each returns false (or -1) and leaves errno set on failure.
class DateiOps {
public:
    virtual ~DateiOps() = default;
    // Creates a new file that must not exist yet (O_EXCL); returns the descriptor or -1.
    virtual int create_new(const std::string &path, mode_t mode);
    virtual int open_read(const std::string &path);
    virtual long long read_at(int fd, void *buf, std::size_t n, std::uint64_t offset);
    // Writes all n bytes at offset.
    virtual bool write_at(int fd, const void *buf, std::size_t n, std::uint64_t offset);
    virtual bool sync(int fd);
    virtual bool rename(const std::string &from, const std::string &to);
    virtual bool unlink(const std::string &path);
    virtual bool sync_folder(const std::string &folder);
    virtual void close(int fd);
    // Opens an existing file for writing in place (a file with several names changed under all of them).
    virtual int open_write(const std::string &path);
    virtual bool truncate(int fd, std::uint64_t size);
    // Makes sure the file system holds room for `size` bytes of the file before it is written in place.
    virtual bool reserve(int fd, std::uint64_t size);

    // The operations of the running system.
    static DateiOps &standard();
};

// What a rewrite does with a file that has further names (hard links): refuse (the caller asks the user first),
// change the one file under all its names, or give this name a copy of its own with the new content.
enum class HardlinkWahl : std::uint8_t { Fragen, Alle, Trennen };

// The number of names of a file (links followed); 1 when it cannot be told.
unsigned namen_anzahl(const std::string &path);
// The text of the refusal and of the question about a file with further names.
std::string text_weitere_namen(const std::string &path);

// Puts right what rewrites stopped by a kill left in `folder`: temporary files are removed, and a file with several
// names whose new content was being copied into it gets the complete new content. Only files whose writer is
// gone are touched. Every rewrite does this first in its folder.
void reste_aufraeumen(const std::string &folder, DateiOps &ops);

// One rewrite of a media file. `beginnen` follows a symbolic link to the file it names (the link stays), opens
// the original for reading and creates the temporary file beside it. The caller appends the new content,
// then `abschliessen` flushes the temporary file, lets the caller check it, gives it the original's permissions
// and renames it over the original. Whatever fails, the original is left as it was and the temporary file is
// removed (also when the object is destroyed without `abschliessen`).
//
// A file with further names is refused unless `wahl` says what to do. With `Alle` the checked new content is first
// renamed to a hidden ".kkredo" file (from then on it counts as written) and then copied into the file where it
// lies, so every name shows it; a kill during that copy is finished from the .kkredo file by the next rewrite in
// that folder.
class SichereNeuschreibung {
public:
    explicit SichereNeuschreibung(DateiOps &ops, HardlinkWahl wahl = HardlinkWahl::Fragen) : ops_(ops), wahl_(wahl) {}
    ~SichereNeuschreibung();
    SichereNeuschreibung(const SichereNeuschreibung &) = delete;
    SichereNeuschreibung &operator=(const SichereNeuschreibung &) = delete;

    // `tmpname` makes the temporary file's name from the real file's path (it is called again if the name exists).
    bool beginnen(const std::string &filename, const std::function<std::string(const std::string &)> &tmpname);

    const std::string &ziel() const { return ziel_; } // the real file (links resolved)
    const std::string &tmpdatei() const { return tmp_; }
    std::uint64_t quellgroesse() const { return quellgroesse_; }
    int quelle_fd() const { return quelle_; }
    int tmp_fd() const { return tmp_fd_; }

    long long quelle_lesen(void *buf, std::size_t n, std::uint64_t offset);
    bool anfuegen(const void *buf, std::size_t n);
    // Copies `laenge` bytes of the original from `offset` through `puffer` (pieces of its size), reporting progress.
    bool kopieren(std::uint64_t offset, std::uint64_t laenge, std::string &puffer, std::size_t stueck,
                  const PcbTagUserProcess &cb, const std::string &inf, long long gesamt);
    std::uint64_t geschrieben() const { return geschrieben_; }

    // True when the temporary file holds at `tmp_offset` exactly the original's `laenge` bytes from `quell_offset`
    // (the audio came through unchanged).
    bool bereich_gleich(std::uint64_t tmp_offset, std::uint64_t quell_offset, std::uint64_t laenge);
    // Reads `n` bytes of the temporary file as it is on disk.
    bool tmp_lesen(std::string &out, std::uint64_t offset, std::size_t n);

    // Flushes, runs `pruefen` on the temporary file (false stops the rewrite), renames, flushes the folder.
    bool abschliessen(const std::function<bool(const std::string &tmp, std::string &warum)> &pruefen);
    // Removes the temporary file (if any) and closes everything.
    void verwerfen();

    const std::string &fehler() const { return fehler_; }
    // True when the rewrite was refused because the file has further names and no choice was given.
    bool weitere_namen() const { return weitere_namen_; }

private:
    bool fail(const std::string &text);
    bool an_ort_einsetzen();
    DateiOps &ops_;
    std::string ziel_, ordner_, tmp_, fehler_;
    int quelle_ = -1, tmp_fd_ = -1;
    std::uint64_t quellgroesse_ = 0, geschrieben_ = 0;
    mode_t modus_ = 0644;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::uint64_t dev_ = 0, ino_ = 0, namen_ = 1;
    HardlinkWahl wahl_;
    bool fertig_ = false;
    bool weitere_namen_ = false;
};

} // namespace kk::tags
