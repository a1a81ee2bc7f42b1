/*
 * Formats printf-style directives into UTF-16 from a span of typed FormatArg values instead of
 * varargs. FormatTo walks the format once, copying plain units and parsing each directive into a
 * Directive, while one index, `next`, hands out arguments in order to every conversion and every
 * '*'. Numeric conversions are rebuilt as narrow printf directives and formatted by snprintf
 * through AppendNumber; characters and texts are padded here by Pad. The As* accessors give each
 * conversion the value it needs, read at the argument's own bit width.
 */
#include "core/text/format.h"

#include <cstdio>
#include <string>

#include "core/text/utf16.h"

namespace bw {

// A double is truncated toward zero; text kinds give 0.
int64_t FormatArg::AsSigned() const {
  switch (kind_) {
    case Kind::kSigned:
      return i_;
    case Kind::kUnsigned:
    case Kind::kPointer:
      // Reinterpret at the argument's own width, as printf would.
      if (bits_ >= 64) return static_cast<int64_t>(u_);
      // Top bit set: every bit above bits_ is filled with ones, so a 32-bit 0xFFFFFFFF becomes -1.
      if ((u_ >> (bits_ - 1)) & 1u) return static_cast<int64_t>(u_ | (~uint64_t{0} << bits_));
      return static_cast<int64_t>(u_);
    case Kind::kDouble:
      return static_cast<int64_t>(d_);
    default:
      return 0;
  }
}

// A signed value is masked to its own width, so int32 -1 gives 0xFFFFFFFF and prints as eight F
// digits under %X; at 64 bits the mask is skipped because the shift would be by 64.
uint64_t FormatArg::AsUnsigned() const {
  switch (kind_) {
    case Kind::kSigned: {
      const auto u = static_cast<uint64_t>(i_);
      return bits_ >= 64 ? u : u & ((uint64_t{1} << bits_) - 1);
    }
    case Kind::kUnsigned:
    case Kind::kPointer:
      return u_;
    case Kind::kDouble:
      return static_cast<uint64_t>(d_);
    default:
      return 0;
  }
}

double FormatArg::AsDouble() const {
  switch (kind_) {
    case Kind::kDouble:
      return d_;
    case Kind::kSigned:
      return static_cast<double>(i_);
    case Kind::kUnsigned:
      return static_cast<double>(u_);
    default:
      return 0;
  }
}

namespace {

// What one directive asked for; -1 in width or precision means none was written, and
// NarrowDirective then leaves it out.
struct Directive {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alt = false;
  bool zero = false;
  int width = -1;
  int precision = -1;
  int short_bits = 0;  // 8 for hh, 16 for h
};

void AppendAscii(std::u16string& out, const char* text, size_t n) {
  for (size_t i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(text[i]));
}

// The fill is the width minus the body's length in UTF-16 units, none when the body is as long or
// longer. The zero flag puts '0's before the body, which is why the %c and %s callers clear it.
void Pad(std::u16string& out, std::u16string_view body, const Directive& directive) {
  const size_t width = directive.width > 0 ? static_cast<size_t>(directive.width) : 0;
  const size_t fill = width > body.size() ? width - body.size() : 0;
  if (!directive.left) out.append(fill, directive.zero ? u'0' : u' ');
  out.append(body);
  if (directive.left) out.append(fill, u' ');
}

// Builds a narrow printf conversion for the numeric cases and lets the C
// library apply flags, width and precision.
std::string NarrowDirective(const Directive& directive, const char* length, char conversion) {
  std::string s = "%";
  if (directive.left) s += '-';
  if (directive.plus) s += '+';
  if (directive.space) s += ' ';
  if (directive.alt) s += '#';
  if (directive.zero) s += '0';
  if (directive.width >= 0) s += std::to_string(directive.width);
  if (directive.precision >= 0) s += '.' + std::to_string(directive.precision);
  s += length;
  s += conversion;
  return s;
}

// The format is built above from parsed flags, so it cannot be a literal.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <typename V>
void AppendNumber(std::u16string& out, const Directive& directive, const char* length, char conversion, V value) {
  // A 512-byte buffer is tried first; when snprintf reports a longer result (the width may reach
  // 100000), a buffer of n+1 bytes is made and the call repeated. A negative return appends
  // nothing.
  const std::string fmt = NarrowDirective(directive, length, conversion);
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof buffer, fmt.c_str(), value);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof buffer) {
    AppendAscii(out, buffer, static_cast<size_t>(n));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), fmt.c_str(), value);
  AppendAscii(out, big.data(), static_cast<size_t>(n));
}
#pragma GCC diagnostic pop

