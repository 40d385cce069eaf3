#include "remote/file_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace remote {
namespace {

constexpr std::size_t kMaxNameLength = 1024;

std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return {};
    return resolved;
}

class Descriptor {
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

}  // namespace

std::optional<FileFolder> FileFolder::open(const std::string& path, std::string& error) {
    const std::string root = realPath(path);
    struct stat info {};
    if (root.empty() || ::stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "'" + path + "' is no folder that exists";
        return std::nullopt;
    }
    return FileFolder(root);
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
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            why = "control character in file name";
            return false;
        }
    }
    std::size_t begin = 0;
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

std::string FileFolder::inside(const std::string& path, std::string& why) const {
    const std::string real = realPath(path);
    if (real.empty()) {
        why = std::strerror(errno);
        return {};
    }
    if (real != root_ && real.compare(0, root_.size() + 1, root_ + "/") != 0) {
        why = "leads out of the remote folder";
        return {};
    }
    return real;
}

int FileFolder::openForReading(const std::string& name, std::string& why) const {
    if (!acceptableName(name, why)) return -1;
    const std::string real = inside(root_ + "/" + name, why);
    if (real.empty()) return -1;
    // Not blocking: a FIFO planted under the name must not hang the program.
    const int fd = ::open(real.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        why = "not a regular file";
        return -1;
    }
    return fd;
}

int FileFolder::createNew(const std::string& name, std::string& why) const {
    if (!acceptableName(name, why)) return -1;
    const std::size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash);
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base == ".") {
        why = "a folder is no file";
        return -1;
    }
    const std::string realFolder = inside(folder.empty() ? root_ : root_ + "/" + folder, why);
    if (realFolder.empty()) return -1;
    const Descriptor folderFd(::open(realFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0) {
        why = std::strerror(errno);
        return -1;
    }
    // O_EXCL: whatever is there already, a symbolic link included, stays.
    const int fd = ::openat(folderFd.get(), base.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = errno == EEXIST ? "file exists and is never replaced" : std::strerror(errno);
        return -1;
    }
    return fd;
}

}  // namespace remote
