#pragma once
#include <stdexcept>
#include <string>

// Failures travel as exceptions; the application-wide handler shows their message.
namespace kadrio {

// Any failure with a message for the user.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A violated precondition of an imaging routine ("Bitmap must be at least 3x3").
class AssertionError : public Error {
 public:
  using Error::Error;
};

// "List index out of bounds (%d)".
class ListIndexError : public Error {
 public:
  explicit ListIndexError(int index);
};

// A file could not be read, written or decoded; the message names the file.
class FileError : public Error {
 public:
  using Error::Error;
};

// The Settings file could not be written: "Unable to write to %s".
class IniWriteError : public Error {
 public:
  explicit IniWriteError(const std::string& path);
};

// The message as the handler shows it: a full stop is added when the last
// character sorts after '.' (a letter or a digit, for example).
std::string WithFullStop(const std::string& message);

}  // namespace kadrio
