#pragma once
// A path as a QString and back without losing a byte. File names are bytes: a name written in ISO 8859-1 on an
// old disc or a Windows share is no UTF-8, and QString::fromStdString would turn its bytes into U+FFFD for good.
// Every path that goes into a QString (a caption, a list, a property of the windows) and comes back as a path
// goes through these two; the files themselves are opened by their bytes (std::filesystem, the readers), never
// through Qt's file classes, which know only the names they can decode.
#include "platform/TextEncoding.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

inline QString PathToQString(std::string_view path)
{
    const std::u16string text = PathBytesToUtf16(path);
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline std::string QStringToPath(const QString& text)
{
    return Utf16ToPathBytes(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

// The file URL of a path, for the desktop to open: a UTF-8 path as QUrl::fromLocalFile gives it, any other with
// its bytes percent-encoded, as the desktop's file URLs carry them.
inline QUrl FileUrl(std::string_view path)
{
    if (IsUtf8(path))
        return QUrl::fromLocalFile(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    return QUrl::fromEncoded("file://" + QByteArray(path.data(), static_cast<qsizetype>(path.size())).toPercentEncoding("/"));
}

// Opens `file` on the path's bytes for Qt to read from (QIODevice::ReadOnly) or to write to (WriteOnly: created,
// or emptied); false, with the system's reason in `error`, when it cannot be opened.
inline bool OpenPathIn(QFile& file, const std::string& path, QIODevice::OpenMode mode, std::string& error)
{
    const int flags = mode.testFlag(QIODevice::WriteOnly) ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY;
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        error = file.errorString().toStdString();
        ::close(fd);
        return false;
    }
    return true;
}
