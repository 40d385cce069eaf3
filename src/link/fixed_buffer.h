#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace boardlink {

// A 256-character link buffer. Storing left-aligns and pads with spaces;
// receiving overwrites only the bytes delivered, so a short reply leaves the
// tail of an earlier one in place. Nothing ever clears it.
class FixedBuffer {
public:
    static constexpr std::size_t kSize = 256;

    FixedBuffer() { bytes_.fill('\0'); }

    // Texts longer than the buffer are cut at its size.
    void store(std::string_view text);

    // Copies the first `count` bytes (at most the size) of `received` to the front.
    void receive(const char* received, std::size_t count);

    char* data() { return bytes_.data(); }
    const char* data() const { return bytes_.data(); }
    // The byte count handed to the device: always the full size.
    static constexpr uint32_t length() { return kSize; }
    std::string left(std::size_t n) const { return std::string(bytes_.data(), n < kSize ? n : kSize); }
    char operator[](std::size_t i) const { return bytes_[i]; }

private:
    std::array<char, kSize> bytes_;
};

}  // namespace boardlink
