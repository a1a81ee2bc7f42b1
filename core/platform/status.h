// The platform layer's error value: what kind of failure, the OS's own code and
// a readable message naming the operation and the path. Cheap to copy; ok()
// when there is no error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace bw::platform {

enum class ErrorKind : uint8_t {
  kNone,
  kNotFound,
  kAlreadyExists,
  kAccessDenied,
  kNotADirectory,
  kIsADirectory,
  kNotAFile,  // exists but is no regular file: a FIFO, a socket, a device, or a link where none is followed
  kNotEmpty,
  kNoSpace,
  kInvalidArgument,
  kUnsupported,
  kBusy,  // held by someone else right now (a lock, a file in use); may succeed later
  kIo,
};

class Status {
 public:
  Status() = default;
  static Status Ok() { return {}; }
  static Status Error(ErrorKind kind, int native_code, std::string message) {
    return Status(kind, native_code, std::move(message));
  }
  // From an errno value: "<operation> '<path>': <strerror>".
  static Status FromErrno(int error, std::string_view operation, std::u16string_view path);

  bool ok() const { return kind_ == ErrorKind::kNone; }
  ErrorKind kind() const { return kind_; }
  int native_code() const { return native_code_; }
  // UTF-8; empty when ok().
  const std::string& message() const { return message_; }

 private:
  Status(ErrorKind kind, int native_code, std::string message)
      : kind_(kind), native_code_(native_code), message_(std::move(message)) {}

  ErrorKind kind_ = ErrorKind::kNone;
  int native_code_ = 0;
  std::string message_;
};

// A value or the Status saying why there is none.
template <typename T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}      // NOLINT: implicit on purpose
  Result(Status status) : state_(std::move(status)) {}  // NOLINT; REQUIRES: !status.ok()

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  // REQUIRES: ok()
  T& value() & { return std::get<T>(state_); }
  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  T& operator*() & { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // Ok when a value is held.
  Status status() const { return ok() ? Status::Ok() : std::get<Status>(state_); }

 private:
  std::variant<T, Status> state_;
};

}  // namespace bw::platform
