#include "tags/datei_ops.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/helper_files.h"
#include "platform/paths.h"

namespace kk::tags {

namespace pf = kk::platform;

int DateiOps::create_new(const std::string &path, mode_t mode) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
}

int DateiOps::open_read(const std::string &path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

long long DateiOps::read_at(int fd, void *buf, std::size_t n, std::uint64_t offset) {
    // The descriptor is only lent to the handle for the read: released, not closed.
    pf::FileHandle geliehen(fd);
    long long r = geliehen.read_at(offset, buf, n);
    geliehen.release();
    return r;
}

bool DateiOps::write_at(int fd, const void *buf, std::size_t n, std::uint64_t offset) {
    // Lent like the read: a write that makes no progress fails as a full device.
    pf::FileHandle geliehen(fd);
    bool ok = geliehen.write_at(offset, buf, n);
    geliehen.release();
    return ok;
}

bool DateiOps::sync(int fd) {
    return ::fsync(fd) == 0;
}
bool DateiOps::rename(const std::string &from, const std::string &to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}
bool DateiOps::unlink(const std::string &path) {
    return ::unlink(path.c_str()) == 0;
}
bool DateiOps::sync_folder(const std::string &folder) {
    return pf::sync_folder(folder);
}
void DateiOps::close(int fd) {
    if (fd >= 0)
        ::close(fd);
}

int DateiOps::open_write(const std::string &path) {
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
}
bool DateiOps::truncate(int fd, std::uint64_t size) {
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}
bool DateiOps::reserve(int fd, std::uint64_t size) {
    if (size == 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0)
        return true;
    // A file system that cannot reserve room leaves the check to the writes.
    return errno == EOPNOTSUPP || errno == ENOSYS;
}

DateiOps &DateiOps::standard() {
    static DateiOps ops;
    return ops;
}

namespace {

constexpr std::string_view endung_tmp = "kktmp";
constexpr std::string_view endung_redo = "kkredo";

// The rewrite waiting to be copied into the file `ino` of the folder: ".<name>.<ino>.<pid>-<n>.kkredo". The name
// is cut shorter than elsewhere so the inode number always fits.
std::string redo_name(const std::string &ordner, std::string_view name, std::uint64_t ino) {
    std::size_t n = std::min<std::size_t>(name.size(), 160);
    while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        --n;
    char hex[24];
    std::snprintf(hex, sizeof hex, ".%llx", static_cast<unsigned long long>(ino));
    return pf::hidden_temp_name(ordner, std::string(name.substr(0, n)) + hex, endung_redo);
}

// The inode number a .kkredo file's name carries; 0 when there is none.
std::uint64_t redo_inode(std::string_view pfad) {
    std::string_view name = pf::extract_file_name(pfad);
    if (!name.ends_with(endung_redo))
        return 0;
    name.remove_suffix(endung_redo.size() + 1);
    const std::size_t tag = name.rfind('.');
    if (tag == std::string_view::npos)
        return 0;
    name = name.substr(0, tag);
    const std::size_t p = name.rfind('.');
    if (p == std::string_view::npos)
        return 0;
    return std::strtoull(std::string(name.substr(p + 1)).c_str(), nullptr, 16);
}

// Copies `groesse` bytes from `von` into `ziel` where it lies, cuts it to that size and flushes it.
bool inhalt_einsetzen(DateiOps &ops, int von, std::uint64_t groesse, int ziel, int &err) {
    constexpr std::size_t stueck = 1 << 20;
    std::string puffer(static_cast<std::size_t>(std::min<std::uint64_t>(stueck, std::max<std::uint64_t>(groesse, 1))),
                       '\0');
    for (std::uint64_t pos = 0; pos < groesse;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(puffer.size(), groesse - pos));
        const long long r = ops.read_at(von, puffer.data(), n, pos);
        if (r != static_cast<long long>(n) || !ops.write_at(ziel, puffer.data(), n, pos)) {
            err = r < 0 || r == static_cast<long long>(n) ? errno : EIO;
            return false;
        }
        pos += n;
    }
    if (!ops.truncate(ziel, groesse) || !ops.sync(ziel)) {
        err = errno;
        return false;
    }
    return true;
}

} // namespace

unsigned namen_anzahl(const std::string &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 1;
    return static_cast<unsigned>(st.st_nlink);
}

std::string text_weitere_namen(const std::string &path) {
    return path + " hat weitere Namen (harte Verknüpfungen): dieselbe Datei steht auch unter einem anderen Namen "
                  "auf dem Datenträger.";
}

