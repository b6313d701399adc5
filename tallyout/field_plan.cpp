// The plan of a conversion, made once from its flags, width, precision and
// letter.
#include "field_plan.h"

#include <algorithm>

namespace tally {

namespace {

// Absent width and precision are -1 and so pass either limit. A refusal leaves the plan untouched.
// The significant-digit members are set only for e and g, so the plan passed in must be freshly
// made.
bool plan_any_field(const conversion_spec& spec, int largest_width, int largest_precision, field_plan& plan) {
    const char letter = spec.letter;
    const bool known = letter == 'f' || letter == 'F' || letter == 'e' || letter == 'E' ||
                       letter == 'g' || letter == 'G' || letter == 'a' || letter == 'A';
    if (!known || spec.width > largest_width || spec.precision > largest_precision) return false;
    plan.spec = spec;
    plan.style = static_cast<char>(letter | 0x20);  // lower case
    plan.upper_case = letter != plan.style;
    plan.width = std::max(spec.width, 0);
    plan.precision = spec.precision < 0 ? 6 : spec.precision;
    plan.precision_given = spec.precision >= 0;
    // Precision 0 stays out, so %.0f takes the general printing, while a plain %f has the default
    // 6 and is short.
    plan.short_fixed = plan.style == 'f' && plan.precision >= 1 && plan.precision <= 8;
    if (plan.short_fixed) plan.scale = short_fixed_scale_of(plan.precision);
    // The plus flag wins when both are given.
    plan.positive_sign = spec.plus_sign ? '+' : spec.space_sign ? ' ' : 0;
    if (plan.style == 'e' || plan.style == 'g') {
        // %e gives precision + 1 digits; %g gives precision of them, at least 1.
        plan.significant_count = plan.style == 'e' ? plan.precision + 1 : std::max(plan.precision, 1);
        // %.18e asks for 19 digits and is still short; %.19e asks for 20 and is not.
        plan.short_significant = plan.significant_count <= 19;
    }
    return true;
}

}  // namespace

bool plan_field(const conversion_spec& spec, field_plan& plan) {
    return plan_any_field(spec, small_field_limit, small_field_limit, plan);
}

// The width limit of 0 lets an absent width through and refuses 1 or more.
bool plan_core_field(const conversion_spec& spec, field_plan& plan) {
    return plan_any_field(spec, 0, exact_fixed_digits, plan);
}

}  // namespace tally
