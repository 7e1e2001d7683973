// ardelo-udev-install: run by ardelo-config through pkexec, or by hand with sudo.
#include "ruleinstall.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char **argv)
{
    const char *root = std::getenv(udevinstall::TestRootVariable);
    return udevinstall::run(argc, argv, root ? root : "", std::cout, std::cerr);
}
