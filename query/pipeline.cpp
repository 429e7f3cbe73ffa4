/*
 * Works batches on several threads and writes their outputs in the order they were read. The
 * calling thread reads batches and queues each under a running index, then waits for the output
 * with the next index to write. Workers pop tasks, work them with the lock released and file each
 * output under its index. One mutex guards the queue, the output map, the first failure and the
 * closing flag.
 */
#include "query/pipeline.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace chaxun::query {
namespace {

// The message of the exception being handled.
std::string current_message() {
  // Rethrows the exception being handled; this is only called from inside catch handlers, where
  // there is one to rethrow.
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

std::string run_ordered(int jobs, const NextBatch& next, const WorkBatch& work, const WriteBatch& write) {
  if (jobs < 2) {
    std::string batch;
    std::string out;
    for (bool more = true; more;) {
      batch.clear();
      more = next(batch);
      // The last call may return false with nothing read, and an empty batch is never worked.
      if (batch.empty()) continue;
      out.clear();
      try {
        work(batch, out);
      } catch (...) {
        return current_message();
      }
      if (!write(out)) return "write failed";
    }
    return {};
  }

  struct Task {
    std::size_t index;
    std::string input;
  };
  std::mutex mutex;
  std::condition_variable work_ready;  // a task is queued, or the run ends
  std::condition_variable done_ready;  // a result is in, or a worker failed
  std::deque<Task> tasks;
  std::map<std::size_t, std::string> done;
  std::string failure;
  bool closing = false;

  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(jobs));
  for (int j = 0; j < jobs; ++j) {
    workers.emplace_back([&] {
      std::unique_lock lock(mutex);
      while (true) {
        work_ready.wait(lock, [&] { return closing || !tasks.empty(); });
        if (tasks.empty()) return;
        Task task = std::move(tasks.front());
        tasks.pop_front();
        lock.unlock();
        std::string out;
        std::string error;
        try {
          work(task.input, out);
        } catch (...) {
          error = current_message();
        }
        lock.lock();
        // Only the first error is kept. The output is still filed, so its index reaches the map.
        if (!error.empty() && failure.empty()) failure = error;
        done.emplace(task.index, std::move(out));
        done_ready.notify_all();
      }
    });
  }

  const std::size_t window = 2 * static_cast<std::size_t>(jobs);
  std::size_t read = 0;     // batches handed to the workers
  std::size_t written = 0;  // batches written
  bool more = true;
  std::string result;
  while (result.empty()) {
    // read - written counts the batches not yet written. With jobs 4, at most 8 are queued, being
    // worked or waiting in the map.
    while (more && read - written < window) {
      std::string batch;
      more = next(batch);
      if (batch.empty()) continue;
      std::lock_guard lock(mutex);
      tasks.push_back(Task{read++, std::move(batch)});
      work_ready.notify_one();
    }
    // The inner loop only stops with the window full or the input ended, so equal counts mean
    // everything read was written.
    if (written == read) break;
    std::string out;
    {
      std::unique_lock lock(mutex);
      // A later batch that finishes first stays in the map until every earlier one has been
      // written.
      done_ready.wait(lock, [&] { return !failure.empty() || done.count(written) != 0; });
      if (!failure.empty()) {
        result = failure;
        break;
      }
      auto it = done.find(written);
      out = std::move(it->second);
      done.erase(it);
    }
    ++written;
    if (!write(out)) result = "write failed";
  }
  {
    std::lock_guard lock(mutex);
    closing = true;
    // Queued tasks not yet started are dropped, so each worker exits after the task it holds.
    tasks.clear();
    work_ready.notify_all();
  }
  for (std::thread& worker : workers) worker.join();
  return result;
}

}  // namespace chaxun::query
