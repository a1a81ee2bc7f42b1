// printf-style formatting into UTF-16 with typed arguments. The narration texts
// are wide printf formats ("%s" and "%ls" both take a wide text), which the C
// library cannot format where wchar_t is not 16 bits; this formatter keeps
// their meaning on every OS without varargs.
//
// Supported: flags "-+ #0", width and precision as digits or '*', the length
// modifiers hh h l ll L z j t w I I32 I64 (accepted and, except hh and h,
// ignored: each argument carries its own type), and the conversions
// d i u o x X c C s S f F e E g G a A p and %%. An integer argument is read at
// its own width, so "%X" of a uint32 prints 8 digits at most whatever the
// modifier. "%s", "%ls", "%hs" and "%S" take any text argument, wide or UTF-8.
// A missing argument, or one of the wrong kind, formats as nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace bw {

// One argument of a format call. Built implicitly; text arguments keep a view
// of the caller's text, so they must outlive the call (temporaries do).
class FormatArg {
 public:
  enum class Kind : uint8_t { kSigned, kUnsigned, kDouble, kWide, kNarrow, kPointer };

  template <typename I>
    requires std::is_integral_v<I>
  FormatArg(I value)  // NOLINT: implicit on purpose
      : kind_(std::is_signed_v<I> ? Kind::kSigned : Kind::kUnsigned), bits_(sizeof(I) * 8) {
    if constexpr (std::is_signed_v<I>)
      i_ = value;
    else
      u_ = value;
  }
  template <typename E>
    requires std::is_enum_v<E>
  FormatArg(E value) : FormatArg(static_cast<std::underlying_type_t<E>>(value)) {}  // NOLINT
  FormatArg(double value) : kind_(Kind::kDouble), d_(value) {}                        // NOLINT
  FormatArg(float value) : kind_(Kind::kDouble), d_(static_cast<double>(value)) {}                       // NOLINT
  FormatArg(const char16_t* text) : kind_(Kind::kWide), null_(text == nullptr) {      // NOLINT
    if (text != nullptr) wide_ = text;
  }
  FormatArg(std::u16string_view text) : kind_(Kind::kWide), wide_(text) {}            // NOLINT
  FormatArg(const std::u16string& text) : kind_(Kind::kWide), wide_(text) {}          // NOLINT
  FormatArg(const char* text) : kind_(Kind::kNarrow), null_(text == nullptr) {        // NOLINT
    if (text != nullptr) narrow_ = text;
  }
  FormatArg(std::string_view text) : kind_(Kind::kNarrow), narrow_(text) {}           // NOLINT
  FormatArg(const std::string& text) : kind_(Kind::kNarrow), narrow_(text) {}         // NOLINT
  FormatArg(const void* pointer)                                                      // NOLINT
      : kind_(Kind::kPointer), u_(reinterpret_cast<uintptr_t>(pointer)) {}

  Kind kind() const { return kind_; }
  bool is_integer() const { return kind_ == Kind::kSigned || kind_ == Kind::kUnsigned; }
  bool is_text() const { return kind_ == Kind::kWide || kind_ == Kind::kNarrow; }
  bool is_null_text() const { return null_; }
  // The integer read at its own width as signed or unsigned two's complement.
  int64_t AsSigned() const;
  uint64_t AsUnsigned() const;
  double AsDouble() const;
  std::u16string_view wide() const { return wide_; }
  std::string_view narrow() const { return narrow_; }

 private:
  Kind kind_;
  unsigned bits_ = 64;
  bool null_ = false;
  int64_t i_ = 0;
  uint64_t u_ = 0;
  double d_ = 0;
  std::u16string_view wide_;
  std::string_view narrow_;
};

// Formats `format` with `args`, appending to `out`; returns the number of UTF-16
// units appended.
size_t FormatTo(std::u16string& out, std::u16string_view format, std::span<const FormatArg> args);

template <typename... Args>
std::u16string Format(std::u16string_view format, const Args&... args) {
  std::u16string out;
  if constexpr (sizeof...(Args) == 0) {
    FormatTo(out, format, {});
  } else {
    const FormatArg list[] = {FormatArg(args)...};
    FormatTo(out, format, list);
  }
  return out;
}

}  // namespace bw
