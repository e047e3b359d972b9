#pragma once
// Exceptions that reach the user through the error display. Every error the
// program reports is one of these, carrying the message as it is shown.
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvo {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "'%s' is not a valid integer value"
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// "Cannot open file %s"
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// "Cannot create file %s"
class EFCreateError : public Exception {
public:
    using Exception::Exception;
};

// "Stream write error"
class EWriteError : public Exception {
public:
    using Exception::Exception;
};

// "List capacity out of bounds (%d)"
class EListError : public Exception {
public:
    using Exception::Exception;
};

// The text the error display shows for a message: a full stop is added when
// the last character sorts after "." (letters and digits, not ")" or "!").
std::string ErrorDisplayText(std::string_view message);

}  // namespace orvo
