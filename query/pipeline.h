// Work spread over threads with the output kept in input order: batches are
// read one after another, worked on by `jobs` threads, and written in the
// order they were read. At most 2 x jobs batches are in flight, so memory
// stays bounded whatever the length of the input.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace chaxun::query {

// Fills `batch` (cleared by the caller) with the next input; false when the
// input has ended (a batch filled in the same call is still worked on when
// not empty). Called on the calling thread only.
using NextBatch = std::function<bool(std::string& batch)>;
// Works one batch; appends its output to `out`. Called on the worker threads,
// any number at once. An exception it throws stops the run: its message is
// run_ordered's result; it never leaves the worker's thread.
using WorkBatch = std::function<void(std::string_view batch, std::string& out)>;
// Writes one batch's output; false stops the run (a write error). Called on
// the calling thread, in input order.
using WriteBatch = std::function<bool(std::string_view out)>;

// Runs the pipeline to the end of the input. `jobs` < 2 works on the calling
// thread. Returns "" when every batch was worked and written, else why it
// stopped ("write failed" when `write` refused).
std::string run_ordered(int jobs, const NextBatch& next, const WorkBatch& work, const WriteBatch& write);

}  // namespace chaxun::query
