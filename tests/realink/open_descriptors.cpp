#include "open_descriptors.h"

#include <dirent.h>

std::size_t openDescriptorCount() {
    std::size_t count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
    return count;  // counts the listing's own descriptor, the same every time
}
