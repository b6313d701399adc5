// Fuzz target: tallyout's template check and the printing of one value.
//
// Input: 8 bytes of a double (any bits: NaNs, infinities, subnormals), then
// the template. The check must accept exactly the templates of an
// independent grammar (a regular expression): literal text, %%, and at most
// one conversion of f F e E g G a A with flags, width, precision and an l,
// widths and precisions at most 2147483647. So a refused template never
// reaches printf. An accepted one must print exactly what snprintf prints
// for the whole template and the value.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "entry_points.h"
#include "print.h"

namespace {

using namespace tally;

[[noreturn]] void mismatch(const char* what, const std::string& text) {
    std::fprintf(stderr, "mismatch: %s for template [%s]\n", what, text.c_str());
    std::abort();
}

// The grammar of a template; groups 1 and 2 are the width and precision digits.
const std::regex& template_grammar() {
    static const std::regex grammar(
        "(?:[^%]|%%)*"
        "(?:%[-+ #0]*([0-9]*)(?:\\.([0-9]*))?l?[fFeEgGaA](?:[^%]|%%)*)?");
    return grammar;
}

// A decimal field of the template: too large when beyond INT_MAX.
bool fits_int(const std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return true;
    const std::string significant = digits.substr(first);
    return significant.size() < 10 || (significant.size() == 10 && significant <= "2147483647");
}

long long field_value(const std::string& digits) {
    return digits.empty() || !fits_int(digits) ? 0 : std::atoll(digits.c_str());
}

// Beyond this, printing through snprintf costs more than a fuzz run should.
constexpr long long largest_field_printed = 4000;

// The batches of the record loop on every vector path the processor runs:
// the value and neighbours of it (its float, its negation, its last bits
// changed) in one batch, each lane reached exactly when the single value's
// path prints it, and laid out as snprintf prints the conversion.
void check_batches(const format_template& parsed, double value) {
    const bool significant = parsed.field.short_significant;
    if (!parsed.fast || !(parsed.field.short_fixed || significant)) return;
    std::uint64_t bits[batch_size];
    std::memcpy(&bits[0], &value, sizeof value);
    const double single = static_cast<float>(value);
    std::memcpy(&bits[1], &single, sizeof single);
    for (std::size_t i = 2; i < batch_size; ++i)
        bits[i] = (i % 2 == 0 ? bits[0] : bits[1]) ^ (i < 8 ? std::uint64_t{1} << 63 : std::uint64_t{i} << (i * 3));
    for (const vector_path path : {vector_path::portable, vector_path::avx2}) {
        if (!runs_vector_path(path)) continue;
        fixed_digit_batch fixed;
        significant_digit_batch digits;
        const unsigned reached = significant ? print_entry_points_of(path).short_significant_batch(parsed.field, bits, digits)
                                             : print_entry_points_of(path).short_fixed_batch(parsed.field.scale, bits, fixed);
        for (std::size_t i = 0; i < batch_size; ++i) {
            double lane;
            std::memcpy(&lane, &bits[i], sizeof lane);
            char field[longest_field];
            const bool in_batch = ((reached >> i) & 1) != 0;
            const bool alone = significant ? print_short_significant(parsed.field, lane, field) != 0
                                           : print_short_fixed(parsed.field, lane, field) != 0;
            if (in_batch != alone) mismatch("a batch's reach differs from the single value's", parsed.conversion);
            if (!in_batch) continue;
            const std::size_t length =
                significant ? lay_out_short_significant(parsed.field, bits[i],
                                                        {digits.first[i], digits.high[i], digits.low[i]},
                                                        digits.exponent[i], field)
                            : lay_out_short_fixed(parsed.field, bits[i], fixed.whole[i], fixed.fraction[i], field);
            char want[longest_field];
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-nonliteral"
            const int want_length = std::snprintf(want, sizeof want, parsed.conversion.c_str(), lane);
#pragma clang diagnostic pop
            if (std::string_view(field, length) != std::string_view(want, static_cast<std::size_t>(want_length)))
                mismatch("a batch's field differs from snprintf", parsed.conversion);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof(double)) return 0;
    double value;
    std::memcpy(&value, data, sizeof value);
    const std::string text(reinterpret_cast<const char*>(data) + sizeof value, size - sizeof value);
    // Arguments cannot hold a zero byte, and the grammar needs bounded input.
    if (text.find('\0') != std::string::npos || text.size() > 2000) return 0;

    std::smatch parts;
    const bool in_grammar = std::regex_match(text, parts, template_grammar());
    const bool fits = !in_grammar || (fits_int(parts[1].str()) && fits_int(parts[2].str()));
    format_template parsed;
    const bool accepted = check_format_template(text, parsed);
    if (accepted != (in_grammar && fits)) mismatch(accepted ? "accepted outside the grammar" : "refused in the grammar", text);
    if (!accepted) return 0;
    if (field_value(parts[1].str()) > largest_field_printed || field_value(parts[2].str()) > largest_field_printed)
        return 0;

    // What printf prints for the template as a whole.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-nonliteral"
    const int length = std::snprintf(nullptr, 0, text.c_str(), value);
    if (length < 0) mismatch("snprintf failed", text);
    std::vector<char> expected(static_cast<std::size_t>(length) + 1);
    std::snprintf(expected.data(), expected.size(), text.c_str(), value);
#pragma clang diagnostic pop

    // The tool's text, through a small buffer flushed to a scratch file, so
    // that the flushes and the direct writes of long fields are taken too.
    // The output is written to the stream's descriptor, which a memory
    // stream lacks.
    std::FILE* stream = std::tmpfile();
    if (stream == nullptr) std::abort();
    std::vector<char> output_bytes(64);
    output_buffer out{stream, output_bytes, 0, false};
    const bool ok = format_value(parsed, value, out) && flush_output(out);
    std::string got;
    std::rewind(stream);
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, stream)) > 0;) got.append(block, n);
    std::fclose(stream);
    if (!ok) mismatch("format_value failed", text);
    if (got != std::string(expected.data(), static_cast<std::size_t>(length))) mismatch("text differs from snprintf", text);
    check_batches(parsed, value);
    return 0;
}
