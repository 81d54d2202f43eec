/*
 * Spreads the wave bursts of a run over worker threads while one loop thread keeps the output in
 * order. Submit enters a burst both in a job queue, which Work drains, and in a list of pieces in
 * file order; WriteDone takes finished pieces off the front of that list and passes their bytes to
 * the sink. One mutex guards both queues and the done flags, while the tail, the counters and the
 * sink belong to the loop thread. The loop calls Appended and Submit as it goes, then Finish, then
 * AddStats.
 */
#include "documents/burstpipeline.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "platform/base/numparse.h"

namespace {

// The tail is written in pieces of about this size.
constexpr size_t kWriteChunk = size_t{1} << 20;
// Current records that wait behind a pending burst before the loop waits for
// it: a file with long stretches of current records between bursts never
// holds them all.
constexpr size_t kMaxQueuedBytes = size_t{64} << 20;

double SecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int ResolveProcessingThreads(int requested) {
    int n = requested;
    if (n <= 0) {
        const char* env = std::getenv("MAREVISK_PROCESSING_THREADS");
        n = env ? AtoI(env) : 0;
    }
    // The core count may come back as 0 when it is unknown; the clamp then gives 1. A request for
    // 200 gives 64.
    if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(n, 1, kMaxProcessingThreads);
}

bool CollectBurst(CWaveDataEx& wave, const BurstRecords& burst) {
    // An empty range is refused before available() subtracts, since the difference is cast to an
    // unsigned size.
    if (!burst.header || burst.end <= burst.header) return false;
    auto available = [&burst](const uint8_t* r) { return static_cast<size_t>(burst.end - r); };
    // Header and samples are raw wave records the cursor returned.
    if (!wave.AddCursorRecord(nullptr, burst.header, available(burst.header), true)) return false;
    for (const uint8_t* s : burst.samples)
        if (s && s < burst.end) wave.AddCursorRecord(nullptr, s, available(s), true);
    return true;
}

bool ProcessCollectedBurst(CWaveDataEx& wave, const ProcessedWaveSettings& settings,
                           ProcessedBytes& out, double* waveSeconds) {
    const auto t0 = std::chrono::steady_clock::now();
    wave.ProcessBurst(false);
    if (waveSeconds) *waveSeconds += SecondsSince(t0);
    if (!wave.IsResultValid()) return false;
    return BuildWaveBurstRecords(out, settings, wave) > 0;
}

CBurstPipeline::CBurstPipeline(int workers, const WaveSetup& setup, Sink sink)
    : m_setup(setup), m_sink(std::move(sink)) {
    if (workers < 2) return;
    m_threads.reserve(static_cast<size_t>(workers));
    // A thread the system refuses leaves the pipeline with fewer workers;
    // with none the caller processes the bursts itself.
    try {
        for (int i = 0; i < workers; ++i) m_threads.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
    }
}

CBurstPipeline::~CBurstPipeline() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock, so that a worker between testing the condition and going to sleep
        // cannot miss the wake-up.
        m_stop = true;
    }
    m_jobReady.notify_all();
    for (std::thread& t : m_threads) t.join();
}

void CBurstPipeline::Work() {
    // The wave library keeps one context per thread: this thread's is set up
    // here, for this thread's own wave record, as the preparation set up the
    // workspace's.
    std::unique_ptr<CWaveDataEx> wave;
    // A failed set-up is kept, not thrown, because an exception that leaves a thread function ends
    // the program. Each job this worker takes then carries the error back to the loop.
    std::exception_ptr setupError;
    try {
        wave = std::make_unique<CWaveDataEx>();
        wave->Setup(m_setup.setup);
        wave->SetupProcessing(m_setup.par);
    } catch (...) {
        setupError = std::current_exception();
    }
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_jobReady.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            // Stopping wins over jobs still queued, which are left undone.
            if (m_stop) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // WriteDone leaves the piece in the list until done is set, so its bytes can be filled
        // without the lock.
        Piece& piece = *job.piece;
        std::exception_ptr error = setupError;
        bool processed = false, written = false;
        double seconds = 0.0;
        if (!error) {
            try {
                processed = CollectBurst(*wave, job.burst);
                if (processed)
                    written = ProcessCollectedBurst(*wave, m_setup.settings, piece.bytes, &seconds);
            } catch (...) {
                error = std::current_exception();
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            piece.processed = processed;
            piece.written = written;
            piece.error = error;
            piece.waveSeconds = seconds;
            piece.done = true;
        }
        m_pieceDone.notify_all();
    }
}

