#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace MdlGame {

// The run-time errors that the commands report, each with its number and French description.
// One table, so the log and the messages never disagree on a number.
enum class ErrorCode : std::int32_t {
    Overflow = 6, // a number or dimension out of range
    OutOfMemory = 7,
    SubscriptOutOfRange = 9, // a cell position outside the terrain
    TypeMismatch = 13, // text where a number was expected
    BadFileName = 52,
    FileNotFound = 53,
    DeviceIo = 57,
    DiskFull = 61,
    InputPastEndOfFile = 62,
    PermissionDenied = 70,
    PathFileAccess = 75,
    PathNotFound = 76,
    InvalidPicture = 481,
};

// UTF-8 description of a code.
std::string ErrorDescription(ErrorCode code);

class RunTimeError : public std::runtime_error
{
public:
    explicit RunTimeError(ErrorCode code);
    RunTimeError(ErrorCode code, const std::string &description);

    std::int32_t Number() const { return number_; }
    ErrorCode Code() const { return ErrorCode(number_); }
    // Same as what(): the French description, UTF-8.
    const std::string &Description() const { return description_; }

private:
    std::int32_t number_;
    std::string description_;
};

// Inside a catch block: the exception being handled as a run-time error (an allocation
// failure is error 7, "Mémoire insuffisante").
RunTimeError CaughtRunTimeError();

} // namespace MdlGame
