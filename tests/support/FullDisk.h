#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace TestSupport {

// A folder on a disk of its own, 64 KiB of memory, mounted inside parent while it lives; Fill()
// leaves no room on it. Mounting takes root (or the right to mount): Mounted() says whether it
// worked.
class FullDisk
{
public:
    explicit FullDisk(const QString &parent)
        : path_(parent + QStringLiteral("/full"))
    {
        QDir(parent).mkdir(QStringLiteral("full"));
        mounted_ = ::mount("none", QFile::encodeName(path_).constData(), "tmpfs", 0, "size=64k")
            == 0;
    }
    ~FullDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
        QDir(path_).removeRecursively();
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool Mounted() const { return mounted_; }
    QString Path() const { return path_; }
    QString File(const QString &name) const { return path_ + QLatin1Char('/') + name; }

    // Writes a file named "filler" until the disk refuses: true once it said ENOSPC.
    bool Fill() const
    {
        const int fd = ::open(QFile::encodeName(File(QStringLiteral("filler"))).constData(),
            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        ssize_t written;
        do
            written = ::write(fd, block.constData(), std::size_t(block.size()));
        while (written > 0);
        const bool full = written < 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    QString path_;
    bool mounted_ = false;
};

} // namespace TestSupport
