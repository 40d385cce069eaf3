#pragma once

#include <cstdint>

namespace boardlink {

constexpr int kScanSteps = 13;

// The command of each scan step. Its channel byte selects the converter input
// whose result comes back with the *next* step's reply.
// clang-format off
constexpr const char* kScanCommand[kScanSteps] = {
    "MSxLTB0RRXZ", "MSxLTB8RRXZ", "MSxLTB1RRXZ", "MSxLTB9RRXZ", "MSxLTB2RRXZ",
    "MSxLTBARRXZ", "MSxLTA3RRXZ", "MSxLTB4RRXZ", "MSxLTA5RRXZ", "MSxLTA6RRXZ",
    "MSxLTBERRXZ", "MSxLTA7RRXZ", "MSxLTBCRRXZ"};
// clang-format on

// 12 is followed by 0.
constexpr int16_t nextScanStep(int16_t step) { return static_cast<int16_t>(step > 11 ? 0 : step + 1); }

constexpr const char* kIdentifyCommand = "IZ";
constexpr const char* kBoardIdentification = "QZA4480";

// Timeouts in milliseconds: read, write.
constexpr uint32_t kIdentifyReadTimeout = 200, kIdentifyWriteTimeout = 50;
constexpr uint32_t kScanReadTimeout = 100, kScanWriteTimeout = 100;
constexpr uint32_t kIdentifyBytesWanted = 50;
constexpr uint32_t kGoodReplyLength = 7;

}  // namespace boardlink
