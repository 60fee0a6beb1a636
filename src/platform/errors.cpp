/*
 * Builds the texts of two error types and applies the closing full stop.
 */
#include "platform/errors.h"

namespace kadrio {

ListIndexError::ListIndexError(int index)
    : Error("List index out of bounds (" + std::to_string(index) + ")") {}

IniWriteError::IniWriteError(const std::string& path) : Error("Unable to write to " + path) {}

std::string WithFullStop(const std::string& message) {
  // The unsigned comparison makes bytes above 127, as in UTF-8 text, sort after '.' even where
  // char is signed. A closing ')' sorts before it, so the ListIndexError text stays as it is.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
    return message + ".";
  return message;
}

}  // namespace kadrio
