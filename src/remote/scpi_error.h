#pragma once

#include <string>

namespace remote {

// The standard SCPI error numbers this instrument reports.
enum ErrorCode : int {
    kNoError = 0,
    kSyntaxError = -102,
    kParameterNotAllowed = -108,
    kMissingParameter = -109,
    kUndefinedHeader = -113,
    kSettingsConflict = -221,
    kDataOutOfRange = -222,
    kIllegalParameterValue = -224,
    kDataStale = -230,
    kMassStorageError = -250,
    kMediaFull = -254,
    kSystemError = -310,
    kQueueOverflow = -350,
    kInputBufferOverrun = -363,
};

// One entry of a connection's error queue. `detail` is the device-dependent
// part SCPI allows after a semicolon in the text ("no circuit chosen").
struct Error {
    int code = kNoError;
    std::string detail;
};

// The standard text of a code ("Settings conflict").
const char* errorText(int code);

// The reply to SYSTem:ERRor?: 0,"No error" or -221,"Settings conflict;no circuit chosen".
std::string errorReply(const Error& error);

}  // namespace remote
