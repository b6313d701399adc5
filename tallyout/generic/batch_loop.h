// The record loop's fast part, written once for every vector path: the
// records of a block that the window is sure to take, printed with no check
// per record, in batches through the path's batch conversions where the
// template takes them.
//
// Included by each target unit in its own namespace, tally::TALLY_TARGET,
// after the headers it uses (print.h, fields.h, batch.h), the target's
// batch kernels and its widening of records (generic/batch_records.h); it
// includes nothing itself. Everything here has internal linkage: the unit's
// row of entry points is what the others see.

namespace tally::TALLY_TARGET {

namespace {

// The fields of a batch whose digits are made, at p: those the batch's path
// reached laid out from them by lay_out(lane, text), the others printed on
// their own, in place while the buffer has room for the longest field, else
// the batch ends there. Gives the number of values printed.
template <typename LayOut>
std::size_t lay_out_batch(const format_template& parsed, const tool_settings& settings, const std::uint64_t* bits,
                          unsigned reached, const output_cursor& cursor, std::size_t longest,
                          std::int64_t& line_left, char*& p, LayOut lay_out) {
    std::size_t i = 0;
    for (; i < batch_size; ++i) {
        const bool in_batch = ((reached >> i) & 1) != 0;
        if (!in_batch && cursor.capacity - static_cast<std::size_t>(p - cursor.bytes) < longest) break;
        p = copy_literal(p, parsed.before);
        p += in_batch ? lay_out(i, p) : print_field(parsed.field, std::bit_cast<double>(bits[i]), p);
        p = copy_literal(p, parsed.after);
        if (line_end_due(line_left, settings.line_length)) *p++ = '\n';
    }
    return i;
}

// One batch of records at `records`, the cursor having room for all of its
// fields: the values' digits first, all at once, then each field laid out
// from them. Gives the number of values printed. Out of line, so that the
// loop of the templates that take no batches stays small. Little-endian
// binary32 and binary64 records only: the other formats are widened to
// binary64 first (print_batch_of).
template <precision record_precision>
[[gnu::noinline, gnu::aligned(64)]] std::size_t print_batch(const format_template& parsed, const field_plan& plan,
                                                            const tool_settings& settings, const char* records,
                                                            output_cursor& cursor, std::size_t longest,
                                                            std::int64_t& line_left) {
    constexpr std::size_t size = record_size(record_precision);
    std::uint64_t bits[batch_size];
    for (std::size_t i = 0; i < batch_size; ++i)
        bits[i] = std::bit_cast<std::uint64_t>(decode_record(records + i * size, record_precision));
    // Locals, which the stores of the text cannot reach.
    const output_cursor room = cursor;
    std::int64_t left = line_left;
    char* p = cursor.at();
    std::size_t done = 0;
    if (plan.short_fixed) {
        fixed_digit_batch digits;
        const unsigned reached = short_fixed_batch(plan.scale, bits, digits);
        done = lay_out_batch(parsed, settings, bits, reached, room, longest, left, p,
                             [&](std::size_t lane, char* text) {
                                 return lay_out_short_fixed(plan, bits[lane], digits.whole[lane],
                                                            digits.fraction[lane], text);
                             });
    } else {
        significant_digit_batch digits;
        const unsigned reached = short_significant_batch(plan, bits, digits);
        const auto lay_out_lanes = [&](auto lay_out_lane) {
            return lay_out_batch(parsed, settings, bits, reached, room, longest, left, p,
                                 [&](std::size_t lane, char* text) {
                                     const significant_groups lane_digits{digits.first[lane], digits.high[lane],
                                                                        digits.low[lane]};
                                     return lay_out_lane(plan, bits[lane], lane_digits, digits.exponent[lane],
                                                         text);
                                 });
        };
        // The common layouts of up to 17 digits each in a loop of its own,
        // which keeps the registers for that layout alone.
        if (plan.significant_count <= 17 && !plan.spec.alternate_form && plan.style == 'g') {
            done = lay_out_lanes([](const field_plan& lane_plan, std::uint64_t lane_bits,
                                    const significant_groups& lane_digits, int exponent, char* text) {
                return lay_out_seventeen_field<'g', false>(lane_plan, lane_bits, lane_digits, exponent, text);
            });
        } else if (plan.significant_count <= 17 && !plan.spec.alternate_form && plan.style == 'e') {
            done = lay_out_lanes([](const field_plan& lane_plan, std::uint64_t lane_bits,
                                    const significant_groups& lane_digits, int exponent, char* text) {
                return lay_out_seventeen_field<'e', false>(lane_plan, lane_bits, lane_digits, exponent, text);
            });
        } else {
            done = lay_out_lanes([](const field_plan& lane_plan, std::uint64_t lane_bits,
                                    const significant_groups& lane_digits, int exponent, char* text) {
                return lay_out_short_significant(lane_plan, lane_bits, lane_digits, exponent, text);
            });
        }
    }
    cursor.move_to(p);
    line_left = left;
    return done;
}

// The records of a block that the window is sure to take before the next
// progress line, printed with no check per record: with tallyout's own
// fields in place when the buffer has room (the output position in an
// output_cursor and the counters in locals), else through format_value.
// Gives the end of the run, if it ends, and the first record not printed,
// for the general loop; the position is a value here, which the stores of
// the text cannot reach.
struct fast_run_end {
    run_end ended;
    std::size_t at;
};

// One batch of records of any format through print_batch: little-endian
// binary32 and binary64 records as they are, the others widened first by
// the path's widen_batch (generic/batch_records.h, compiled for its
// instructions) to the bits of their doubles, which are little-endian
// binary64 records.
template <precision record_precision, byte_order order>
inline std::size_t print_batch_of(const format_template& parsed, const field_plan& plan,
                                  const tool_settings& settings, const char* records, output_cursor& cursor,
                                  std::size_t longest, std::int64_t& line_left) {
    if constexpr (order == byte_order::little &&
                  (record_precision == precision::float32 || record_precision == precision::float64)) {
        return print_batch<record_precision>(parsed, plan, settings, records, cursor, longest, line_left);
    } else {
        std::uint64_t bits[batch_size];
        widen_batch<record_precision, order>(records, bits);
        return print_batch<precision::float64>(parsed, plan, settings, reinterpret_cast<const char*>(bits), cursor,
                                               longest, line_left);
    }
}

template <precision record_precision, byte_order order>
fast_run_end print_fast_run(const tool_settings& settings, const format_template& parsed, run_counters& counters,
                            output_buffer& out, const char* records, std::size_t whole,
                            std::int64_t& until_line_end, std::size_t at) {
    constexpr std::size_t size = record_size(record_precision);
    const std::size_t longest = parsed.before.size() + longest_field + parsed.after.size() + 1;
    // Batches for the short %f, %e and %g: each field of the batch takes its
    // literals, a line end and at most the larger of its width and 64 bytes
    // (with the bytes its stores may write past it).
    const bool batched = parsed.fast && (parsed.field.short_fixed || parsed.field.short_significant);
    // The plan in a local, which the stores of the text cannot reach, so
    // that its fields stay in registers.
    const field_plan plan = parsed.field;
    constexpr auto batch_values = static_cast<std::int64_t>(batch_size);
    const std::size_t batch_room =
        batch_size * (parsed.before.size() + parsed.after.size() + 1 +
                      std::max<std::size_t>(static_cast<std::size_t>(parsed.field.width), 64));
    while (at < whole) {
        // Values the window is sure to take, up to the next progress line,
        // and those the block holds.
        const std::int64_t quiet = (counters.next_progress_at - counters.bytes_consumed - 1) /
                                   static_cast<std::int64_t>(size);
        const std::int64_t takes = std::min(
            {sure_takes(settings, counters), quiet, static_cast<std::int64_t>((whole - at) / size)});
        if (takes <= 0) return {std::nullopt, at};

        output_cursor cursor = cursor_of(out);
        std::int64_t line_left = until_line_end;
        std::int64_t printed = 0;
        while (printed < takes) {
            if (batched && takes - printed >= batch_values && cursor.room() >= batch_room) {
                const std::size_t done = print_batch_of<record_precision, order>(parsed, plan, settings, records + at,
                                                                                 cursor, longest, line_left);
                at += done * size;
                printed += static_cast<std::int64_t>(done);
                continue;
            }
            if (parsed.fast && cursor.room() >= longest) [[likely]] {
                char* p = cursor.at();
                p = copy_literal(p, parsed.before);
                p += print_field(parsed.field, decode_record(records + at, record_precision, order), p);
                p = copy_literal(p, parsed.after);
                if (line_end_due(line_left, settings.line_length)) *p++ = '\n';
                cursor.move_to(p);
                at += size;
                ++printed;
                continue;
            }
            // Printed through format_value (printf's conversions, or near
            // the end of the buffer, where its appends flush the buffer
            // when full).
            cursor.store(out);
            if (!format_value(parsed, decode_record(records + at, record_precision, order), out)) {
                counters.bytes_consumed += (printed + 1) * static_cast<std::int64_t>(size);
                counters.values_taken += printed + 1;
                counters.values_written += printed;
                flush_output(out);
                return {report_write_error(settings), at};
            }
            if (line_end_due(line_left, settings.line_length) && !append_output(out, "\n", 1)) {
                counters.bytes_consumed += (printed + 1) * static_cast<std::int64_t>(size);
                counters.values_taken += printed + 1;
                counters.values_written += printed + 1;
                return {report_write_error(settings), at};
            }
            cursor.load(out);
            at += size;
            ++printed;
        }
        cursor.store(out);
        until_line_end = line_left;
        counters.bytes_consumed += printed * static_cast<std::int64_t>(size);
        counters.values_taken += printed;
        counters.values_written += printed;
    }
    return {std::nullopt, at};
}

// print_fast_run for the run's byte order.
template <precision record_precision>
fast_run_end print_fast_run_in_order(const tool_settings& settings, const format_template& parsed,
                                     run_counters& counters, output_buffer& out, const char* records,
                                     std::size_t whole, std::int64_t& until_line_end, std::size_t at) {
    if (settings.byte_order == byte_order::big)
        return print_fast_run<record_precision, byte_order::big>(settings, parsed, counters, out, records, whole,
                                                                 until_line_end, at);
    return print_fast_run<record_precision, byte_order::little>(settings, parsed, counters, out, records, whole,
                                                                until_line_end, at);
}

// The row's print_fast_records (entry_points.h), on a 64-byte boundary as
// print_batch is: every record format and byte order.
[[gnu::aligned(64)]] run_end print_fast_records(const tool_settings& settings, const format_template& parsed,
                                                run_counters& counters, output_buffer& out, const char* records,
                                                std::size_t whole, std::int64_t& until_line_end, std::size_t& at) {
    fast_run_end end{};
    switch (settings.precision) {
    case precision::float32:
        end = print_fast_run_in_order<precision::float32>(settings, parsed, counters, out, records, whole,
                                                          until_line_end, at);
        break;
    case precision::float64:
        end = print_fast_run_in_order<precision::float64>(settings, parsed, counters, out, records, whole,
                                                          until_line_end, at);
        break;
    case precision::float16:
        end = print_fast_run_in_order<precision::float16>(settings, parsed, counters, out, records, whole,
                                                          until_line_end, at);
        break;
    case precision::bfloat16:
        end = print_fast_run_in_order<precision::bfloat16>(settings, parsed, counters, out, records, whole,
                                                           until_line_end, at);
        break;
    }
    at = end.at;
    return end.ended;
}

}  // namespace

}  // namespace tally::TALLY_TARGET
