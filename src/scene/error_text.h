// The one way failures hand their message to the caller: functions that can fail return false (or
// an empty result) and fill a caller's error string, which may be null. Nothing here throws.
#pragma once

#include <string>
#include <utility>

namespace kivo {

// Replaces *error with the message when the caller asked for one.
inline void setError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

}  // namespace kivo
