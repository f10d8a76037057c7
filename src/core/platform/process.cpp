/*
 * Starts external programs: it splits a command line into arguments much as a shell does, finds a
 * program on PATH, launches one detached from this process, and runs one while collecting its
 * output and exit code. Both launchers fork and then exec through exec_child, which writes errno
 * into a close-on-exec pipe only when exec fails. The parent reads that pipe: a whole int means
 * the program never started, while end of file, when a successful exec closed the pipe, means it
 * did. open_with_desktop is start_detached applied to xdg-open.
 */
#include "platform/process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/environment.h"
#include "platform/files.h"

namespace kk::platform {
namespace {

// The pointers point into the storage of `program` and `args`, so both must outlive the vector;
// `program` becomes argv[0], and the final null pointer ends the list as execvp requires.
std::vector<char *> make_argv(const std::string &program, const std::vector<std::string> &args) {
    std::vector<char *> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// In a forked child: reset signals the parent may have changed, then exec.
[[noreturn]] void exec_child(const std::string &program, std::vector<char *> &argv, int error_fd) {
    // The signal mask and ignored signals are inherited across exec, so they are reset before it.
    // Exit code 127 follows the shell's code for a command that could not be run.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    execvp(program.c_str(), argv.data());
    int err = errno;
    if (error_fd >= 0) {
        ssize_t ignored = write(error_fd, &err, sizeof err);
        (void)ignored;
    }
    _exit(127);
}

} // namespace

// Outside quotes, blanks, tabs and line ends separate words. Single quotes take everything
// literally; inside double quotes a backslash escapes only ", \, $ and `; outside quotes a
// backslash takes the next character literally, and a trailing lone backslash is kept. Example: a
// "b c"'d' e gives "a", "b cd", "e", and '' gives one empty argument.
std::vector<std::string> split_arguments(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    bool in_word = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (in_word) {
                out.push_back(cur);
                cur.clear();
                in_word = false;
            }
            continue;
        }
        in_word = true;
        if (c == '\'') {
            std::size_t end = text.find('\'', i + 1);
            // An unterminated single quote takes the rest of the text, and so does an unterminated
            // double quote below.
            if (end == std::string_view::npos)
                end = text.size();
            cur.append(text.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == '"') {
            ++i;
            for (; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size() &&
                    (text[i + 1] == '"' || text[i + 1] == '\\' || text[i + 1] == '$' || text[i + 1] == '`'))
                    ++i;
                cur.push_back(text[i]);
            }
        } else if (c == '\\' && i + 1 < text.size()) {
            cur.push_back(text[++i]);
        } else {
            cur.push_back(c);
        }
    }
    if (in_word)
        out.push_back(cur);
    return out;
}

