// The template check and the printing of one value.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "print.h"

namespace tally {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads decimal digits at text[at...]; the value saturates just past INT_MAX
// so that any larger number is seen as too large.
long long read_decimal(std::string_view text, std::size_t& at) {
    constexpr long long too_large = static_cast<long long>(INT_MAX) + 1;
    long long value = 0;
    for (; at < text.size() && is_digit(text[at]); ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > too_large) value = too_large;
    }
    return value;
}

constexpr std::string_view conversion_letters = "fFeEgGaA";

// The exact decimal expansion of a double has at most 1074 digits after the
// point and 767 significant digits, and its hexadecimal one 13 digits after
// the point; in %g style the point moves by at most 308 places. So printing
// with a precision of 1500 rounds nothing, and every digit beyond it is 0.
constexpr int precision_cap = 1500;

void plan_wide_field(format_template& parsed) {
    const conversion_spec& spec = parsed.spec;
    parsed.wide = spec.width > small_field_limit || spec.precision > small_field_limit;
    if (!parsed.wide) return;
    char capped[32];
    std::size_t length = 0;
    capped[length++] = '%';
    if (spec.plus_sign) capped[length++] = '+';
    if (spec.space_sign) capped[length++] = ' ';
    if (spec.alternate_form) capped[length++] = '#';
    if (spec.precision >= 0)
        length += static_cast<std::size_t>(std::snprintf(capped + length, sizeof capped - length, ".%d",
                                                         std::min(spec.precision, precision_cap)));
    capped[length++] = spec.letter;
    parsed.capped_conversion.assign(capped, length);
    // %g drops trailing zeros unless # keeps them.
    const bool keeps_zeros = (spec.letter != 'g' && spec.letter != 'G') || spec.alternate_form;
    if (keeps_zeros && spec.precision > precision_cap) parsed.zeros_beyond_cap = spec.precision - precision_cap;
}

bool append_repeated(output_buffer& out, char c, long long count) {
    char run[256];
    std::memset(run, c, sizeof run);
    for (; count > 0; count -= static_cast<long long>(sizeof run))
        if (!append_output(out, run, static_cast<std::size_t>(std::min<long long>(count, sizeof run))))
            return false;
    return true;
}

// A field printed in pieces, in bounded memory whatever its width and
// precision: printf gives the digits up to the precision cap, and the zeros
// beyond it and the padding are added here as printf would place them.
bool format_wide_field(const format_template& parsed, double value, output_buffer& out) {
    const conversion_spec& spec = parsed.spec;
    char core[2048];  // at most 309 integer digits, a point and 1500 more
    const int printed = std::snprintf(core, sizeof core, parsed.capped_conversion.c_str(), value);
    if (printed < 0 || static_cast<std::size_t>(printed) >= sizeof core) return false;
    const std::string_view digits(core, static_cast<std::size_t>(printed));
    const bool finite = std::isfinite(value);
    const long long zeros = finite ? parsed.zeros_beyond_cap : 0;
    // The zeros go before the exponent, or at the end in fixed style.
    const bool hexadecimal = spec.letter == 'a' || spec.letter == 'A';
    std::size_t exponent = digits.find_last_of(hexadecimal ? "pP" : "eE");
    if (!finite || exponent == std::string_view::npos) exponent = digits.size();

    const long long body = printed + zeros;
    const long long padding = spec.width > body ? spec.width - body : 0;
    const long long total = static_cast<long long>(parsed.before.size() + parsed.after.size()) + body + padding;
    if (total > INT_MAX) return false;  // more than printf can print

    // Zero padding goes after the sign and the 0x; infinities and NaNs are
    // padded with spaces.
    std::size_t prefix = 0;
    const bool pad_with_zeros = spec.zero_pad && !spec.left_justify && finite;
    if (pad_with_zeros) {
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+' || digits[0] == ' ')) prefix = 1;
        if (hexadecimal) prefix += 2;
    }
    const bool pad_left = !spec.left_justify && !pad_with_zeros;
    return append_output(out, parsed.before.data(), parsed.before.size()) &&
           (!pad_left || append_repeated(out, ' ', padding)) &&
           append_output(out, digits.data(), prefix) &&
           (!pad_with_zeros || append_repeated(out, '0', padding)) &&
           append_output(out, digits.data() + prefix, exponent - prefix) &&
           append_repeated(out, '0', zeros) &&
           append_output(out, digits.data() + exponent, digits.size() - exponent) &&
           (!spec.left_justify || append_repeated(out, ' ', padding)) &&
           append_output(out, parsed.after.data(), parsed.after.size());
}

}  // namespace

