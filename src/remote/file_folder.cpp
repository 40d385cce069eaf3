/*
 * Limits a remote client's file access to one folder, held open by its descriptor. open resolves
 * the path once and keeps that descriptor in a reference-counted Descriptor, which copies share
 * and which closes it when the last copy goes. Every request first passes acceptableName. parentOf
 * then walks the name one folder at a time from a duplicate of the descriptor, following no link.
 * The caller opens the last component relative to the folder it returns and closes that folder.
 * Only regular files are opened for reading, only files made now are written, and removeIfSame
 * deletes a name only while it still refers to a given open file.
 */
#include "remote/file_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace remote {

class FileFolder::Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

namespace {

constexpr std::size_t kMaxNameLength = 1024;

std::string realPath(const std::string& path) {
    // realpath needs a buffer of PATH_MAX bytes; an empty result stands for failure, which open
    // turns into its error message.
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return {};
    return resolved;
}

// A link might lead anywhere, out of the folder too: none is followed.
std::string openFailure(int error) {
    if (error == ELOOP) return "a symbolic link is not followed";
    if (error == ENOTDIR) return "not a folder on the way (a link to one is not followed)";
    return std::strerror(error);
}

}  // namespace

FileFolder::FileFolder(std::string root, std::shared_ptr<const Descriptor> folder)
    : root_(std::move(root)), folder_(std::move(folder)) {}

std::optional<FileFolder> FileFolder::open(const std::string& path, std::string& error) {
    const std::string root = realPath(path);
    // O_DIRECTORY refuses anything that resolves to a non-folder, so a file given as the root
    // fails like a missing path.
    const int fd = root.empty() ? -1 : ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "'" + path + "' is no folder that exists";
        return std::nullopt;
    }
    return FileFolder(root, std::make_shared<const Descriptor>(fd));
}

bool FileFolder::acceptableName(std::string_view name, std::string& why) {
    if (name.empty()) {
        why = "empty file name";
        return false;
    }
    if (name.size() > kMaxNameLength) {
        why = "file name too long";
        return false;
    }
    if (name.front() == '/') {
        why = "absolute path not allowed";
        return false;
    }
    for (char c : name) {
        // Bytes 0 to 31 and DEL are refused; bytes 128 and above pass, so UTF-8 names are
        // accepted.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            why = "control character in file name";
            return false;
        }
    }
    std::size_t begin = 0;
    // Checks every component, the last included; <= lets the loop see the empty piece after a
    // trailing slash. "a/../b" and ".." are refused, but "..a" and "a/./b" pass.
    while (begin <= name.size()) {
        std::size_t end = name.find('/', begin);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(begin, end - begin) == "..") {
            why = "'..' not allowed";
            return false;
        }
        begin = end + 1;
    }
    if (name.back() == '/') {
        why = "a folder is no file";
        return false;
    }
    return true;
}

// Each folder on the way is opened from the one before it, never through a
// link, so what is checked is what is used.
int FileFolder::parentOf(const std::string& name, std::string& base, std::string& why) const {
    if (!acceptableName(name, why)) return -1;
    // A duplicate, because each step closes the descriptor it leaves; the shared folder descriptor
    // is never closed here.
    int at = ::dup(folder_->get());
    if (at < 0) {
        why = std::strerror(errno);
        return -1;
    }
    std::size_t begin = 0;
    for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', begin)) {
        const std::string step = name.substr(begin, slash - begin);
        begin = slash + 1;
        // Doubled slashes and "." steps stay in the current folder, so "a//./b" opens only "a".
        if (step.empty() || step == ".") continue;
        const int next = ::openat(at, step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // errno is saved first because close may overwrite it.
        const int error = errno;
        ::close(at);
        if (next < 0) {
            why = openFailure(error);
            return -1;
        }
        at = next;
    }
    // For "logs/day1/run.csv" the loop has opened logs, then day1, and base is "run.csv".
    base = name.substr(begin);
    // A name like "a/." passes acceptableName but names a folder.
    if (base == ".") {
        ::close(at);
        why = "a folder is no file";
        return -1;
    }
    return at;
}

int FileFolder::openForReading(const std::string& name, std::string& why) const {
    std::string base;
    const int parent = parentOf(name, base, why);
    if (parent < 0) return -1;
    // Not blocking: a FIFO planted under the name must not hang the program.
    const int fd = ::openat(parent, base.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    const int error = errno;
    ::close(parent);
    if (fd < 0) {
        why = openFailure(error);
        return -1;
    }
    struct stat info {};
    // Folders, devices, FIFOs and sockets are refused, and so is anything fstat cannot describe.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        why = "not a regular file";
        return -1;
    }
    return fd;
}

int FileFolder::openNew(const std::string& name, int flags, std::string& why) const {
    std::string base;
    const int parent = parentOf(name, base, why);
    if (parent < 0) return -1;
    // O_EXCL: whatever is there already, a symbolic link included, stays.
    const int fd = ::openat(parent, base.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    const int error = errno;
    ::close(parent);
    if (fd < 0) why = error == EEXIST ? "file exists and is never replaced" : openFailure(error);
    return fd;
}

int FileFolder::createNew(const std::string& name, std::string& why) const { return openNew(name, O_WRONLY, why); }

int FileFolder::open(const std::string& name, record::ExistingFile, bool& created, std::string& why) const {
    const int fd = openNew(name, O_WRONLY | O_APPEND, why);
    // Every file this gives was created now, so success and creation are the same.
    created = fd >= 0;
    return fd;
}

void FileFolder::removeIfSame(const std::string& name, int fd) const {
    std::string base;
    std::string why;
    const int parent = parentOf(name, base, why);
    if (parent < 0) return;
    struct stat named {};
    struct stat open {};
    // Compares the device and inode of the name, without following a link, with those of the open
    // descriptor. A file put under the name since fd was opened is left in place. Any failure on
    // the way, parentOf included, removes nothing.
    if (::fstatat(parent, base.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
        named.st_dev == open.st_dev && named.st_ino == open.st_ino) {
        ::unlinkat(parent, base.c_str(), 0);
    }
    ::close(parent);
}

}  // namespace remote
