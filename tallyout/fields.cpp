// The text of one f, F, e, E, g, G, a or A field, as printf prints it.
//
// printf rounds the exact binary value of the double to the digits asked
// for (rounds_up of decimal.h). For the usual values the digits come from
// the exact integer scaling of decimal.h; values out of its reach (huge,
// tiny, many digits) go to std::to_chars with the precision given, which
// rounds the same way. Signs, points, exponents, padding, upper case and
// the spelling of infinities and NaNs are done here.
#include "fields.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tally {

namespace {

// Writes the decimal digits of n, at least `least` of them with leading
// zeros, so that they end at end; gives where they start. Below 2^32 the
// divisions by 100 are the cheaper 32-bit ones.
inline char* digits_ending_at(char* end, std::uint64_t n, int least) {
    char* p = end;
    while (n > 0xffffffff) {
        const std::uint64_t pair = n % 100;
        n /= 100;
        p -= 2;
        std::memcpy(p, digit_pairs + 2 * pair, 2);
    }
    std::uint32_t small = static_cast<std::uint32_t>(n);
    while (small >= 100) {
        const std::uint32_t pair = small % 100;
        small /= 100;
        p -= 2;
        std::memcpy(p, digit_pairs + 2 * pair, 2);
    }
    if (small >= 10) {
        p -= 2;
        std::memcpy(p, digit_pairs + 2 * small, 2);
    } else {
        *--p = static_cast<char>('0' + small);
    }
    while (end - p < least) *--p = '0';
    return p;
}

// %f: the rounded integer value * 10^precision, with the point put in.
// Up to 16 digits and a precision of up to 15 take two groups of eight;
// whatever is copied past the field is overwritten or left unused.
char* put_fixed(char* p, std::uint64_t scaled, int precision, bool point_always) {
    if (scaled < 10000000000000000 && precision <= 15) [[likely]] {
        const digit_value_pair values = two_eight_digit_values(static_cast<std::uint32_t>(scaled / 100000000),
                                                               static_cast<std::uint32_t>(scaled % 100000000));
        const std::uint64_t high = values.first;
        const std::uint64_t low = values.second;
        // Leading zeros: the first nonzero digit value is the lowest nonzero byte.
        const int leading = high != 0 ? std::countr_zero(high) / 8 : 8 + std::countr_zero(low) / 8;
        const int whole = std::max(16 - leading - precision, 1);
        const std::uint64_t high_text = high + zero_characters;
        const std::uint64_t low_text = low + zero_characters;
        store_from(p, high_text, low_text, static_cast<unsigned>(16 - precision - whole));
        p += whole;
        if (precision > 0 || point_always) {
            *p++ = '.';
            store_from(p, high_text, low_text, static_cast<unsigned>(16 - precision));
            p += precision;
        }
        return p;
    }
    char digits[32];  // 20 digits, or precision + 1 with leading zeros
    char* const end = digits + sizeof digits;
    const char* const first = digits_ending_at(end, scaled, precision + 1);
    const std::size_t whole = static_cast<std::size_t>(end - first) - static_cast<std::size_t>(precision);
    std::memcpy(p, first, whole);
    p += whole;
    if (precision > 0 || point_always) {
        *p++ = '.';
        std::memcpy(p, first + whole, static_cast<std::size_t>(precision));
        p += precision;
    }
    return p;
}

// %e and %g from the significand as an integer of `count` digits, widened
// to 17 or to 19. Out of line, so that the general printing of the values
// that take neither (as %a and %f do) stays small.
[[gnu::noinline]] char* put_seventeen(char* p, std::uint64_t significand, int count, int exponent, char style,
                                      bool upper_case, bool alternate_form) {
    return lay_out_seventeen(p, seventeen_digits_of(significand, count), count, exponent, style, upper_case,
                             alternate_form);
}

[[gnu::noinline]] char* put_nineteen(char* p, std::uint64_t significand, int count, int exponent, char style,
                                     bool upper_case, bool alternate_form) {
    return lay_out_nineteen(p, nineteen_digits_of(significand, count), count, exponent, style, upper_case,
                            alternate_form);
}

// %e and %g from `count` significant digits as text (at first) and their
// exponent. %g keeps no trailing zeros unless the # flag keeps them, and
// takes the fixed style for exponents from -4 to below the count; # always
// prints the point.
char* lay_out_significant(char* p, const char* first, int count, int exponent, char style,
                          bool upper_case, bool alternate_form) {
    if (style == 'g') {
        int kept = count;
        while (!alternate_form && kept > 1 && first[kept - 1] == '0') --kept;
        if (exponent >= -4 && exponent < count) {
            if (exponent >= 0) {
                const int whole = exponent + 1;
                std::memcpy(p, first, static_cast<std::size_t>(whole));
                p += whole;
                if (kept > whole || alternate_form) {
                    *p++ = '.';
                    std::memcpy(p, first + whole, static_cast<std::size_t>(kept - whole));
                    p += kept - whole;
                }
            } else {
                *p++ = '0';
                *p++ = '.';
                for (int zero = 1; zero < -exponent; ++zero) *p++ = '0';
                std::memcpy(p, first, static_cast<std::size_t>(kept));
                p += kept;
            }
            return p;
        }
        count = kept;
    }
    *p++ = first[0];
    if (count > 1 || alternate_form) {
        *p++ = '.';
        std::memcpy(p, first + 1, static_cast<std::size_t>(count - 1));
        p += count - 1;
    }
    return put_exponent(p, exponent, upper_case);
}

// %#g beyond the integer scaling: `count` significant digits from
// std::to_chars in the e style (which rounds as printf does), laid out as
// %#g lays them out. The C library prints one case otherwise: a rounding
// carry into an exponent equal to the count (%#g of 999999.95 is 1.e+06),
// which shows as the digits 1000...0 with that exponent; snprintf prints
// those.
char* put_alternate_general(const field_plan& plan, double magnitude, int count, char* p) {
    char text[longest_core_field];
    const char* const end =
        std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, count - 1).ptr;
    // d.ddd...e+XX, or de+XX for one digit.
    const char* e = end;
    while (*--e != 'e') {
    }
    int exponent = 0;
    for (const char* c = e + 2; c < end; ++c) exponent = exponent * 10 + (*c - '0');
    if (e[1] == '-') exponent = -exponent;
    char* const digits = text + 1;  // the first digit moved over the point
    digits[0] = text[0];
    if (exponent == count && digits[0] == '1' &&
        std::all_of(digits + 1, digits + count, [](char c) { return c == '0'; })) [[unlikely]] {
        const int length = std::snprintf(p, longest_core_field, plan.upper_case ? "%#.*G" : "%#.*g",
                                         count, magnitude);
        return p + (length > 0 ? length : 0);
    }
    return lay_out_significant(p, digits, count, exponent, 'g', plan.upper_case, true);
}