void reste_aufraeumen(const std::string &folder, DateiOps &ops) {
    pf::sweep_orphaned_helpers(folder, endung_tmp, [&](const std::string &pfad, int) { ops.unlink(pfad); });
    pf::sweep_orphaned_helpers(folder, endung_redo, [&](const std::string &pfad, int fd) {
        // The file the new content belongs to: the one in this folder with the inode the name carries.
        const std::uint64_t ino = redo_inode(pfad);
        struct stat eigen {};
        if (ino == 0 || ::fstat(fd, &eigen) != 0)
            return;
        for (const std::string &name : pf::list_files(folder)) {
            const std::string ziel = pf::path_join(folder, name);
            struct stat st {};
            if (ziel == pfad || ::lstat(ziel.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != ino ||
                st.st_dev != eigen.st_dev)
                continue;
            const int z = ops.open_write(ziel);
            int err = 0;
            const bool ok = z >= 0 && inhalt_einsetzen(ops, fd, static_cast<std::uint64_t>(eigen.st_size), z, err);
            ops.close(z);
            if (!ok)
                return; // kept for the next try
            break;
        }
        ops.unlink(pfad);
        ops.sync_folder(folder);
    });
}

SichereNeuschreibung::~SichereNeuschreibung() {
    if (!fertig_)
        verwerfen();
}

bool SichereNeuschreibung::fail(const std::string &text) {
    fehler_ = text;
    verwerfen();
    return false;
}

bool SichereNeuschreibung::beginnen(const std::string &filename,
                                    const std::function<std::string(const std::string &)> &tmpname) {
    // A link is followed: the file it names is rewritten in its own folder and the link keeps pointing at it.
    char real[PATH_MAX];
    if (!::realpath(filename.c_str(), real))
        return fail(filename + ": " + pf::error_text(errno));
    ziel_ = real;
    ordner_ = std::string(pf::extract_file_dir(ziel_));
    if (ordner_.empty())
        ordner_ = "/";
    // What killed rewrites left in this folder goes first (a file with several names may be finished by it).
    reste_aufraeumen(ordner_, ops_);
    quelle_ = ops_.open_read(ziel_);
    if (quelle_ < 0)
        return fail(ziel_ + ": " + pf::error_text(errno));
    struct stat st {};
    if (::fstat(quelle_, &st) != 0 || !S_ISREG(st.st_mode))
        return fail(ziel_ + ": " + pf::error_text(errno ? errno : EINVAL));
    quellgroesse_ = static_cast<std::uint64_t>(st.st_size);
    modus_ = st.st_mode & 07777;
    uid_ = st.st_uid;
    gid_ = st.st_gid;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    namen_ = st.st_nlink;
    if (namen_ > 1 && wahl_ == HardlinkWahl::Fragen) {
        weitere_namen_ = true;
        return fail(text_weitere_namen(filename));
    }
    // An existing file of the temporary name is never opened or appended to: another name is tried.
    for (int versuch = 0; versuch < 50; ++versuch) {
        std::string name = tmpname(ziel_);
        tmp_fd_ = ops_.create_new(name, 0600);
        if (tmp_fd_ >= 0) {
            tmp_ = name;
            // The lock tells a later rewrite in this folder that the file's writer is still at work.
            ::flock(tmp_fd_, LOCK_EX | LOCK_NB);
            return true;
        }
        if (errno != EEXIST)
            return fail(name + ": " + pf::error_text(errno));
    }
    return fail(ziel_ + ": " + pf::error_text(EEXIST));
}

long long SichereNeuschreibung::quelle_lesen(void *buf, std::size_t n, std::uint64_t offset) {
    return ops_.read_at(quelle_, buf, n, offset);
}

bool SichereNeuschreibung::anfuegen(const void *buf, std::size_t n) {
    if (n == 0)
        return true;
    if (!ops_.write_at(tmp_fd_, buf, n, geschrieben_)) {
        fehler_ = tmp_ + ": " + pf::error_text(errno);
        return false;
    }
    geschrieben_ += n;
    return true;
}

bool SichereNeuschreibung::kopieren(std::uint64_t offset, std::uint64_t laenge, std::string &puffer, std::size_t stueck,
                                    const PcbTagUserProcess &cb, const std::string &inf, long long gesamt) {
    if (puffer.size() < stueck)
        puffer.resize(stueck);
    if (cb)
        cb(0, 0, inf);
    std::uint64_t done = 0;
    while (done < laenge) {
        if (cb)
            cb(gesamt, static_cast<long long>(done), inf);
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(stueck, laenge - done));
        long long r = ops_.read_at(quelle_, puffer.data(), n, offset + done);
        if (r < 0) {
            fehler_ = ziel_ + ": " + pf::error_text(errno);
            return false;
        }
        if (r == 0)
            break;
        if (!anfuegen(puffer.data(), static_cast<std::size_t>(r)))
            return false;
        done += static_cast<std::uint64_t>(r);
    }
    return true;
}

bool SichereNeuschreibung::tmp_lesen(std::string &out, std::uint64_t offset, std::size_t n) {
    int fd = ops_.open_read(tmp_);
    if (fd < 0)
        return false;
    out.assign(n, '\0');
    long long r = ops_.read_at(fd, out.data(), n, offset);
    ops_.close(fd);
    return r == static_cast<long long>(n);
}