bool set_format(tool_settings& settings, const char* value) {
    settings.format = value;
    return true;
}

bool set_line_length(tool_settings& settings, const char* value) {
    settings.line_length = parse_numeric_value(value);
    return true;
}

bool check_format_template(std::string_view text, format_template& parsed) {
    parsed = format_template{};
    parsed.whole.assign(text);
    std::string* literal = &parsed.before;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '%') {
            literal->push_back(text[at++]);
            continue;
        }
        if (at + 1 < text.size() && text[at + 1] == '%') {
            literal->push_back('%');
            at += 2;
            continue;
        }
        if (parsed.has_conversion) return false;  // a second conversion
        const std::size_t start = at++;
        for (; at < text.size(); ++at) {
            const char flag = text[at];
            if (flag == '-') parsed.spec.left_justify = true;
            else if (flag == '+') parsed.spec.plus_sign = true;
            else if (flag == ' ') parsed.spec.space_sign = true;
            else if (flag == '#') parsed.spec.alternate_form = true;
            else if (flag == '0') parsed.spec.zero_pad = true;
            else break;
        }
        if (at < text.size() && is_digit(text[at])) {
            const long long width = read_decimal(text, at);
            if (width > INT_MAX) return false;
            parsed.spec.width = static_cast<int>(width);
        }
        if (at < text.size() && text[at] == '.') {
            ++at;
            const long long precision = read_decimal(text, at);
            if (precision > INT_MAX) return false;
            parsed.spec.precision = static_cast<int>(precision);
        }
        if (at < text.size() && text[at] == 'l') ++at;
        if (at >= text.size() || conversion_letters.find(text[at]) == std::string_view::npos)
            return false;  // no letter, another letter, '*', or another length modifier
        parsed.spec.letter = text[at++];
        parsed.conversion.assign(text.substr(start, at - start));
        plan_wide_field(parsed);
        parsed.fast = !parsed.wide && plan_field(parsed.spec, parsed.field);
        parsed.has_conversion = true;
        literal = &parsed.after;
    }
    return true;
}

int report_refused_template(std::string_view text) {
    std::fprintf(stderr,
                 "Error: -format %.*s is not a valid format.\n"
                 "Use one conversion of f, F, e, E, g, G, a or A, with optional flags, width and "
                 "precision.\n",
                 static_cast<int>(text.size()), text.data());
    return exit_usage;
}

bool format_value(const format_template& parsed, double value, output_buffer& out) {
    if (!parsed.has_conversion)
        return append_output(out, parsed.before.data(), parsed.before.size()) &&
               append_output(out, parsed.after.data(), parsed.after.size());
    if (parsed.fast) {
        // Printed in place when the whole text fits in the buffer; else in
        // pieces through append_output, which flushes where it always has.
        const std::size_t literals = parsed.before.size() + parsed.after.size();
        if (out.bytes.size() - out.used >= literals + longest_field) [[likely]] {
            char* p = out.bytes.data() + out.used;
            p = copy_literal(p, parsed.before);
            p += print_field(parsed.field, value, p);
            p = copy_literal(p, parsed.after);
            out.used = static_cast<std::size_t>(p - out.bytes.data());
            return true;
        }
        char field[longest_field];
        const std::size_t length = print_field(parsed.field, value, field);
        return append_output(out, parsed.before.data(), parsed.before.size()) &&
               append_output(out, field, length) &&
               append_output(out, parsed.after.data(), parsed.after.size());
    }
    if (parsed.wide) return format_wide_field(parsed, value, out);
    // The conversion has passed check_format_template: one floating-point
    // conversion taking one double, in a small field of at most longest_field
    // bytes. With room in the buffer for all of it, printf is given the whole
    // template and prints straight into the buffer.
    const std::size_t literals = parsed.before.size() + parsed.after.size();
    if (out.bytes.size() - out.used >= literals + longest_field) [[likely]] {
        const std::size_t room = out.bytes.size() - out.used;
        const int length = std::snprintf(out.bytes.data() + out.used, room, parsed.whole.c_str(), value);
        if (length < 0 || static_cast<std::size_t>(length) >= room) return false;
        out.used += static_cast<std::size_t>(length);
        return true;
    }
    char text[longest_field];
    const int length = std::snprintf(text, sizeof text, parsed.conversion.c_str(), value);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof text) return false;
    return append_output(out, parsed.before.data(), parsed.before.size()) &&
           append_output(out, text, static_cast<std::size_t>(length)) &&
           append_output(out, parsed.after.data(), parsed.after.size());
}

}  // namespace tally