// %a: the mantissa in hexadecimal, 1.hhh (0.hhh for subnormals, 0 for
// zero) times a power of two, as the C library prints it: all 13 digits
// less trailing zeros without a precision; with one, rounded to it (a carry
// can make the leading digit 2), or padded with zeros. The digits are
// exact, so the rounding needs no arithmetic.
char* put_hexadecimal(const field_plan& plan, std::uint64_t bits, char* p) {
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    unsigned leading = biased != 0 ? 1 : 0;
    const int exponent = biased != 0 ? biased - 1023 : (fraction != 0 ? -1022 : 0);
    int digits = 13;
    if (plan.precision_given && plan.precision < 13) {
        digits = plan.precision;
        const int dropped = 4 * (13 - digits);
        const std::uint64_t unit = std::uint64_t{1} << dropped;
        const std::uint64_t rest = fraction & (unit - 1);
        fraction >>= dropped;
        const std::uint64_t last = digits > 0 ? fraction : leading;
        if (rounds_up(rest, last, unit) != 0) {
            fraction += 1;
            if (fraction >> (4 * digits) != 0) {  // into the leading digit
                fraction = 0;
                leading += 1;
            }
        }
    } else if (!plan.precision_given) {
        while (digits > 0 && (fraction & 0xf) == 0) {
            fraction >>= 4;
            --digits;
        }
    }
    const char* const hex = plan.upper_case ? "0123456789ABCDEF" : "0123456789abcdef";
    *p++ = '0';
    *p++ = plan.upper_case ? 'X' : 'x';
    *p++ = static_cast<char>('0' + leading);
    const int shown = plan.precision_given ? plan.precision : digits;
    if (shown > 0 || plan.spec.alternate_form) *p++ = '.';
    for (int i = digits - 1; i >= 0; --i) *p++ = hex[(fraction >> (4 * i)) & 0xf];
    for (int i = digits; i < shown; ++i) *p++ = '0';
    *p++ = plan.upper_case ? 'P' : 'p';
    *p++ = exponent < 0 ? '-' : '+';
    char text[8];
    char* const end = text + sizeof text;
    const char* const first = digits_ending_at(end, static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent), 1);
    std::memcpy(p, first, static_cast<std::size_t>(end - first));
    return p + (end - first);
}

