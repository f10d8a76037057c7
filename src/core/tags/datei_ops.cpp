#include "tags/datei_ops.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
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

DateiOps &DateiOps::standard() {
    static DateiOps ops;
    return ops;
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
    // The name carries the time to the millisecond; should it exist all the same, the next millisecond's is tried.
    // An existing file of that name is never opened or appended to.
    for (int versuch = 0; versuch < 50; ++versuch) {
        std::string name = tmpname(ziel_);
        tmp_fd_ = ops_.create_new(name, 0600);
        if (tmp_fd_ >= 0) {
            tmp_ = name;
            return true;
        }
        if (errno != EEXIST)
            return fail(name + ": " + pf::error_text(errno));
        ::usleep(1000);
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
