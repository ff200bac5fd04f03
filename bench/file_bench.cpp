// The local file system's read beside a plain read(2) loop over the same 64 MiB file (warm in
// the page cache), and the cost of making the page's answers from read bytes: base64 for
// readAsArrayBuffer and readAsDataURL, UTF-8 validation for readAsText; and a large save written
// whole beside one written in chunks. Rates are per CPU second, which stays comparable on a busy
// machine, except for the writes. Run with run_file_bench.sh (Release build).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bridge/plugin_result.h"
#include "foundation/json.h"
#include "foundation/utf8.h"
#include "plugins/file/local_filesystem.h"

namespace marlet {
namespace {

constexpr std::size_t kLarge = std::size_t{64} << 20;
constexpr std::size_t kAnswer = std::size_t{16} << 20;

// One folder with a 64 MiB file for the whole run.
struct Fixture {
    Fixture() {
        folder = std::filesystem::temp_directory_path() /
                 ("marlet-file-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::vector<char> block(1 << 20);
        for (std::size_t i = 0; i < block.size(); ++i) {
            block[i] = static_cast<char>(i * 7919);
        }
        std::ofstream out(folder / "large.bin", std::ios::binary);
        for (std::size_t written = 0; written < kLarge; written += block.size()) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        fileSystem = std::make_shared<MLTLocalFilesystem>("persistent", folder.string());
    }
    ~Fixture() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::shared_ptr<MLTLocalFilesystem> fileSystem;
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void BM_ReadFileAtURL(benchmark::State& state) {
    const MLTFilesystemURL url("mltfile://localhost/persistent/large.bin");
    for (auto _ : state) {
        fixture().fileSystem->readFileAtURL(
            url, 0, -1, [](std::optional<Bytes> data, std::optional<std::string>, FileError) {
                benchmark::DoNotOptimize(data->data());
            });
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLarge));
}
BENCHMARK(BM_ReadFileAtURL)->Unit(benchmark::kMillisecond);

// What a program would do by hand: open, size, one buffer, read(2) until the end.
void BM_PlainReadLoop(benchmark::State& state) {
    const std::string path = (fixture().folder / "large.bin").string();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const auto size = static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
        std::vector<std::uint8_t> data(size);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got =
                ::pread(fd, data.data() + done, size - done, static_cast<off_t>(done));
            if (got <= 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        ::close(fd);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLarge));
}
BENCHMARK(BM_PlainReadLoop)->Unit(benchmark::kMillisecond);

// A 64 MiB save written whole (position 0: beside the file, synced, renamed over it) and the
// same save written as 64 chunks of 1 MiB at increasing positions, as a page writes a large
// save piece by piece (each chunk cut in and synced in place). Goal: the chunks within 1.5x the
// time of the whole write. Both wait for the disk, so these two are timed by the wall clock.
constexpr std::size_t kChunk = std::size_t{1} << 20;

void writeOrFail(benchmark::State& state, const MLTFilesystemURL& url, const Bytes& data,
                 std::uint64_t position) {
    if (fixture().fileSystem->writeToFileAtURLAtPosition(url, data, position).status() !=
        CommandStatus::Ok) {
        state.SkipWithError("the write failed");
    }
}

void BM_WriteWhole(benchmark::State& state) {
    const Bytes data(kLarge, 0x5A);
    const MLTFilesystemURL url("mltfile://localhost/persistent/whole.bin");
    for (auto _ : state) {
        writeOrFail(state, url, data, 0);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLarge));
}
BENCHMARK(BM_WriteWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteInChunks(benchmark::State& state) {
    const Bytes chunk(kChunk, 0x5A);
    const MLTFilesystemURL url("mltfile://localhost/persistent/chunked.bin");
    for (auto _ : state) {
        for (std::size_t position = 0; position < kLarge; position += kChunk) {
            writeOrFail(state, url, chunk, position);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLarge));
}
BENCHMARK(BM_WriteInChunks)->Unit(benchmark::kMillisecond)->UseRealTime();

// The disk's own floor for the chunks: the same 64 synced writes made by hand (open, write at
// the position, fdatasync, close). Where a sync costs more than the whole write's share of a
// chunk, this floor, not the file service, sets the chunks' time.
void BM_PlainSyncedChunks(benchmark::State& state) {
    const std::vector<char> chunk(kChunk, 0x5A);
    const std::string path = (fixture().folder / "plain-chunks.bin").string();
    for (auto _ : state) {
        for (std::size_t position = 0; position < kLarge; position += kChunk) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0 || ::pwrite(fd, chunk.data(), chunk.size(), static_cast<off_t>(position)) !=
                              static_cast<ssize_t>(chunk.size()) ||
                ::fdatasync(fd) != 0) {
                state.SkipWithError("the plain write failed");
            }
            ::close(fd);
        }
        ::truncate(path.c_str(), 0);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLarge));
}
BENCHMARK(BM_PlainSyncedChunks)->Unit(benchmark::kMillisecond)->UseRealTime();

// The answer of readAsArrayBuffer for 16 MiB: the binary wrapper as the JSON text that goes
// into the callback statement.
void BM_ArrayBufferAnswer(benchmark::State& state) {
    const Bytes bytes(kAnswer, 0xA5);
    for (auto _ : state) {
        auto json = MLTPluginResult::resultWithStatusMessageAsArrayBuffer(CommandStatus::Ok, bytes)
                        .argumentsAsJSON();
        benchmark::DoNotOptimize(json->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kAnswer));
}
BENCHMARK(BM_ArrayBufferAnswer)->Unit(benchmark::kMillisecond);

void BM_Utf8Check(benchmark::State& state) {
    const std::string text(kAnswer, 'a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(isValidUtf8(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kAnswer));
}
BENCHMARK(BM_Utf8Check)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace marlet

BENCHMARK_MAIN();
