#include "services/exchange/export_file.h"

#include <QSaveFile>
#include <stdexcept>

void writeExportFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error(file.errorString().toStdString());
    // The new file takes the owner-only mode before anything is written into it.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw std::runtime_error(why.toStdString());
    }
    if (!file.commit()) throw std::runtime_error(file.errorString().toStdString());
}
