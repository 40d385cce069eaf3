#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "record/file_place.h"

namespace remote {

// The one folder whose files a remote client may name. Names are relative
// to it; an absolute name, a ".." step and a symbolic link anywhere on the
// way are refused, and nothing that exists is ever replaced. Files are only
// opened for reading or created, never run or handed to a shell.
//
// The folder is held open from the start and every name is walked from it,
// one component at a time, with no link followed: swapping a folder inside
// it for a link while a file is being made cannot lead the file out of it.
// Copies share the one descriptor.
class FileFolder final : public record::FilePlace {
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

    // For a recording: a new file, appended to; never one that is there,
    // whatever `existing` says.
    int open(const std::string& name, record::ExistingFile existing, bool& created, std::string& why) const override;
    void removeIfSame(const std::string& name, int fd) const override;
    std::string shownName(const std::string& name) const override { return root_ + "/" + name; }

private:
    class Descriptor;
    FileFolder(std::string root, std::shared_ptr<const Descriptor> folder);
    // A descriptor of the folder that holds `name`'s last component, and
    // that component in `base`; -1 with `why`. The caller closes it.
    int parentOf(const std::string& name, std::string& base, std::string& why) const;
    int openNew(const std::string& name, int flags, std::string& why) const;

    std::string root_;
    std::shared_ptr<const Descriptor> folder_;
};

}  // namespace remote
