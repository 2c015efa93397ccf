#include "services/store/owner_only_file.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

bool makeOwnerOnly(const QString& path, bool create) {
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    // Made with the final mode from the start, so that there is no moment when others may read.
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
    if (fd < 0) return false;
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
#else
    Q_UNUSED(path);
    Q_UNUSED(create);
    return true;
#endif
}
