// Windows keeps owners and rights in ACLs, which "Instalar driver" never needs there:
// the module's port takes the system's own driver and nothing is elevated.
#include "driverinstall.h"

namespace driverinstall {

FileStatus statFile(const QString &)
{
    return {};
}

QString owningGroup(const QString &)
{
    return {};
}

QString currentUserName()
{
    return qEnvironmentVariable("USERNAME");
}

} // namespace driverinstall
