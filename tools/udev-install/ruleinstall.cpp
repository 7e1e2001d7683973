/*
 * Puts a udev rule file in place and has udev act on it. run() checks the call, writes the file
 * with writeFileAtomically(), finds udevadm and starts it through runProgram() to reload, trigger
 * and settle, in that order. The helpers that can fail return false and fill an error text, which
 * run() prints, and the step that failed decides the exit code. The file must be written before
 * the reload, or udev would read the old rules.
 */
#include "ruleinstall.h"

#include "ruletext.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace udevinstall {

namespace {

std::string describe(const std::string &what, int error)
{
    return what + ": " + std::strerror(error);
}

bool writeAll(int fd, const std::string &text)
{
    const char *p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        // write() may take only part of the data, so the loop goes on from the first byte not yet
        // written.
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Closes a descriptor once, on every path out of the scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int release()
    {
        // Hands the descriptor to the caller; the destructor then finds -1 and closes nothing.
        const int f = fd;
        fd = -1;
        return f;
    }
};

} // namespace

bool writeFileAtomically(const std::string &dir, const std::string &name, const std::string &text,
                         std::string &error)
{
    // EEXIST also covers a plain file of that name; the open with O_DIRECTORY below rejects that
    // case.
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        error = describe("cannot create " + dir, errno);
        return false;
    }
    Descriptor folder;
    folder.fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder.fd < 0) {
        error = describe("cannot open " + dir, errno);
        return false;
    }

    // A leading dot and a random tail: udev reads only names ending in ".rules", so it
    // never picks up the file half written.
    std::string pattern = dir + "/." + name + ".XXXXXX";
    Descriptor temporary;
    // Replaces the X's in pattern itself, so the real name can be copied only after this call.
    // Being in the same folder keeps the later rename within one file system.
    temporary.fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (temporary.fd < 0) {
        error = describe("cannot create a temporary file in " + dir, errno);
        return false;
    }
    const std::string temporaryPath = pattern;
    const std::string finalPath = dir + "/" + name;

    auto fail = [&](const std::string &what) {
        // Reads errno before unlink(), which may overwrite it.
        error = describe(what, errno);
        ::unlink(temporaryPath.c_str());
        return false;
    };
    if (!writeAll(temporary.fd, text))
        return fail("cannot write " + temporaryPath);
    // mkostemp() creates the file with mode 0600; fchmod() sets the final mode regardless of the
    // umask.
    if (::fchmod(temporary.fd, 0644) != 0)
        return fail("cannot set the mode of " + temporaryPath);
    // The contents must reach the disk before the rename, or a crash could leave the final name on
    // an empty or partial file.
    if (::fsync(temporary.fd) != 0)
        return fail("cannot flush " + temporaryPath);
    // Closed by hand to catch a late write error. release() comes first so the destructor doesn't
    // close the same number again, even when close() fails.
    if (::close(temporary.release()) != 0)
        return fail("cannot close " + temporaryPath);
    if (::rename(temporaryPath.c_str(), finalPath.c_str()) != 0)
        return fail("cannot move the rule to " + finalPath);
    // The rename is what must survive a power cut; its failure to flush changes nothing
    // that udev sees now.
    ::fsync(folder.fd);
    return true;
}

std::string findUdevadm(const std::string &root)
{
    for (const char *place :
         {"/usr/bin/udevadm", "/bin/udevadm", "/usr/sbin/udevadm", "/sbin/udevadm"}) {
        const std::string path = root + place;
        struct stat info {};
        // stat() follows links, so a link to an executable file counts; one execute bit for owner,
        // group or others is enough.
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111))
            return path;
    }
    return {};
}

bool runProgram(const std::string &program, const std::vector<std::string> &args,
                std::string &error)
{
    std::vector<char *> argv;
    // argv only borrows the strings' storage, so program and args must stay alive and unchanged
    // until the spawn returns.
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // Whatever environment reached us, udevadm gets a known one.
    char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    char *envp[] = {path, nullptr};

    pid_t child = 0;
    // posix_spawn() returns the error number instead of setting errno, hence describe() gets
    // spawned.
    const int spawned = ::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp);
    if (spawned != 0) {
        error = describe("cannot run " + program, spawned);
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR means wait again.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            error = describe("cannot wait for " + program, errno);
            return false;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    std::string command = program;
    for (const std::string &a : args)
        command += " " + a;
    // With exit code 1, for example, the text reads "/usr/bin/udevadm control --reload-rules
    // failed with code 1".
    error = command
            + (WIFEXITED(status) ? " failed with code " + std::to_string(WEXITSTATUS(status))
                                 : std::string(" was stopped by a signal"));
    return false;
}

int run(int argc, const char *const *argv, const std::string &root, std::ostream &out,
        std::ostream &err)
{
    const char *self = argc > 0 ? argv[0] : "ardelo-udev-install";
    // An empty argument vector (argc 0) ends here too, using the fallback name.
    if (argc != 1) {
        err << "usage: " << self << "\n"
            << "Installs " << udevrule::RulesDir << "/" << udevrule::FileName
            << " (USB access to the Ardelo module) and reloads udev. It takes no arguments.\n";
        return Usage;
    }
    // A relative root would make every path depend on the current folder.
    if (!root.empty() && root.front() != '/') {
        err << self << ": " << TestRootVariable << " must be an absolute path\n";
        return Usage;
    }
    ::umask(022);

    const std::string dir = root + udevrule::RulesDir;
    std::string error;
    if (!writeFileAtomically(dir, udevrule::FileName, udevrule::Text, error)) {
        err << self << ": " << error << "\n";
        return RuleNotWritten;
    }
    out << "Installed " << dir << "/" << udevrule::FileName << std::endl;

    err.flush(); // udevadm writes to the same descriptors
    // Searched under root as well, so a test run uses the udevadm in its own folder.
    const std::string udevadm = findUdevadm(root);
    if (udevadm.empty()) {
        err << self << ": udevadm not found; unplug and plug the module in again\n";
        return UdevNotReloaded;
    }
    // Reload first, then replay the module's ports so that a module already plugged in
    // gets the new access, name and ModemManager flag without being unplugged.
    if (!runProgram(udevadm, {"control", "--reload-rules"}, error)
        || !runProgram(
            udevadm,
            {"trigger", "--action=change", "--subsystem-match=tty", "--sysname-match=ttyACM*"},
            error)) {
        // The rule file stays installed here; error holds the text of whichever of the two
        // commands failed, as the trigger is skipped after a failed reload.
        err << self << ": " << error << "\n";
        return UdevNotReloaded;
    }
    // Only so that the access is there when we say so; a slow udev changes nothing else.
    if (!runProgram(udevadm, {"settle", "--timeout=10"}, error))
        err << self << ": " << error << "\n";
    // Also reached when settle fails, so this code means the rule was written and both reload and
    // trigger succeeded.
    return Installed;
}

} // namespace udevinstall