// Used for '*': the argument slot is spent even when it is missing or not an integer, which then
// reads as 0.
int TakeInt(std::span<const FormatArg> args, size_t& next) {
  if (next >= args.size() || !args[next].is_integer()) {
    ++next;
    return 0;
  }
  return static_cast<int>(args[next++].AsSigned());
}

}  // namespace

size_t FormatTo(std::u16string& out, std::u16string_view format, std::span<const FormatArg> args) {
  const size_t start = out.size();
  size_t next = 0;
  size_t i = 0;
  const size_t n = format.size();
  while (i < n) {
    const char16_t c = format[i++];
    if (c != u'%') {
      out.push_back(c);
      continue;
    }
    if (i >= n) {
      out.push_back(u'%');
      break;
    }
    if (format[i] == u'%') {
      out.push_back(u'%');
      ++i;
      continue;
    }
    // The directive's '%', kept so an unfinished or unknown directive can be copied out unchanged.
    const size_t conversion_start = i - 1;
    Directive directive;
    for (; i < n; ++i) {
      const char16_t f = format[i];
      if (f == u'-') directive.left = true;
      else if (f == u'+') directive.plus = true;
      else if (f == u' ') directive.space = true;
      else if (f == u'#') directive.alt = true;
      else if (f == u'0') directive.zero = true;
      else break;
    }
    // A negative '*' width means left-justify with its magnitude: -5 gives width 5 and the '-'
    // flag.
    if (i < n && format[i] == u'*') {
      directive.width = TakeInt(args, next);
      if (directive.width < 0) directive.left = true, directive.width = -directive.width;
      ++i;
    } else {
      while (i < n && format[i] >= u'0' && format[i] <= u'9') {
        // Capped at 100000 while reading, so a long run of digits cannot overflow the int.
        directive.width = (directive.width < 0 ? 0 : directive.width) * 10 + (format[i++] - u'0');
        if (directive.width > 100000) directive.width = 100000;
      }
    }
    // A '.' alone sets precision 0; a negative '*' precision stays negative and so counts as none.
    if (i < n && format[i] == u'.') {
      ++i;
      directive.precision = 0;
      if (i < n && format[i] == u'*') {
        directive.precision = TakeInt(args, next);
        ++i;
      } else {
        while (i < n && format[i] >= u'0' && format[i] <= u'9') {
          directive.precision = directive.precision * 10 + (format[i++] - u'0');
          if (directive.precision > 100000) directive.precision = 100000;
        }
      }
    }
    // Length modifiers: only hh and h change a value (they narrow it).
    for (bool more = true; more && i < n;) {
      switch (format[i]) {
        case u'h':
          // One h gives 16 bits and a second turns it into 8, so hh narrows to a byte.
          directive.short_bits = directive.short_bits == 16 ? 8 : 16;
          ++i;
          break;
        case u'l': case u'L': case u'z': case u'j': case u't': case u'w': case u'q':
          ++i;
          break;
        case u'I':
          ++i;
          if (i + 1 < n && ((format[i] == u'6' && format[i + 1] == u'4') || (format[i] == u'3' && format[i + 1] == u'2')))
            i += 2;
          break;
        default:
          more = false;
      }
    }
    // The format ended inside a directive, as in "%5": the whole directive is kept as written.
    if (i >= n) {
      out.append(format.substr(conversion_start));
      break;
    }
    // Every known conversion spends one argument slot even when the argument is missing or of the
    // wrong kind, so later directives keep their arguments.
    const char16_t conv = format[i++];
    const FormatArg* arg = nullptr;
    if (next < args.size()) arg = &args[next];
    switch (conv) {
      case u'd':
      case u'i': {
        ++next;
        if (arg == nullptr || !(arg->is_integer() || arg->kind() == FormatArg::Kind::kDouble)) break;
        int64_t v = arg->AsSigned();
        // Narrowed as h and hh ask: 70000 as int16 is 70000 - 65536 = 4464.
        if (directive.short_bits == 16) v = static_cast<int16_t>(v);
        if (directive.short_bits == 8) v = static_cast<int8_t>(v);
        AppendNumber(out, directive, "ll", 'd', static_cast<long long>(v));
        break;
      }
      case u'u':
      case u'o':
      case u'x':
      case u'X': {
        ++next;
        if (arg == nullptr || !(arg->is_integer() || arg->kind() == FormatArg::Kind::kDouble)) break;
        uint64_t v = arg->AsUnsigned();
        if (directive.short_bits == 16) v = static_cast<uint16_t>(v);
        if (directive.short_bits == 8) v = static_cast<uint8_t>(v);
        AppendNumber(out, directive, "ll", static_cast<char>(conv), static_cast<unsigned long long>(v));
        break;
      }
      case u'f': case u'F': case u'e': case u'E': case u'g': case u'G': case u'a': case u'A': {
        ++next;
        // Integer arguments are converted to double.
        if (arg == nullptr || !(arg->is_integer() || arg->kind() == FormatArg::Kind::kDouble)) break;
        AppendNumber(out, directive, "", static_cast<char>(conv), arg->AsDouble());
        break;
      }
      case u'p': {
        ++next;
        if (arg == nullptr || arg->is_text()) break;
        Directive hex = directive;
        hex.precision = 16;  // sixteen upper-case digits, as the system's C library prints a pointer
        AppendNumber(out, hex, "ll", 'X', static_cast<unsigned long long>(arg->AsUnsigned()));
        break;
      }
      case u'c':
      case u'C': {
        ++next;
        // Code points from 0x10000 to 0x10FFFF become a surrogate pair: 0x1F600 minus 0x10000 is
        // 0xF600, giving 0xD800 + 0x3D and 0xDC00 + 0x200.
        if (arg == nullptr || !arg->is_integer()) break;
        const auto cp = static_cast<uint32_t>(arg->AsUnsigned());
        std::u16string body;
        if (cp > 0xFFFF && cp <= 0x10FFFF) {
          body.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
          body.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
          body.push_back(static_cast<char16_t>(cp));
        }
        Directive pad = directive;
        pad.zero = false;
        Pad(out, body, pad);
        break;
      }
      case u's':
      case u'S': {
        ++next;
        if (arg == nullptr || !arg->is_text()) break;
        // Declared outside the branches because `text` views it until Pad has copied it.
        std::u16string decoded;
        std::u16string_view text;
        if (arg->is_null_text()) {
          text = u"(null)";
        } else if (arg->kind() == FormatArg::Kind::kWide) {
          text = arg->wide();
        } else {
          decoded = Utf8ToUtf16(arg->narrow());
          text = decoded;
        }
        // Precision cuts in UTF-16 units: %.2s of "abcdef" gives "ab".
        if (directive.precision >= 0 && static_cast<size_t>(directive.precision) < text.size())
          text = text.substr(0, static_cast<size_t>(directive.precision));
        Directive pad = directive;
        pad.zero = false;
        Pad(out, text, pad);
        break;
      }
      case u'n':
        ++next;
        break;
      // No argument slot is spent here, so "%y %d" with 1 still prints 1 for %d.
      default:
        // Not a conversion: kept as written.
        out.append(format.substr(conversion_start, i - conversion_start));
        break;
    }
  }
  // Counts only this call's units: with "ab" already in `out`, "-%d-" of 12345 returns 7.
  return out.size() - start;
}

}  // namespace bw
