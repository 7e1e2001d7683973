#pragma once

#include <ostream>
#include <string>
#include <vector>

// What ardelo-udev-install does, apart from main() so tests can drive it with a
// folder of their own standing for "/".
namespace udevinstall {

// The helper's exit codes. pkexec keeps 126 and 127 for its own failures and hands
// every other code through, so none of these may take those values.
enum ExitCode : int {
    Installed = 0,
    Usage = 2,           // called with arguments: it takes none
    RuleNotWritten = 3,  // nothing changed
    UdevNotReloaded = 4, // the rule is in place but udev did not take it up
};

// Tests set this to a folder that stands for "/". The program never sets it, and
// pkexec clears the environment, so it cannot reach an elevated run.
inline constexpr char TestRootVariable[] = "ARDELO_UDEV_TEST_ROOT";

// Writes `text` as `dir`/`name` through a temporary file in `dir` and a rename, so
// udev never reads half a rule and an existing file (or a link in its place) is
// replaced, not written through. No temporary file is left, whatever happens.
// Creates `dir` when it is missing, but not its parents.
bool writeFileAtomically(const std::string &dir, const std::string &name, const std::string &text,
                         std::string &error);

// The udevadm program under `root` ("" for this machine's own): the first of the
// usual places that holds an executable file, or "" when none does.
std::string findUdevadm(const std::string &root);

// Runs `program` with `args` and a fixed environment; true when it exits with 0.
bool runProgram(const std::string &program, const std::vector<std::string> &args,
                std::string &error);

// The whole helper: `root` stands for "/" ("" on a real run).
int run(int argc, const char *const *argv, const std::string &root, std::ostream &out,
        std::ostream &err);

} // namespace udevinstall
