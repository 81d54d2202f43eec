// The wave bursts of a processing run on worker threads, with the processed
// file's bytes kept in the order of a one-thread run.
//
// The record loop finds each burst as a header record and its sample
// records in the mapped plan file. With one thread the loop hands them to
// the workspace's wave record itself. With more, it hands them to the
// pipeline: a worker thread, with a wave record and a wave-library context
// of its own, decodes and processes the burst and builds its records, while
// the loop goes on with the next records. The loop appends the bytes of the
// current records to the pipeline's tail; a burst reserves the place where a
// one-thread run writes its records, and the pieces are written to the file
// in that order as they are done. So the file is byte for byte the one a
// one-thread run writes.
//
// Memory stays independent of the file's length: a bounded number of bursts
// is in flight (each a list of record pointers and the records it built),
// and the tail is written out whenever no burst is pending before it. The
// current quality library is called by the loop's thread only.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/wavedataex.h"
#include "documents/processedfile.h"

// What a run measures of itself (the time in the two libraries is summed
// over the threads that called them).
struct ProcessingRunStats {
    int threads = 1;  // threads that processed the bursts
    int64_t currentRecords = 0;
    int64_t bursts = 0;           // bursts handed to the wave library
    int64_t burstsWritten = 0;    // bursts that left wave records
    double qualitySeconds = 0.0;  // in KVCurrentQuality
    double waveSeconds = 0.0;     // in CWaveDataEx::ProcessBurst
    int maxBurstsInFlight = 0;
};

// How a run is made: the threads that process its bursts (0: see
// ResolveProcessingThreads).
struct ProcessingRunOptions {
    int threads = 0;
};

// The threads a run processes bursts with: requested when above 0, else the
// value of MAREVISK_PROCESSING_THREADS when that is a number above 0, else
// every core; at most kMaxProcessingThreads.
constexpr int kMaxProcessingThreads = 64;
int ResolveProcessingThreads(int requested);

// One burst as the record loop found it: the header and its samples, records
// that the record cursor returned from the mapped plan file that ends at
// `end` (so their checksums hold).
struct BurstRecords {
    const uint8_t* header = nullptr;
    std::vector<const uint8_t*> samples;
    const uint8_t* end = nullptr;
};

// Hands the burst's header and samples to the wave record; false (nothing
// handed on) when the header is refused, since samples then belong to no
// burst of this run.
bool CollectBurst(CWaveDataEx& wave, const BurstRecords& burst);
// Processes the burst the wave record holds and appends its records (no
// full directional spectrum); true when records were written. The time of
// the library call is added to *waveSeconds when given.
bool ProcessCollectedBurst(CWaveDataEx& wave, const ProcessedWaveSettings& settings,
                           ProcessedBytes& out, double* waveSeconds = nullptr);

class CBurstPipeline {
  public:
    // Writes bytes to the processed file; called on the loop's thread only.
    using Sink = std::function<void(const uint8_t* data, size_t size)>;
    // What every worker's wave record is set up with: the set-up and the
    // processing parameters of the run's preparation, as the workspace's
    // wave record had them before the first burst.
    struct WaveSetup {
        WaveDataSetup setup;
        WaveProcParRecord par{};
        ProcessedWaveSettings settings;
    };

    // workers 0 or 1: no threads; the caller processes bursts itself and
    // uses only the tail.
    CBurstPipeline(int workers, const WaveSetup& setup, Sink sink);
    // Stops the workers after the bursts they are processing; what was not
    // written is dropped.
    ~CBurstPipeline();
    CBurstPipeline(const CBurstPipeline&) = delete;
    CBurstPipeline& operator=(const CBurstPipeline&) = delete;

    int Workers() const { return static_cast<int>(m_threads.size()); }
    // Where the loop appends the records it builds itself; call Appended
    // after each.
    ProcessedBytes& Tail() { return m_tail; }
    // Writes the tail out, or queues it behind a pending burst, once it is
    // large. Throws what the sink throws, and what a worker's burst threw.
    void Appended();
    // Reserves the burst's place after the tail and queues it for a worker;
    // waits while too many bursts are in flight.
    void Submit(BurstRecords burst);
    // Waits for every burst and writes everything.
    void Finish();
    // Adds the workers' counts and times (after Finish).
    void AddStats(ProcessingRunStats& stats) const;

  private:
    struct Piece {
        ProcessedBytes bytes;
        bool done = true;
        bool burst = false;
        bool processed = false;  // the burst reached the wave library
        bool written = false;    // and left records
        std::exception_ptr error;
        double waveSeconds = 0.0;
    };
    struct Job {
        Piece* piece = nullptr;
        BurstRecords burst;
    };

    void Work();
    // Moves the tail into the queue (or writes it when nothing is pending).
    void QueueTail();
    // Writes the done pieces at the front; with wait, first waits until the
    // front is done.
    void WriteDone(bool wait);

    WaveSetup m_setup;
    Sink m_sink;
    ProcessedBytes m_tail;

    std::mutex m_mutex;
    std::condition_variable m_jobReady;
    std::condition_variable m_pieceDone;
    std::deque<std::unique_ptr<Piece>> m_pieces;  // in file order, up to the tail
    std::deque<Job> m_jobs;
    size_t m_queuedBytes = 0;  // done bytes waiting behind a pending burst
    int m_inFlight = 0;        // bursts submitted and not yet written
    bool m_stop = false;

    int64_t m_bursts = 0;
    int64_t m_burstsWritten = 0;
    double m_waveSeconds = 0.0;
    int m_maxInFlight = 0;

    std::vector<std::thread> m_threads;
};
