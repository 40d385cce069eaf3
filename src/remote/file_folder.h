#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace remote {

// The one folder whose files a remote client may name. Names are relative
// to it; an absolute name, a ".." step or a symbolic link that leads out of
// the folder is refused, and nothing that exists is ever replaced. Files are
// only opened for reading or created, never run or handed to a shell.
class FileFolder {
public:
    // The folder as it resolves now (symbolic links followed once, here).
    // Nothing when it is not a folder that exists, with `error` saying why.
    static std::optional<FileFolder> open(const std::string& path, std::string& error);

    const std::string& path() const { return root_; }

    // Whether `name` has a form a file name may take here (checked before
    // anything touches the file system).
    static bool acceptableName(std::string_view name, std::string& why);

    // A descriptor of the regular file `name` for reading, or -1 with `why`.
    int openForReading(const std::string& name, std::string& why) const;
    // A descriptor of a file `name` created now for writing, or -1 with `why`
    // (also when anything, a link included, is there under that name).
    int createNew(const std::string& name, std::string& why) const;

private:
    explicit FileFolder(std::string root) : root_(std::move(root)) {}
    // The real path of `path` when it lies inside the folder; empty otherwise.
    std::string inside(const std::string& path, std::string& why) const;

    std::string root_;
};

}  // namespace remote
