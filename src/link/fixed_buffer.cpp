/*
 * Writes into the fixed 256-byte buffer, either padding with spaces or overwriting only a prefix.
 */
#include "link/fixed_buffer.h"

#include <algorithm>
#include <cstring>

namespace boardlink {

void FixedBuffer::store(std::string_view text) {
    const std::size_t n = std::min(text.size(), kSize);
    std::memcpy(bytes_.data(), text.data(), n);
    // E.g. store("IZ") leaves 'I', 'Z' and then 254 spaces.
    std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(n), bytes_.end(), ' ');
}

void FixedBuffer::receive(const char* received, std::size_t count) {
    std::memcpy(bytes_.data(), received, std::min(count, kSize));
}

}  // namespace boardlink