bool SichereNeuschreibung::bereich_gleich(std::uint64_t tmp_offset, std::uint64_t quell_offset, std::uint64_t laenge) {
    if (quell_offset > quellgroesse_ || laenge > quellgroesse_ - quell_offset || tmp_offset > geschrieben_ ||
        laenge > geschrieben_ - tmp_offset)
        return false;
    int fd = ops_.open_read(tmp_);
    if (fd < 0)
        return false;
    constexpr std::size_t stueck = 1 << 20;
    std::string a(stueck, '\0'), b(stueck, '\0');
    bool gleich = true;
    for (std::uint64_t done = 0; done < laenge && gleich;) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(stueck, laenge - done));
        long long ra = ops_.read_at(fd, a.data(), n, tmp_offset + done);
        long long rb = ops_.read_at(quelle_, b.data(), n, quell_offset + done);
        gleich = ra == static_cast<long long>(n) && rb == ra && std::memcmp(a.data(), b.data(), n) == 0;
        done += n;
    }
    ops_.close(fd);
    return gleich;
}

bool SichereNeuschreibung::abschliessen(
    const std::function<bool(const std::string &tmp, std::string &warum)> &pruefen) {
    if (tmp_fd_ < 0)
        return fail(fehler_.empty() ? ziel_ : fehler_);
    if (!ops_.sync(tmp_fd_))
        return fail(tmp_ + ": " + pf::error_text(errno));
    std::string warum;
    if (pruefen && !pruefen(tmp_, warum))
        return fail(warum);
    if (namen_ > 1 && wahl_ == HardlinkWahl::Alle)
        return an_ort_einsetzen();
    // The original's owner where we may (only root may give a file away), then its permissions (after chown,
    // which would clear set-id bits).
    (void)!::fchown(tmp_fd_, uid_, gid_);
    if (::fchmod(tmp_fd_, modus_) != 0)
        return fail(tmp_ + ": " + pf::error_text(errno));
    ops_.close(tmp_fd_);
    tmp_fd_ = -1;
    // rename() replaces the original in one step: at every moment the name holds the old or the new file.
    if (!ops_.rename(tmp_, ziel_))
        return fail(ziel_ + " Fehler beim entfernen/überschreiben der Datei " + tmp_ + " !");
    fertig_ = true;
    tmp_.clear();
    ops_.close(quelle_);
    quelle_ = -1;
    ops_.sync_folder(ordner_);
    return true;
}

bool SichereNeuschreibung::an_ort_einsetzen() {
    // From the rename on, the new content counts as written: should anything stop the copy below, the next rewrite
    // in this folder copies it in again.
    const std::string redo = redo_name(ordner_, pf::extract_file_name(ziel_), ino_);
    if (!ops_.rename(tmp_, redo))
        return fail(tmp_ + ": " + pf::error_text(errno));
    tmp_ = redo;
    ops_.sync_folder(ordner_);
    const int ziel = ops_.open_write(ziel_);
    struct stat st {};
    if (ziel < 0 || ::fstat(ziel, &st) != 0 || st.st_dev != dev_ || st.st_ino != ino_) {
        const int err = ziel < 0 ? errno : ESTALE;
        ops_.close(ziel);
        return fail(ziel_ + ": " + pf::error_text(err));
    }
    if (!ops_.reserve(ziel, geschrieben_)) {
        const int err = errno;
        ops_.close(ziel);
        return fail(ziel_ + ": " + pf::error_text(err));
    }
    const int von = ops_.open_read(redo);
    int err = 0;
    const bool ok = von >= 0 && inhalt_einsetzen(ops_, von, geschrieben_, ziel, err);
    ops_.close(von);
    ops_.close(ziel);
    if (!ok) {
        // The file is changed in part: the complete new content stays behind for the next rewrite to finish.
        fehler_ = ziel_ + ": " + pf::error_text(von < 0 ? errno : err) + " (die neue Fassung liegt in " + redo +
                  " und wird beim nächsten Speichern in diesem Ordner eingesetzt)";
        tmp_.clear();
        verwerfen();
        return false;
    }
    ops_.unlink(redo);
    tmp_.clear();
    fertig_ = true;
    ops_.close(tmp_fd_);
    tmp_fd_ = -1;
    ops_.close(quelle_);
    quelle_ = -1;
    ops_.sync_folder(ordner_);
    return true;
}

void SichereNeuschreibung::verwerfen() {
    if (tmp_fd_ >= 0) {
        ops_.close(tmp_fd_);
        tmp_fd_ = -1;
    }
    if (!tmp_.empty()) {
        ops_.unlink(tmp_);
        tmp_.clear();
    }
    if (quelle_ >= 0) {
        ops_.close(quelle_);
        quelle_ = -1;
    }
}

} // namespace kk::tags
