// Writes the benchmark's data sets, the same bytes on every machine: a
// 64-bit Mersenne Twister (whose output the C++ standard fixes) drives
// integer-only choices, so no library's floating-point rounding enters.
//
//   make_data readings|decimals|coordinates|scientific|float32|float64 BYTES > file
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

namespace {

std::mt19937_64 random_bits(20261222);

std::uint64_t below(std::uint64_t n) { return random_bits() % n; }

void put_digits(std::string& line, int count, bool first_nonzero) {
    for (int i = 0; i < count; ++i) {
        const std::uint64_t digit = (i == 0 && first_nonzero) ? 1 + below(9) : below(10);
        line += static_cast<char>('0' + digit);
    }
}

void put_two(std::string& line, std::uint64_t value) {
    line += static_cast<char>('0' + value / 10);
    line += static_cast<char>('0' + value % 10);
}

// A line of readings: a date, a time, then 12 numbers of 1 to 10 digits,
// half of them with a point and a quarter of them negative.
void readings_line(std::string& line) {
    line += "2026-";
    put_two(line, 1 + below(12));
    line += '-';
    put_two(line, 1 + below(28));
    line += ' ';
    put_two(line, below(24));
    line += ':';
    put_two(line, below(60));
    line += ':';
    put_two(line, below(60));
    for (int field = 0; field < 12; ++field) {
        line += field % 4 == 3 ? '\t' : ' ';
        if (below(4) == 0) line += '-';
        const int digits = 1 + static_cast<int>(below(10));
        std::string number;
        put_digits(number, digits, false);
        if (digits > 1 && below(2) == 0)
            number.insert(1 + below(static_cast<std::uint64_t>(digits - 1)), 1, '.');
        line += number;
    }
    line += '\n';
}

// A line of 8 decimals of 6 to 17 significant digits, between 1e-4 and 1e6.
void decimals_line(std::string& line) {
    for (int field = 0; field < 8; ++field) {
        if (field != 0) line += ' ';
        const int digits = 6 + static_cast<int>(below(12));
        const int magnitude = static_cast<int>(below(10)) - 4;  // of the first digit
        std::string number;
        if (magnitude < 0) {
            number = "0.";
            number.append(static_cast<std::size_t>(-magnitude - 1), '0');
            put_digits(number, digits, true);
        } else {
            put_digits(number, digits, true);
            if (magnitude + 1 < digits) number.insert(static_cast<std::size_t>(magnitude + 1), 1, '.');
            else number.append(static_cast<std::size_t>(magnitude + 1 - digits), '0');
        }
        line += number;
    }
    line += '\n';
}

// A line of one coordinate of 17 significant digits, as programs print a
// double's latitude or longitude: 1 to 3 digits before the point and the
// rest after it, a quarter of them negative.
void coordinates_line(std::string& line) {
    if (below(4) == 0) line += '-';
    const int whole = 1 + static_cast<int>(below(3));
    put_digits(line, whole, true);
    line += '.';
    put_digits(line, 17 - whole, false);
    line += '\n';
}

// A CSV line of 8 signed values as a program prints doubles with %.9g, %g
// or %.17g (a column each, in turn): 9, 6 or 17 significant digits with
// trailing zeros dropped, fixed notation for decimal exponents from -4 to
// below the digit count, else d.ddde+XX; magnitudes from 1e-12 to 1e12 and
// now and then up to 1e+-300, half of them negative.
void scientific_line(std::string& line) {
    static const int precisions[] = {9, 6, 17};
    for (int field = 0; field < 8; ++field) {
        if (field != 0) line += ',';
        if (below(2) == 0) line += '-';
        const int precision = precisions[field % 3];
        const int exponent = below(16) == 0 ? static_cast<int>(below(601)) - 300 : static_cast<int>(below(25)) - 12;
        std::string digits;
        put_digits(digits, precision, true);
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        const int count = static_cast<int>(digits.size());
        if (exponent < -4 || exponent >= precision) {
            line += digits[0];
            if (count > 1) line += '.' + digits.substr(1);
            line += exponent < 0 ? "e-" : "e+";
            const int magnitude = exponent < 0 ? -exponent : exponent;
            if (magnitude < 10) line += '0';
            line += std::to_string(magnitude);
        } else if (exponent < 0) {
            line += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else if (exponent + 1 >= count) {
            line += digits + std::string(static_cast<std::size_t>(exponent + 1 - count), '0');
        } else {
            line += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + '.' +
                    digits.substr(static_cast<std::size_t>(exponent + 1));
        }
    }
    line += '\n';
}

// Finite values of either sign with magnitudes from about 1e-4 to 1e6, as
// measurements are: random bits under a chosen binary exponent.
void float32_value(std::string& out) {
    const std::uint32_t exponent = static_cast<std::uint32_t>(127 - 14 + below(34));
    const std::uint32_t bits = static_cast<std::uint32_t>(below(2)) << 31 | exponent << 23 |
                               static_cast<std::uint32_t>(below(std::uint64_t{1} << 23));
    out.append(reinterpret_cast<const char*>(&bits), sizeof bits);
}

void float64_value(std::string& out) {
    const std::uint64_t exponent = 1023 - 14 + below(34);
    const std::uint64_t bits = below(2) << 63 | exponent << 52 | below(std::uint64_t{1} << 52);
    out.append(reinterpret_cast<const char*>(&bits), sizeof bits);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: make_data readings|decimals|coordinates|scientific|float32|float64 BYTES\n", stderr);
        return 2;
    }
    const std::string_view kind = argv[1];
    const std::uint64_t bytes = std::strtoull(argv[2], nullptr, 10);
    void (*make)(std::string&) = nullptr;
    if (kind == "readings") make = readings_line;
    if (kind == "decimals") make = decimals_line;
    if (kind == "coordinates") make = coordinates_line;
    if (kind == "scientific") make = scientific_line;
    if (kind == "float32") make = float32_value;
    if (kind == "float64") make = float64_value;
    if (make == nullptr) return 2;
    // Text sets end at a whole line at or after the size; binary sets hold
    // exactly the size, rounded down to whole records.
    std::string chunk;
    std::uint64_t written = 0;
    while (written < bytes) {
        chunk.clear();
        while (chunk.size() < (1 << 16) && written + chunk.size() < bytes) make(chunk);
        std::size_t size = chunk.size();
        const bool binary = kind == "float32" || kind == "float64";
        if (binary && written + size > bytes) size = static_cast<std::size_t>(bytes - written);
        if (std::fwrite(chunk.data(), 1, size, stdout) != size) return 1;
        written += size;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
