// The pieces of "-jobs N": N threads convert the pieces, the main thread
// among them, which also takes the converted pieces in input order and
// writes them. A regular file is cut by the thread that takes the next
// piece, which reads it itself; a pipe is read by one more thread, which
// cuts what comes and hands the pieces on. With no more threads than
// processors, a thread sleeps only when it has nothing to do, and a piece
// ready in order is written as soon as the main thread is between pieces.
// (Writing each piece at its place in a regular file from its thread
// measured slower: the file's writes are taken one at a time, and the
// threads then wait on each other.) One lock guards the pieces' stages;
// the bytes of a piece belong to one thread at a time, handed on under
// that lock.
#include "pieces.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace tally {

bool set_jobs(tool_settings& settings, const char* value) {
    settings.jobs = parse_numeric_value(value);
    return true;
}

int thread_count(std::int64_t jobs) {
    constexpr std::int64_t most = 256;
    if (jobs == 0) {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
        return static_cast<int>(std::min<std::int64_t>(CPU_COUNT(&allowed), most));
    }
    if (jobs <= 1) return 1;
    return static_cast<int>(std::min(jobs, most));
}

namespace {

bool regular_file(int descriptor) {
    struct stat status {};
    return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

// Room after a piece's bytes that the scans may read (they read whole
// words and vectors near the end of what they are given).
constexpr std::size_t input_padding = 64;

}  // namespace

bool input_is_regular_file(const tool_settings& settings) {
    return regular_file(fileno(settings.input));
}

struct piece_run {
    piece_plan plan;
    std::vector<piece> slots;
    std::mutex lock;
    std::condition_variable reader_wait;  // a slot freed, or the run stops
    std::condition_variable worker_wait;  // a piece filled, or the run stops
    std::condition_variable main_wait;    // a piece converted
    // From a regular file each thread converts in slots of its own, which
    // stay in its processor's cache: thread t (the main thread 0) owns
    // slots 2t and 2t + 1, and waits on owner_wait[t] for one to be freed.
    // The pieces in flight, in input order, are in `order`.
    std::unique_ptr<std::condition_variable[]> owner_wait;
    std::vector<piece*> order;
    // Each thread's room for conversions, by the thread's number.
    std::vector<std::unique_ptr<char[]>> scratch;
    std::int64_t filled = 0;               // pieces cut
    std::int64_t taken = 0;                // pieces taken to be converted
    std::int64_t sequenced = 0;            // pieces taken by the main thread in order
    // The piece the main thread waits for, or -1 when it does not wait.
    std::int64_t awaited = -1;
    // From a regular file: where the next piece starts, whether the scan
    // starts afresh there, and whether the last piece has been cut.
    std::int64_t file_offset = 0;
    bool file_fresh = true;
    bool file_cut = false;
    std::int64_t input_base = 0;  // the input file's offset when the run began
    std::int64_t input_taken = 0; // the end of the last piece the main thread took
    bool stopping = false;
    // A byte written here wakes the reader from its wait for input.
    int wake[2] = {-1, -1};
    std::vector<std::thread> threads;
};

namespace {

std::size_t ring_place(const piece_run& run, std::int64_t index) {
    return static_cast<std::size_t>(index % static_cast<std::int64_t>(run.slots.size()));
}

piece& slot_of(piece_run& run, std::int64_t index) { return run.slots[ring_place(run, index)]; }

// The slot of piece `index` once it has been cut, else null.
piece* slot_holding(piece_run& run, std::int64_t index) {
    if (!run.plan.file_input) return &slot_of(run, index);
    if (index >= run.filled) return nullptr;
    return run.order[ring_place(run, index)];
}

void clear_slot(piece& p, std::int64_t index) {
    p.index = index;
    p.size = 0;
    p.read_by_worker = false;
    p.fresh_start = true;
    p.fresh_end = true;
    p.ends_input = false;
    p.read_failed = false;
    p.stops_run = false;
    p.paused = false;
    p.output_size = 0;
    p.values = 0;
    p.special = false;
    p.line = 0;
    p.column = 0;
    p.leading_returns = 0;
    p.first_row_numbers = 0;
    p.last_row_numbers = 0;
}

// The slot for piece `index`, once it is free; null when the run stops.
piece* acquire_slot(piece_run& run, std::int64_t index) {
    std::unique_lock<std::mutex> held(run.lock);
    piece& p = slot_of(run, index);
    run.reader_wait.wait(held, [&] { return run.stopping || p.state == piece::stage::free; });
    if (run.stopping) return nullptr;
    clear_slot(p, index);
    return &p;
}

// A piece filled: to the main thread if it waits, which then converts it,
// else to a worker.
void hand_on(piece_run& run, piece& p) {
    bool main_waits = false;
    {
        const std::lock_guard<std::mutex> held(run.lock);
        p.state = piece::stage::filled;
        run.filled += 1;
        main_waits = run.awaited >= 0;
    }
    if (main_waits)
        run.main_wait.notify_one();
    else
        run.worker_wait.notify_one();
}

enum class input_wait { ready, stopped, failed };

// Waits until the input has bytes (or its end) to read, or the run stops.
input_wait wait_for_input(piece_run& run, int descriptor) {
    pollfd ready[2] = {{descriptor, POLLIN, 0}, {run.wake[0], POLLIN, 0}};
    for (;;) {
        if (poll(ready, 2, -1) >= 0) break;
        if (errno != EINTR) return input_wait::failed;
    }
    if (ready[1].revents != 0) return input_wait::stopped;
    return input_wait::ready;
}

bool more_input_ready(int descriptor) {
    pollfd ready{descriptor, POLLIN, 0};
    return poll(&ready, 1, 0) > 0;
}

// A pipe, a terminal or a device: one reader takes what comes, cuts it
// where the tool says, and carries the bytes after the cut to the next piece.
void read_stream(piece_run& run) {
    const piece_plan& plan = run.plan;
    const int descriptor = fileno(plan.settings->input);
    std::int64_t offset = 0;
    const piece* previous = nullptr;
    std::size_t carry_from = 0;
    std::size_t carry_size = 0;
    bool fresh = true;
    // Whether a piece went on since the last one after which the input
    // paused: at the next pause its output is due, even with no piece to
    // hand on.
    bool unflushed = false;
    for (std::int64_t index = 0;; ++index) {
        piece* const p = acquire_slot(run, index);
        if (p == nullptr) return;
        if (carry_size != 0) std::memcpy(p->input.get(), previous->input.get() + carry_from, carry_size);
        std::size_t size = carry_size;
        bool ended = false;
        bool failed = false;
        bool at_limit = false;
        bool paused = false;
        std::size_t cut = 0;
        bool fresh_end = true;
        for (;;) {
            const std::int64_t left = plan.input_limit - offset - static_cast<std::int64_t>(size);
            if (left <= 0) {
                at_limit = true;
                break;
            }
            const auto room = static_cast<std::size_t>(
                std::min(static_cast<std::int64_t>(p->input_capacity - size), left));
            if (room != 0) {
                const input_wait waited = wait_for_input(run, descriptor);
                if (waited == input_wait::stopped) return;
                const ssize_t got = waited == input_wait::failed ? -1 : read(descriptor, p->input.get() + size, room);
                if (got < 0 && waited != input_wait::failed &&
                    (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                    continue;
                if (got < 0) {
                    failed = true;
                    break;
                }
                if (got == 0) {
                    ended = true;
                    break;
                }
                size += static_cast<std::size_t>(got);
                if (size < p->input_capacity && more_input_ready(descriptor)) continue;
            }
            paused = size < p->input_capacity;
            cut = plan.cut(plan.context, p->input.get(), size, fresh_end);
            if (cut != 0) break;
            if (!paused) {
                // No place to cut in a whole piece: it ends where the scan
                // is still going on, and the next one goes on from there.
                cut = size;
                fresh_end = false;
                break;
            }
            if (unflushed) {
                // Nothing to cut yet, but the pieces before are due.
                fresh_end = fresh;
                break;
            }
        }
        p->start = offset;
        p->fresh_start = fresh;
        if (failed || ended || at_limit) {
            p->size = size;
            p->read_failed = failed;
            p->ends_input = ended;
            p->stops_run = at_limit;
            p->fresh_end = !failed;
            hand_on(run, *p);
            return;
        }
        p->size = cut;
        p->fresh_end = fresh_end;
        p->paused = paused;
        unflushed = !paused;
        hand_on(run, *p);
        offset += static_cast<std::int64_t>(cut);
        fresh = fresh_end;
        previous = p;
        carry_from = cut;
        carry_size = size - cut;
    }
}

}  // namespace

std::int64_t read_at(int descriptor, char* bytes, std::size_t size, std::int64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(descriptor, bytes + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

std::size_t read_piece_part(const tool_settings& settings, piece& p, std::size_t from, std::size_t to) {
    const std::int64_t got = read_at(fileno(settings.input), p.input.get() + from, to - from,
                                     p.file_start + static_cast<std::int64_t>(from));
    if (got < 0) {
        p.size = 0;
        p.read_failed = true;
        p.ends_input = false;
        p.stops_run = false;
        return 0;
    }
    if (got < static_cast<std::int64_t>(to - from)) {
        // The file is shorter than it was: it ends here.
        p.size = from + static_cast<std::size_t>(got);
        p.ends_input = true;
        p.fresh_end = true;
        p.stops_run = false;
    }
    return from + static_cast<std::size_t>(got);
}

namespace {

// From a regular file: cuts the next piece into a free slot of thread
// `owner`, which reads and converts it; under the lock, as each piece starts
// where the one before ends (the cut reads a few bytes near its end). The
// slots in flight are at most all of them, so the piece a slot of `order`
// held before has been released.
piece* cut_file_piece(piece_run& run, int owner) {
    if (run.file_cut) return nullptr;
    piece* free_slot = nullptr;
    for (std::size_t i = 0; i < 2 && free_slot == nullptr; ++i) {
        piece& candidate = run.slots[2 * static_cast<std::size_t>(owner) + i];
        if (candidate.state == piece::stage::free) free_slot = &candidate;
    }
    if (free_slot == nullptr) return nullptr;
    piece& p = *free_slot;
    run.order[ring_place(run, run.filled)] = &p;
    const piece_plan& plan = run.plan;
    clear_slot(p, run.filled);
    p.start = run.file_offset;
    p.file_start = run.input_base + run.file_offset;
    p.fresh_start = run.file_fresh;
    p.read_by_worker = true;
    const std::int64_t target =
        std::min(plan.input_limit, run.file_offset + static_cast<std::int64_t>(p.input_capacity));
    plan.cut_file(plan.context, fileno(plan.settings->input), p, target);
    run.file_cut = p.ends_input || p.read_failed || p.stops_run;
    run.file_offset += static_cast<std::int64_t>(p.size);
    run.file_fresh = p.fresh_end;
    run.filled += 1;
    return &p;
}

// The next piece for thread `owner` to convert, under the lock: from a
// file the next one cut, else the next one the reader has handed on; null
// when none is ready.
piece* take_piece(piece_run& run, int owner) {
    piece* p = nullptr;
    if (run.plan.file_input)
        p = cut_file_piece(run, owner);
    else if (run.taken < run.filled)
        p = &slot_of(run, run.taken);
    if (p == nullptr) return nullptr;
    run.taken += 1;
    p->state = piece::stage::converting;
    p->scratch = run.scratch[static_cast<std::size_t>(owner)].get();
    return p;
}

// Converts a piece taken under the lock, which is let go meanwhile.
void convert_taken(piece_run& run, std::unique_lock<std::mutex>& held, piece& p) {
    held.unlock();
    run.plan.convert(run.plan.context, p);
    held.lock();
    p.state = piece::stage::converted;
}

void work(piece_run& run, int owner) {
    std::condition_variable& wait =
        run.plan.file_input ? run.owner_wait[static_cast<std::size_t>(owner)] : run.worker_wait;
    std::unique_lock<std::mutex> held(run.lock);
    for (;;) {
        piece* p = nullptr;
        wait.wait(held, [&] { return run.stopping || (p = take_piece(run, owner)) != nullptr; });
        if (run.stopping) return;
        convert_taken(run, held, *p);
        if (p->index == run.awaited) run.main_wait.notify_one();
    }
}

void end_threads(piece_run& run) {
    {
        const std::lock_guard<std::mutex> held(run.lock);
        run.stopping = true;
    }
    run.reader_wait.notify_all();
    run.worker_wait.notify_all();
    if (run.owner_wait != nullptr)
        for (int t = 0; t < run.plan.threads; ++t) run.owner_wait[static_cast<std::size_t>(t)].notify_all();
    if (run.wake[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t put = write(run.wake[1], &byte, 1);
    }
    for (std::thread& thread : run.threads) thread.join();
    for (const int descriptor : run.wake)
        if (descriptor >= 0) close(descriptor);
}

}  // namespace

piece_run* start_pieces(const piece_plan& plan) {
    piece_run* const run = new (std::nothrow) piece_run;
    if (run == nullptr) return nullptr;
    run->plan = plan;
    if (plan.file_input) {
        const off_t base = lseek(fileno(plan.settings->input), 0, SEEK_CUR);
        if (base >= 0)
            run->input_base = base;
        else
            run->plan.file_input = false;
    }
    const bool file_input = run->plan.file_input;
    // Two pieces a thread, so that the others go on while one is slow
    // (a piece for each thread and two more measured slower on 15 threads).
    const std::size_t slots = 2 * static_cast<std::size_t>(plan.threads);
    run->owner_wait.reset(new (std::nothrow) std::condition_variable[static_cast<std::size_t>(plan.threads)]);
    bool ready = run->owner_wait != nullptr && pipe2(run->wake, O_CLOEXEC) == 0;
    if (ready) {
        run->slots.resize(slots);
        run->order.resize(slots, nullptr);
        for (piece& p : run->slots) {
            p.input.reset(new (std::nothrow) char[plan.input_capacity + input_padding]);
            p.output.reset(new (std::nothrow) char[plan.output_capacity]);
            p.input_capacity = plan.input_capacity;
            p.output_capacity = plan.output_capacity;
            if (p.input == nullptr || p.output == nullptr) ready = false;
        }
        run->scratch.resize(static_cast<std::size_t>(plan.threads));
        if (plan.scratch_capacity != 0)
            for (std::unique_ptr<char[]>& room : run->scratch) {
                room.reset(new (std::nothrow) char[plan.scratch_capacity]);
                if (room == nullptr) ready = false;
            }
    }
    // The main thread is one of the threads that convert. The reader of a
    // pipe starts last: once it has read, the run can no longer go back to
    // one thread.
    const int started = plan.threads - 1 + (file_input ? 0 : 1);
    for (int i = 0; ready && i < started; ++i) {
        try {
            if (i < plan.threads - 1)
                run->threads.emplace_back(work, std::ref(*run), i + 1);
            else
                run->threads.emplace_back(read_stream, std::ref(*run));
        } catch (const std::system_error&) {
            ready = false;
        }
    }
    if (!ready) {
        end_threads(*run);
        delete run;
        return nullptr;
    }
    return run;
}

piece& next_piece(piece_run& run) {
    std::unique_lock<std::mutex> held(run.lock);
    const std::int64_t index = run.sequenced++;
    // Converts the pieces that are ready while the one due is not.
    for (;;) {
        piece* const p = slot_holding(run, index);
        if (p != nullptr && p->index == index && p->state == piece::stage::converted) {
            run.input_taken = p->start + static_cast<std::int64_t>(p->size);
            return *p;
        }
        if (piece* const other = take_piece(run, 0)) {
            convert_taken(run, held, *other);
            continue;
        }
        run.awaited = index;
        run.main_wait.wait(held);
        run.awaited = -1;
    }
}

void release_piece(piece_run& run, piece& p) {
    {
        const std::lock_guard<std::mutex> held(run.lock);
        p.state = piece::stage::free;
    }
    if (run.plan.file_input)
        run.owner_wait[static_cast<std::size_t>(&p - run.slots.data()) / 2].notify_one();
    else
        run.reader_wait.notify_one();
}

void stop_pieces(piece_run* run) {
    end_threads(*run);
    if (run->plan.file_input)
        lseek(fileno(run->plan.settings->input), static_cast<off_t>(run->input_base + run->input_taken), SEEK_SET);
    delete run;
}

bool write_in_blocks(output_buffer& out, const char* bytes, std::size_t size, std::size_t& failed_at) {
    const std::size_t capacity = out.bytes.size();
    const char* const first = bytes;
    while (size != 0) {
        if (out.used == capacity && !flush_output(out)) {
            failed_at = static_cast<std::size_t>(bytes - first);
            return false;
        }
        if (out.used == 0 && size > capacity) {
            const std::size_t whole = (size - 1) / capacity * capacity;
            if (!write_all(out.stream, bytes, whole)) {
                // Taken as the first of these blocks.
                out.failed = true;
                failed_at = static_cast<std::size_t>(bytes - first) + capacity;
                return false;
            }
            bytes += whole;
            size -= whole;
            continue;
        }
        const std::size_t part = std::min(size, capacity - out.used);
        std::memcpy(out.bytes.data() + out.used, bytes, part);
        out.used += part;
        bytes += part;
        size -= part;
    }
    failed_at = 0;
    return !out.failed;
}

}  // namespace tally
