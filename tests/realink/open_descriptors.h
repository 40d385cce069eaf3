#pragma once

#include <cstddef>

// Entries of /proc/self/fd: the descriptors this process holds right now.
std::size_t openDescriptorCount();