std::string find_program(const std::string &name) {
    if (name.empty())
        return {};
    // A name with a slash is used as a path directly and is checked only for execute permission.
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0 ? name : std::string();
    std::string path = env_or("PATH", "/usr/local/bin:/usr/bin:/bin");
    std::size_t start = 0;
    // The `<=` lets a trailing colon give a final empty entry: "/bin:" searches "/bin" and then
    // ".".
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        std::string dir = path.substr(start, end - start);
        if (dir.empty())
            dir = ".";
        std::string candidate = dir + "/" + name;
        struct stat st {};
        // A folder or other non-regular file with the program's name is skipped even when it has
        // execute permission.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

bool start_detached(const std::string &program, const std::vector<std::string> &args, const std::string &working_folder,
                    std::string *error) {
    if (program.empty()) {
        if (error)
            *error = "no program";
        return false;
    }
    int pipefd[2];
    // Close-on-exec means a successful exec closes the write end, so the parent's read sees end of
    // file.
    if (pipe2(pipefd, O_CLOEXEC) != 0) {
        if (error)
            *error = error_text(errno);
        return false;
    }
    // argv is built before forking, so the child only passes it to exec.
    std::vector<char *> argv = make_argv(program, args);
    pid_t child = fork();
    if (child < 0) {
        int err = errno;
        close(pipefd[0]);
        close(pipefd[1]);
        if (error)
            *error = error_text(err);
        return false;
    }
    if (child == 0) {
        // First child: new session, then a grandchild that init adopts, so no zombie is left behind.
        close(pipefd[0]);
        setsid();
        pid_t grandchild = fork();
        if (grandchild < 0) {
            int err = errno;
            ssize_t ignored = write(pipefd[1], &err, sizeof err);
            (void)ignored;
            _exit(1);
        }
        // The first child exits at once, so the parent's waitpid returns promptly, and the
        // grandchild continues in the new session.
        if (grandchild > 0)
            _exit(0);
        if (!working_folder.empty() && chdir(working_folder.c_str()) != 0) {
            int err = errno;
            ssize_t ignored = write(pipefd[1], &err, sizeof err);
            (void)ignored;
            _exit(127);
        }
        // Standard input becomes /dev/null while output and errors stay inherited; when open
        // returns 0, 1 or 2 that descriptor is left open.
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            if (devnull > 2)
                close(devnull);
        }
        exec_child(program, argv, pipefd[1]);
    }
    // The parent closes its copy of the write end so that the read below ends once the
    // grandchild's copy closes at exec.
    close(pipefd[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    // Blocks until the grandchild has called exec (closing the last write end) or has reported an
    // errno, or until the first child reports a failed fork; the first child's exit status is not
    // used.
    while ((n = read(pipefd[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    close(pipefd[0]);
    if (n == static_cast<ssize_t>(sizeof err)) {
        if (error)
            *error = program + ": " + error_text(err);
        return false;
    }
    return true;
}

int run_and_capture(const std::string &program, const std::vector<std::string> &args, std::string *out,
                    std::string *err) {
    int outp[2], errp[2], execp[2];
    if (pipe2(outp, O_CLOEXEC) != 0)
        return -1;
    if (pipe2(errp, O_CLOEXEC) != 0) {
        close(outp[0]);
        close(outp[1]);
        return -1;
    }
    if (pipe2(execp, O_CLOEXEC) != 0) {
        close(outp[0]);
        close(outp[1]);
        close(errp[0]);
        close(errp[1]);
        return -1;
    }
    std::vector<char *> argv = make_argv(program, args);
    pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {outp[0], outp[1], errp[0], errp[1], execp[0], execp[1]})
            close(fd);
        return -1;
    }
    // dup2 clears close-on-exec on descriptors 0, 1 and 2, so they survive exec while the original
    // pipe ends close.
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0)
            dup2(devnull, 0);
        dup2(outp[1], 1);
        dup2(errp[1], 2);
        exec_child(program, argv, execp[1]);
    }
    // Without closing the write ends here, the output pipes would never reach end of file.
    close(outp[1]);
    close(errp[1]);
    close(execp[1]);
    // Both pipes are polled together, so a child that fills one while the other is being read
    // cannot stall.
    pollfd fds[2] = {{outp[0], POLLIN, 0}, {errp[0], POLLIN, 0}};
    std::string *sinks[2] = {out, err};
    int open_count = 2;
    char buf[8192];
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            // POLLHUP and POLLERR are included so that a closed pipe is read once more, returns 0
            // and gets closed.
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t n = read(fds[k].fd, buf, sizeof buf);
            if (n > 0) {
                // A null sink still drains its pipe; the data is discarded.
                if (sinks[k])
                    sinks[k]->append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[k].fd);
                fds[k].fd = -1;
                --open_count;
            }
        }
    }
    for (auto &f : fds)
        if (f.fd >= 0)
            close(f.fd);
    int exec_err = 0;
    // By now the child has either called exec, which closed this pipe, or written its errno before
    // exiting.
    ssize_t n = read(execp[0], &exec_err, sizeof exec_err);
    close(execp[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A failed exec gives -1, not the 127 the child exits with; a child ended by a signal also
    // gives -1.
    if (n == static_cast<ssize_t>(sizeof exec_err))
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return -1;
}

bool open_with_desktop(const std::string &document, std::string *error) {
    if (document.empty()) {
        if (error)
            *error = "no document";
        return false;
    }
    // The empty working folder keeps this process's current folder.
    return start_detached("xdg-open", {document}, {}, error);
}

} // namespace kk::platform
