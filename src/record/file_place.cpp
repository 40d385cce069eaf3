/*
 * Carries out FilePlace on the local file system. open first tries exclusive creation and, only
 * when Replace is given, falls back to truncating the existing file. removeIfSame unlinks a path
 * only while it still names the file behind the descriptor. localFiles hands out one shared
 * instance.
 */
#include "record/file_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace record {
namespace {

int openPath(const std::string& path, int flags) {
    int fd;
    // Retried while a signal interrupts the call, so EINTR never reaches the caller as a failure.
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

class LocalFiles final : public FilePlace {
public:
    int open(const std::string& name, ExistingFile existing, bool& created, std::string& why) const override {
        const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
        // Created exclusively first: only a file made here is removed again
        // when no row reaches it.
        int fd = openPath(name, flags | O_EXCL);
        created = fd >= 0;
        // A file reached by truncation leaves `created` false.
        if (fd < 0 && errno == EEXIST && existing == ExistingFile::Replace) fd = openPath(name, flags | O_TRUNC);
        if (fd < 0) why = errno == EEXIST ? "the file already exists" : std::generic_category().message(errno);
        return fd;
    }

    void removeIfSame(const std::string& name, int fd) const override {
        struct stat named {};
        struct stat open {};
        // If either file cannot be examined, nothing is removed.
        if (::stat(name.c_str(), &named) != 0 || ::fstat(fd, &open) != 0) return;
        // Same device and inode: a file renamed away or put in its place under the name is left
        // alone.
        if (named.st_dev == open.st_dev && named.st_ino == open.st_ino) ::unlink(name.c_str());
    }

    std::string shownName(const std::string& name) const override { return name; }
};

}  // namespace

std::shared_ptr<const FilePlace> localFiles() {
    // A function-local static, so it is built once, and every caller shares the same place.
    static const std::shared_ptr<const FilePlace> place = std::make_shared<LocalFiles>();
    return place;
}

}  // namespace record
