// Decoding command batches (into the queue's flat form, and into Value as readJson does) beside
// simdjson's DOM parser on the same text, and writing the JSON of a typical plugin result.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <rapidjson/reader.h>
#include <simdjson.h>

#include <string>

#include "bridge/decoded_batch.h"
#include "bridge/invoked_url_command.h"
#include "bridge/plugin_result.h"
#include "foundation/json.h"

namespace {

using namespace marlet;

// A batch the page could send: 10,000 command messages (about 1 MiB) mixing the plugins'
// usual shapes, with strings, numbers, booleans, nested options and binary wrappers.
const std::string& commandBatch() {
    // The lambda runs once, on the first call, and later callers get the same string by reference.
    // The benchmarks that use it call this before their timing loop, so building the text is never
    // timed.
    static const std::string batch = [] {
        std::string text = "[";
        for (int i = 0; i < 10000; ++i) {
            if (i > 0)
                text += ',';
            // The remainder gives five shapes 2,000 times each: message 7, for instance, is a
            // "write" because 7 % 5 is 2.
            switch (i % 5) {
                case 0:
                    // One index fills several places: for i = 5 the callback id is File5, the path
                    // ends in slot5.json and the last argument is 4101.
                    text += fmt::format(
                        R"(["File{0}","File","readAsText",["mltfile://localhost/persistent/saves/slot{0}.json","UTF-8",0,{1}]])",
                        i, 4096 + i);
                    break;
                case 1:
                    // Doubled braces are fmt's escape for a literal brace, so the options object
                    // comes out with single ones.
                    text += fmt::format(
                        R"(["File{0}","File","getFile",["mltfile://localhost/persistent/","levels/{0}.dat",{{"create":true,"exclusive":false}}]])",
                        i);
                    break;
                case 2:
                    text += fmt::format(
                        R"(["File{0}","File","write",["mltfile://localhost/temporary/chunk{0}",{{"MLTType":"ArrayBuffer","data":"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="}},{0},true]])",
                        i);
                    break;
                case 3:
                    text += fmt::format(
                        R"(["StatusBar{0}","StatusBar","backgroundColorByHexString",["#1a2b3c",0.75,{0}.5,"caf\u00e9 \u2603"]])",
                        i);
                    break;
                default:
                    text += fmt::format(R"([null,"Device","getDeviceInfo",[null,false,-{0}]])", i);
                    break;
            }
        }
        return text + "]";
    }();
    return batch;
}

void decodeToValue(benchmark::State& state) {
    const std::string& batch = commandBatch();
    for (auto _ : state) {
        // The value is destroyed at the end of each pass, so the time covers freeing the tree as
        // well as building it.
        auto value = readJson(batch);
        if (!value)
            state.SkipWithError(value.error().message.c_str());
        benchmark::DoNotOptimize(value);
    }
    // The same formula is used for each parser here, so their bytes per second compare directly.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(batch.size()));
}
BENCHMARK(decodeToValue)->Unit(benchmark::kMicrosecond);

// The batch decoded, then every command made and every argument read, as plugins read them.
void decodeToCommands(benchmark::State& state) {
    const std::string& batch = commandBatch();
    for (auto _ : state) {
        auto decoded = MLTDecodedBatch::decode(batch);
        std::size_t arguments = 0;
        for (std::size_t i = 0; i < decoded->size(); ++i) {
            auto command = MLTInvokedUrlCommand::fromBatch(decoded, i);
            for (std::size_t index = 0; index < command->argumentCount(); ++index) {
                arguments += command->argumentAtIndex(index).has_value();
            }
        }
        benchmark::DoNotOptimize(arguments);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(batch.size()));
}
BENCHMARK(decodeToCommands)->Unit(benchmark::kMicrosecond);

// What the command queue does with a batch: decoded into the flat form the commands read their
// arguments from.
void decodeBatch(benchmark::State& state) {
    const std::string& batch = commandBatch();
    for (auto _ : state) {
        auto decoded = MLTDecodedBatch::decode(batch);
        if (!decoded)
            state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(batch.size()));
}
BENCHMARK(decodeBatch)->Unit(benchmark::kMicrosecond);

void simdjsonDomParse(benchmark::State& state) {
    // simdjson may read a little past the end of its input, so the text is copied once, untimed,
    // into a string with the padding it needs.
    const simdjson::padded_string batch(commandBatch());
    // One parser serves all passes, so its buffers are reused. The parsed document lives inside it
    // and is valid only until the next parse.
    simdjson::dom::parser parser;
    for (auto _ : state) {
        auto document = parser.parse(batch);
        if (document.error())
            state.SkipWithError(simdjson::error_message(document.error()));
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(batch.size()));
}
BENCHMARK(simdjsonDomParse)->Unit(benchmark::kMicrosecond);

// The floor under decodeToValue: RapidJSON's reader alone, in the same mode, building nothing.
void rapidjsonSaxOnly(benchmark::State& state) {
    const std::string& batch = commandBatch();
    std::string buffer;
    for (auto _ : state) {
        // In-situ parsing overwrites its input, so each pass needs a fresh copy. That copy is
        // timed, but assign reuses the capacity gained in the first pass.
        buffer.assign(batch);
        rapidjson::InsituStringStream stream(buffer.data());
        rapidjson::Reader reader;
        rapidjson::BaseReaderHandler<> handler;
        // Strings are decoded in place and numbers are handed over as text, without conversion.
        constexpr unsigned kFlags =
            rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
        if (reader.Parse<kFlags>(stream, handler).IsError())
            state.SkipWithError("parse error");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(batch.size()));
}
BENCHMARK(rapidjsonSaxOnly)->Unit(benchmark::kMicrosecond);

// What the file service answers for an entry lookup.
void writePluginResult(benchmark::State& state) {
    // Built once outside the loop, so only the writing of the JSON is timed.
    const auto result = MLTPluginResult::resultWithStatusMessageAsDictionary(
        CommandStatus::Ok, Dictionary{
                               {"isFile", true},
                               {"isDirectory", false},
                               {"name", "slot3.json"},
                               {"fullPath", "/saves/slot3.json"},
                               {"filesystemName", "persistent"},
                               {"nativeURL", "file:///var/mobile/Documents/saves/slot3.json"},
                           });
    for (auto _ : state) {
        auto json = result.argumentsAsJSON();
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(writePluginResult);

}  // namespace

BENCHMARK_MAIN();
