// MLTFile: reading and writing files.

#include "bridge/binary_result_channel.h"
#include "bridge/invoked_url_command.h"
#include "bridge/plugin_result.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "foundation/utf8.h"
#include "plugins/file/file.h"
#include "webview/web_view_engine_protocol.h"

namespace marlet {
namespace {

// Start, end, position and length: signed 64-bit integers, 0 when missing or null. None for a
// value of another kind: guessing 0 there could cut a file the page did not mean to touch.
std::optional<std::int64_t> offsetArgument(const MLTInvokedUrlCommand& command, std::size_t index) {
    // An absent argument gives a real 0, while one that is present but not an integer gives an
    // empty optional. Callers test for empty to refuse the call.
    auto argument = command.argumentAtIndex(index);
    return argument ? argument->int64() : std::optional<std::int64_t>(0);
}

// Sent with the plain Error status and a text message, unlike fileErrorResult, which sends IoError
// with a number. A wrong kind of argument is therefore not answered with a FileError code.
MLTPluginResult invalidParameterType() {
    return MLTPluginResult::resultWithStatusMessageAsString(CommandStatus::Error,
                                                            std::string("Invalid parameter type"));
}

// Folds A to Z alone and ignores the locale, so "utf-8" matches "UTF-8". Bytes outside that range
// must be identical.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// One character per byte: byte N is the character U+00NN, as the page's binary strings hold
// bytes.
std::string binaryString(const Bytes& bytes) {
    std::string text;
    // A byte becomes at most two bytes of UTF-8, so this reservation covers the worst case and the
    // loop does not reallocate.
    text.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        if (byte < 0x80) {
            text.push_back(static_cast<char>(byte));
        } else {
            // 0x80 to 0xFF take the two-byte UTF-8 form. For 0xE9 the top two bits give 0xC3 and
            // the low six give 0xA9, which together are U+00E9.
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

// The unused type keeps the signature a ReadAnswer needs, so that readAsArrayBuffer can pass this
// function as it is.
MLTPluginResult arrayBufferOf(Bytes bytes, std::optional<std::string> /*type*/) {
    return MLTPluginResult::resultWithStatusMessageAsArrayBuffer(CommandStatus::Ok,
                                                                 std::move(bytes));
}

// A large range reaches the page by a one-time URL that the local server answers from the open
// file, so its bytes are never read here; a small one, or one the page cannot fetch (no channel
// any more), is read.
MLTPluginResult arrayBufferOfRange(MLTFileRangeOpener& opener, const MLTFilesystemURL& url,
                                   std::int64_t start, std::int64_t end,
                                   MLTBinaryResultChannel* channel) {
    auto opened = opener.openFileRangeAtURL(url, start, end);
    if (const auto* refused = std::get_if<FileError>(&opened)) {
        return fileErrorResult(*refused);
    }
    // Shared ownership lets the channel be offered the open range while this function keeps its
    // own hold on it. When no link comes back, the same open file is read below, without a second
    // open.
    auto range = std::make_shared<const OpenFileRange>(std::get<OpenFileRange>(std::move(opened)));
    if (channel != nullptr && range->length >= MLTPluginResult::kBytesByUrl) {
        if (auto link = channel->offerOnce(range)) {
            return MLTPluginResult::resultWithStatusMessageAsArrayBufferURL(CommandStatus::Ok,
                                                                            std::move(*link));
        }
    }
    auto bytes = range->read();
    return bytes ? arrayBufferOf(std::move(*bytes), std::nullopt)
                 : fileErrorResult(FileError::NotFound);
}

}  // namespace

// Reads the end from the argument right after the start. An offset of the wrong kind is answered
// here, so a caller that gets none must return without sending a second answer.
std::optional<MLTFile::ReadRequest> MLTFile::readRequestOf(const MLTInvokedUrlCommand& command,
                                                           std::size_t startIndex) {
    auto target = targetOf(command, command.argumentAtIndex(0));
    if (!target) {
        return std::nullopt;
    }
    const auto start = offsetArgument(command, startIndex);
    const auto end = offsetArgument(command, startIndex + 1);
    if (!start || !end) {
        sendPluginResult(invalidParameterType(), command.callbackId());
        return std::nullopt;
    }
    return ReadRequest{std::move(*target), *start, *end};
}

void MLTFile::readInBackground(const MLTInvokedUrlCommand& command, std::size_t startIndex,
                               ReadAnswer answer) {
    if (auto request = readRequestOf(command, startIndex)) {
        readInBackground(command, std::move(*request), std::move(answer));
    }
}

// The task takes the request and the answering functions with it and does not capture the command
// reference, because it may run after this call has returned.
void MLTFile::readInBackground(const MLTInvokedUrlCommand& command, ReadRequest request,
                               ReadAnswer answer) {
    runInBackground(
        [request = std::move(request), send = answerTo(command), answer = std::move(answer)] {
            // The callback holds its own copies of send and answer, since a file system may answer
            // after this task has ended.
            request.target.fileSystem->readFileAtURL(
                request.target.url, request.start, request.end,
                [send, answer](std::optional<Bytes> data, std::optional<std::string> type,
                               FileError error) {
                    // The presence of data decides between success and failure. The error is
                    // looked at only when there are no bytes.
                    send(data ? answer(std::move(*data), std::move(type)) : fileErrorResult(error));
                });
        });
}

void MLTFile::readAsText(const MLTInvokedUrlCommand& command) {
    // Tested before the encoding, so a URL that names no file system answers NotFound even when
    // the encoding is unsupported too.
    if (!filesystemForURL(fileSystemURLforArg(command.argumentAtIndex(0)))) {
        sendPluginResult(fileErrorResult(FileError::NotFound), command.callbackId());
        return;
    }
    const auto encoding = command.argumentAtIndex(1, std::nullopt, Value::Kind::String);
    if (!encoding || !equalsIgnoringAsciiCase(encoding->asString(), "UTF-8")) {
        Log::line("Only UTF-8 encodings are currently supported by readAsText");
        sendPluginResult(fileErrorResult(FileError::Encoding), command.callbackId());
        return;
    }
    // The range starts at argument 2 because the encoding takes argument 1. It is cut by bytes, so
    // a range that splits a character fails with Encoding: for a file holding C3 A9, an end of 1
    // leaves C3 alone, which is not valid UTF-8.
    readInBackground(command, 2, [](Bytes bytes, std::optional<std::string>) {
        std::string text(bytes.begin(), bytes.end());
        if (!isValidUtf8(text)) {
            return fileErrorResult(FileError::Encoding);
        }
        return MLTPluginResult::resultWithStatusMessageAsString(CommandStatus::Ok, std::move(text));
    });
}

void MLTFile::readAsDataURL(const MLTInvokedUrlCommand& command) {
    readInBackground(command, 1, [](Bytes bytes, std::optional<std::string> type) {
        return MLTPluginResult::resultWithStatusMessageAsDataURL(
            CommandStatus::Ok, type.value_or("application/octet-stream"), std::move(bytes));
    });
}

void MLTFile::readAsArrayBuffer(const MLTInvokedUrlCommand& command) {
    // Parsed once, before the route is chosen, so both routes use the same target and offsets and
    // a bad argument is answered a single time.
    auto request = readRequestOf(command, 1);
    if (!request) {
        return;
    }
    auto channel = std::dynamic_pointer_cast<MLTBinaryResultChannel>(webViewEngine());
    auto opener = std::dynamic_pointer_cast<MLTFileRangeOpener>(request->target.fileSystem);
    // The link route needs both optional interfaces, the channel on the engine and the range
    // opener on the file system. If either is missing, the bytes travel through readFileAtURL.
    if (!channel || !opener) {
        readInBackground(command, std::move(*request), arrayBufferOf);
        return;
    }
    // Held weakly: the engine goes with the page, not with this read.
    runInBackground([request = std::move(*request), opener = std::move(opener),
                     engine = std::weak_ptr<MLTBinaryResultChannel>(channel),
                     send = answerTo(command)] {
        // The strong pointer must live until arrayBufferOfRange returns, because that function
        // works with the raw one. If the page has gone, lock gives null and the range is read
        // instead.
        const auto offering = engine.lock();
        send(arrayBufferOfRange(*opener, request.target.url, request.start, request.end,
                                offering.get()));
    });
}

void MLTFile::readAsBinaryString(const MLTInvokedUrlCommand& command) {
    readInBackground(command, 1, [](Bytes bytes, std::optional<std::string>) {
        return MLTPluginResult::resultWithStatusMessageAsString(CommandStatus::Ok,
                                                                binaryString(bytes));
    });
}

void MLTFile::write(const MLTInvokedUrlCommand& command) {
    const auto data = command.argumentAtIndex(1);
    const auto offset = offsetArgument(command, 2);
    // Checked before anything is touched: a refused write leaves the file as it was.
    if (!data || !(data->isString() || data->isBytes()) || !offset) {
        sendPluginResult(invalidParameterType(), command.callbackId());
        return;
    }
    auto target = targetOf(command, command.argumentAtIndex(0));
    if (!target) {
        return;
    }
    // A negative position reaches the file system as the huge number it is unsigned, which no
    // file can have.
    const auto position = static_cast<std::uint64_t>(*offset);
    // The value is copied into the task, so the bytes outlive the command. The span below points
    // into that copy and must not be used outside the task.
    runInBackground(
        [target = std::move(*target), data = *data, position, send = answerTo(command)] {
            std::span<const std::uint8_t> bytes;
            if (const std::string* text = data.string()) {
                bytes = {reinterpret_cast<const std::uint8_t*>(text->data()), text->size()};
            } else {
                bytes = data.asBytes();
            }
            send(target.fileSystem->writeToFileAtURLAtPosition(target.url, bytes, position));
        });
}

// Runs on the calling thread and answers before it returns, while write goes to the background. A
// missing or null length counts as 0 and so empties the file.
void MLTFile::truncate(const MLTInvokedUrlCommand& command) {
    const auto length = offsetArgument(command, 1);
    if (!length) {
        sendPluginResult(invalidParameterType(), command.callbackId());
        return;
    }
    if (auto target = targetOf(command, command.argumentAtIndex(0))) {
        sendPluginResult(
            target->fileSystem->truncateFileAtURL(target->url, static_cast<std::uint64_t>(*length)),
            command.callbackId());
    }
}

}  // namespace marlet