void CBurstPipeline::Appended() {
    if (m_tail.size() < kWriteChunk) return;
    QueueTail();
    while (m_queuedBytes > kMaxQueuedBytes) WriteDone(true);
}

void CBurstPipeline::QueueTail() {
    if (m_tail.empty()) return;
    // Only this thread changes the list of pieces.
    if (m_pieces.empty()) {
        m_sink(m_tail.data(), m_tail.size());
        m_tail.clear();
        return;
    }
    auto piece = std::make_unique<Piece>();
    // The swap empties the tail. The new piece counts as done from the start, so it is written
    // once it reaches the front.
    piece->bytes.swap(m_tail);
    m_queuedBytes += piece->bytes.size();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pieces.push_back(std::move(piece));
}

// Needs at least one worker, since nothing else marks a burst's piece as done.
void CBurstPipeline::Submit(BurstRecords burst) {
    // The tail's records come before this burst in the file, so they take their place in the list
    // first.
    QueueTail();
    auto piece = std::make_unique<Piece>();
    piece->done = false;
    piece->burst = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The raw pointer is taken before the next line moves the ownership into the list.
        m_jobs.push_back(Job{piece.get(), std::move(burst)});
        m_pieces.push_back(std::move(piece));
    }
    m_jobReady.notify_one();
    ++m_inFlight;
    m_maxInFlight = std::max(m_maxInFlight, m_inFlight);
    // Writes what is ready without blocking. With 4 workers the limit below is 10, so Submit
    // returns with at most 9 bursts in flight.
    WriteDone(false);
    // Two bursts per worker keep every worker busy while the front one is
    // written.
    const int limit = 2 * Workers() + 2;
    while (m_inFlight >= limit) WriteDone(true);
}

void CBurstPipeline::WriteDone(bool wait) {
    std::vector<std::unique_ptr<Piece>> done;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (wait)
            m_pieceDone.wait(lock, [this] { return m_pieces.empty() || m_pieces.front()->done; });
        while (!m_pieces.empty() && m_pieces.front()->done) {
            // Moved out under the lock and written after its release, so that a slow sink does not
            // hold up the workers.
            done.push_back(std::move(m_pieces.front()));
            m_pieces.pop_front();
        }
    }
    for (const std::unique_ptr<Piece>& p : done) {
        // A burst's error surfaces at its place in file order, after the bytes before it went to
        // the sink.
        if (p->error) std::rethrow_exception(p->error);
        if (p->burst) {
            --m_inFlight;
            m_bursts += p->processed;
            m_burstsWritten += p->written;
            m_waveSeconds += p->waveSeconds;
        } else {
            m_queuedBytes -= p->bytes.size();
        }
        if (!p->bytes.empty()) m_sink(p->bytes.data(), p->bytes.size());
    }
}

void CBurstPipeline::Finish() {
    QueueTail();
    while (!m_pieces.empty()) WriteDone(true);
}

void CBurstPipeline::AddStats(ProcessingRunStats& stats) const {
    stats.bursts += m_bursts;
    stats.burstsWritten += m_burstsWritten;
    stats.waveSeconds += m_waveSeconds;
    stats.maxBurstsInFlight = std::max(stats.maxBurstsInFlight, m_maxInFlight);
}
