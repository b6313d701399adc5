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

// A wide field's core: the same conversion with no width and no more
// digits than a double's exact expansion has (1074 after the point in %f,
// 767 significant ones in %e and %g, 13 hexadecimal ones in %a), so that
// nothing beyond them is rounded and every digit beyond them is 0. Those
// zeros and the padding are added when the field is printed.
void plan_wide_field(format_template& parsed) {
    const conversion_spec& spec = parsed.spec;
    parsed.wide = spec.width > small_field_limit || spec.precision > small_field_limit;
    if (!parsed.wide) return;
    const char style = static_cast<char>(spec.letter | 0x20);
    const int cap = style == 'f'   ? exact_fixed_digits
                    : style == 'e' ? exact_significant_digits - 1
                    : style == 'g' ? exact_significant_digits
                                   : exact_hexadecimal_digits;
    conversion_spec core = spec;
    core.width = -1;
    core.zero_pad = false;
    core.left_justify = false;
    core.precision = std::min(spec.precision, cap);
    plan_core_field(core, parsed.field);
    // %g drops trailing zeros unless # keeps them.
    const bool keeps_zeros = style != 'g' || spec.alternate_form;
    if (keeps_zeros && spec.precision > cap) parsed.zeros_beyond_cap = spec.precision - cap;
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
// precision: the core field gives the exact digits, and the zeros beyond
// them and the padding are added here as printf places them.
bool format_wide_field(const format_template& parsed, double value, output_buffer& out) {
    const conversion_spec& spec = parsed.spec;
    char core[longest_core_field];
    const std::size_t printed = print_field(parsed.field, value, core);
    const std::string_view digits(core, printed);
    const bool finite = std::isfinite(value);
    const long long zeros = finite ? parsed.zeros_beyond_cap : 0;
    // The zeros go before the exponent, or at the end in fixed style. An
    // exponent is among the last 7 bytes (e-308, p-1074).
    const bool hexadecimal = spec.letter == 'a' || spec.letter == 'A';
    const char exponent_letter = hexadecimal ? 'p' : 'e';
    std::size_t exponent = digits.size();
    if (finite && (spec.letter | 0x20) != 'f')
        for (std::size_t at = digits.size(); at > 0 && at + 7 >= digits.size(); --at)
            if ((digits[at - 1] | 0x20) == exponent_letter) {
                exponent = at - 1;
                break;
            }

    const long long body = static_cast<long long>(printed) + zeros;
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
        // pieces through append_output, which flushes the buffer when full.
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
