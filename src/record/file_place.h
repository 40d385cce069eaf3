#pragma once

#include <memory>
#include <string>

namespace record {

// Whether a recording may take the place of a file that is already there.
enum class ExistingFile { Refuse, Replace };

// Where the files of a recording are made, and removed again when no row
// reached them: the file system as the user names paths, or a folder a
// remote client's names are confined to. A rotating recording makes each of
// its files through the place its first file came from.
class FilePlace {
public:
    virtual ~FilePlace() = default;

    // `name` open for appending: created now (`created` set) or, when
    // `existing` says Replace, a file already there cut to nothing. -1 with
    // `why` otherwise ("the file already exists" when it is there).
    virtual int open(const std::string& name, ExistingFile existing, bool& created, std::string& why) const = 0;
    // Removes `name` while it still is the file `fd` writes.
    virtual void removeIfSame(const std::string& name, int fd) const = 0;
    // The name as messages show it, and as the file can be found by path
    // (for its free space, or to compare it with a file the user names).
    virtual std::string shownName(const std::string& name) const = 0;
};

// Paths as given, relative ones to the working folder.
std::shared_ptr<const FilePlace> localFiles();

}  // namespace record