// The digits of a finite magnitude, without sign or padding; gives the end.
char* put_magnitude(const field_plan& plan, std::uint64_t bits, char* p) {
    if (plan.style == 'a') return put_hexadecimal(plan, bits, p);
    const binary_value v = binary_of(bits);
    if (plan.style == 'f') {
        std::uint64_t scaled;
        if (plan.precision <= largest_scale && scaled_integer(v, plan.precision, scaled))
            return put_fixed(p, scaled, plan.precision, plan.spec.alternate_form);
    } else {
        const int count = plan.significant_count;
        if (count <= 19) {
            std::uint64_t significand = 0;
            int exponent = 0;
            if (v.mantissa == 0 || significant_digits(v, count, significand, exponent)) {
                if (v.mantissa == 0) significand = 0;
                if (count <= 17)
                    return put_seventeen(p, significand, count, exponent, plan.style, plan.upper_case,
                                         plan.spec.alternate_form);
                return put_nineteen(p, significand, count, exponent, plan.style, plan.upper_case,
                                    plan.spec.alternate_form);
            }
        }
    }
    // Out of reach of the integer scaling: std::to_chars with the precision,
    // which prints as printf does.
    double magnitude;
    const std::uint64_t magnitude_bits = bits & ~(std::uint64_t{1} << 63);
    std::memcpy(&magnitude, &magnitude_bits, sizeof magnitude);
    const std::chars_format format = plan.style == 'f'   ? std::chars_format::fixed
                                     : plan.style == 'e' ? std::chars_format::scientific
                                                         : std::chars_format::general;
    const int precision = plan.style == 'g' ? plan.significant_count : plan.precision;
    // to_chars has no # and drops the zeros that # keeps.
    if (plan.spec.alternate_form && plan.style == 'g') return put_alternate_general(plan, magnitude, precision, p);
    char* end = std::to_chars(p, p + longest_core_field - 2, magnitude, format, precision).ptr;
    if (plan.spec.alternate_form && precision == 0) {
        // # keeps the point that a precision of 0 leaves out: after the
        // digits in %f, after the first digit in %e.
        char* const point = plan.style == 'f' ? end : p + 1;
        std::memmove(point + 1, point, static_cast<std::size_t>(end - point));
        *point = '.';
        ++end;
    }
    if (plan.upper_case)
        for (char* c = p; c < end; ++c)
            if (*c == 'e') *c = 'E';
    return end;
}

}  // namespace

// The two single-value printings that the record loop calls for every value
// of their templates start on a 64-byte boundary, as the loop does, so that
// their speed does not change with the code placed before them.
[[gnu::aligned(64)]] std::size_t print_short_significant(const field_plan& plan, double value, char* text) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    significant_parts parts;
    if (!short_significant_parts(plan.significant_count, refuses_carry(plan), bits, parts)) return 0;
    // A value on its own: the branch on the sign of its exponent.
    return lay_out_short_significant(plan, bits, significant_groups_of(parts.significand, plan.significant_count),
                                     parts.exponent, text, false);
}

[[gnu::aligned(64)]] std::size_t print_any_field(const field_plan& plan, double value, char* text) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool finite = ((bits >> 52) & 0x7ff) != 0x7ff;
    const char sign = sign_character(plan, bits);
    char* body = text;
    if (sign != 0) *body++ = sign;
    char* end;
    if (finite) {
        end = put_magnitude(plan, bits, body);
    } else {
        const bool not_a_number = (bits & ((std::uint64_t{1} << 52) - 1)) != 0;
        std::memcpy(body, not_a_number ? (plan.upper_case ? "NAN" : "nan") : (plan.upper_case ? "INF" : "inf"), 3);
        end = body + 3;
    }
    const std::size_t length = static_cast<std::size_t>(end - text);
    if (static_cast<std::size_t>(plan.width) <= length) [[likely]]
        return length;
    if (!finite) {
        // Infinities and NaNs are never padded with zeros.
        field_plan spaces = plan;
        spaces.spec.zero_pad = false;
        return pad_field(spaces, text, length, static_cast<std::size_t>(body - text));
    }
    // %a's zeros go after its 0x as well.
    const std::size_t prefix = static_cast<std::size_t>(body - text) + (plan.style == 'a' ? 2 : 0);
    return pad_field(plan, text, length, prefix);
}

std::size_t pad_field(const field_plan& plan, char* text, std::size_t length, std::size_t sign) {
    // Spaces after a left-justified field; else zeros between the sign and
    // the digits, or spaces before it all.
    const std::size_t width = static_cast<std::size_t>(plan.width);
    const std::size_t padding = width - length;
    if (plan.spec.left_justify) {
        std::memset(text + length, ' ', padding);
    } else if (plan.spec.zero_pad) {
        std::memmove(text + sign + padding, text + sign, length - sign);
        std::memset(text + sign, '0', padding);
    } else {
        std::memmove(text + padding, text, length);
        std::memset(text, ' ', padding);
    }
    return width;
}

}  // namespace tally
