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
#include <vector>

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

    // The tool's text, through a small buffer flushed to a memory stream, so
    // that the flushes and the direct writes of long fields are taken too.
    char* printed = nullptr;
    std::size_t printed_size = 0;
    std::FILE* stream = open_memstream(&printed, &printed_size);
    if (stream == nullptr) std::abort();
    std::vector<char> output_bytes(64);
    output_buffer out{stream, output_bytes, 0, false};
    const bool ok = format_value(parsed, value, out) && flush_output(out);
    std::fclose(stream);
    const std::string got(printed, printed_size);
    std::free(printed);
    if (!ok) mismatch("format_value failed", text);
    if (got != std::string(expected.data(), static_cast<std::size_t>(length))) mismatch("text differs from snprintf", text);
    return 0;
}
