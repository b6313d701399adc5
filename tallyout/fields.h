// tallyout's own printing of one f, F, e, E, g or G conversion: the same
// bytes as printf, without printf's cost per value.
#pragma once

#include <cstddef>

namespace tally {

// A conversion taken apart once, for the fast printing.
struct field_plan {
    char style = 'f';  // 'f', 'e' or 'g', whatever the case of the letter
    bool upper_case = false;
    bool left_justify = false;
    bool plus_sign = false;
    bool space_sign = false;
    bool zero_pad = false;
    int width = 0;
    int precision = 6;
};

// The longest field the fast printing writes: a sign, 309 integer digits, a
// point and up to 512 more, or a padding of up to 512.
constexpr std::size_t longest_field = 1024;

// Whether the conversion can be printed here: one of f, F, e, E, g, G
// without the # flag, with a width and precision of at most 512. Fills the
// plan when it can.
bool plan_field(char letter, bool left_justify, bool plus_sign, bool space_sign,
                bool alternate_form, bool zero_pad, int width, int precision, field_plan& plan);

// Writes the field of a value at text (longest_field bytes there at least)
// and gives its length: the bytes printf writes for the conversion.
std::size_t print_field(const field_plan& plan, double value, char* text);

}  // namespace tally
