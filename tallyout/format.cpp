// The template check and the printing of one value.
#include <algorithm>
#include <climits>
#include <cmath>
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

}  // namespace

bool check_format_template(std::string_view text, format_template& parsed) {
    parsed = format_template{};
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
            if (flag == '-') parsed.left_justify = true;
            else if (flag == '+') parsed.plus_sign = true;
            else if (flag == ' ') parsed.space_sign = true;
            else if (flag == '#') parsed.alternate_form = true;
            else if (flag == '0') parsed.zero_pad = true;
            else break;
        }
        if (at < text.size() && is_digit(text[at])) {
            const long long width = read_decimal(text, at);
            if (width > INT_MAX) return false;
            parsed.width = static_cast<int>(width);
        }
        if (at < text.size() && text[at] == '.') {
            ++at;
            const long long precision = read_decimal(text, at);
            if (precision > INT_MAX) return false;
            parsed.precision = static_cast<int>(precision);
        }
        if (at < text.size() && text[at] == 'l') ++at;
        if (at >= text.size() || conversion_letters.find(text[at]) == std::string_view::npos)
            return false;  // no letter, another letter, '*', or another length modifier
        parsed.letter = text[at++];
        parsed.conversion.assign(text.substr(start, at - start));
        // At least the width, one digit, and for every letter but g and G
        // (which may drop trailing zeros) all the digits of the precision.
        const bool keeps_precision = (parsed.letter != 'g' && parsed.letter != 'G') || parsed.alternate_form;
        parsed.minimum_length = std::max({1LL, static_cast<long long>(parsed.width),
                                          keeps_precision ? static_cast<long long>(parsed.precision) : 0LL});
        parsed.has_conversion = true;
        literal = &parsed.after;
    }
    return true;
}

int report_refused_template(std::string_view text) {
    std::printf("Error: -format %.*s is not a valid format.\n", static_cast<int>(text.size()),
                text.data());
    std::fputs("Use one conversion of f, F, e, E, g, G, a or A, with optional flags, width and "
               "precision.\n",
               stdout);
    return end_after_message(exit_usage);
}

bool format_value(const format_template& parsed, double value, output_buffer& out) {
    if (!parsed.has_conversion)
        return append_output(out, parsed.before.data(), parsed.before.size()) &&
               append_output(out, parsed.after.data(), parsed.after.size());
    // The conversion string has passed check_format_template: one
    // floating-point conversion taking one double, nothing else.
    char text[1024];
    const int length = std::snprintf(text, sizeof text, parsed.conversion.c_str(), value);
    // Infinities and NaNs ignore the precision: at least the width, and "inf".
    const long long least = std::isfinite(value) ? parsed.minimum_length
                                                 : std::max(3LL, static_cast<long long>(parsed.width));
    if (length >= 0 && length < least) return false;  // nothing of it is written
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof text)
        return append_output(out, parsed.before.data(), parsed.before.size()) &&
               append_output(out, text, static_cast<std::size_t>(length)) &&
               append_output(out, parsed.after.data(), parsed.after.size());
    // A field too wide for the stack goes straight to the stream, which
    // takes it in pieces.
    if (!append_output(out, parsed.before.data(), parsed.before.size()) || !flush_output(out))
        return false;
    if (std::fprintf(out.stream, parsed.conversion.c_str(), value) < least) {
        out.failed = true;
        return false;
    }
    return append_output(out, parsed.after.data(), parsed.after.size());
}

}  // namespace tally
