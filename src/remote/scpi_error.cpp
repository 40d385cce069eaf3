/*
 * Maps SCPI error codes to their standard texts and builds the SYSTem:ERRor? reply from a queue
 * entry. The reply is the code, a comma, then the text in double quotes with any detail after a
 * semicolon.
 */
#include "remote/scpi_error.h"

namespace remote {

const char* errorText(int code) {
    switch (code) {
        case kNoError:
            return "No error";
        case kSyntaxError:
            return "Syntax error";
        case kParameterNotAllowed:
            return "Parameter not allowed";
        case kMissingParameter:
            return "Missing parameter";
        case kUndefinedHeader:
            return "Undefined header";
        case kSettingsConflict:
            return "Settings conflict";
        case kDataOutOfRange:
            return "Data out of range";
        case kIllegalParameterValue:
            return "Illegal parameter value";
        case kDataStale:
            return "Data stale";
        case kMassStorageError:
            return "Mass storage error";
        case kMediaFull:
            return "Media full";
        case kSystemError:
            return "System error";
        case kQueueOverflow:
            return "Queue overflow";
        case kInputBufferOverrun:
            return "Input buffer overrun";
        // A code outside the list falls back to the generic "Error".
        default:
            break;
    }
    return "Error";
}

std::string errorReply(const Error& error) {
    // The opening quote is written here and closed at the return, around text and detail together.
    std::string reply = std::to_string(error.code) + ",\"" + errorText(error.code);
    // An empty detail adds no semicolon: {-221, ""} gives -221,"Settings conflict".
    if (!error.detail.empty()) {
        reply += ';';
        // The reply is a quoted string: a quote inside it is doubled.
        for (char c : error.detail) {
            if (c == '"') reply += '"';
            reply += c;
        }
    }
    return reply + '"';
}

}  // namespace remote
