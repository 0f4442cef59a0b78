// Page text recognition.
#include "app/ocr.h"

#include "platform/image/png_header.h"
#include "platform/ocr/recognizer.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/semaphore.h"

#include <algorithm>
#include <compare>
#include <cstdlib>
#include <memory>

namespace quillon_lib::ocr {

namespace json = ampora::json;
using ampora::fail;
using ampora::Result;

// The box keeps its stored order of left, top, width and height, the same order that read_line
// expects.
json::Value OcrLine::to_json() const
{
    json::Value value = json::Value::object();
    value["text"] = text;
    value["box"] = json::Value::array({ box[0], box[1], box[2], box[3] });
    return value;
}

Settings Settings::from_environment()
{
    Settings settings;
    // An unset or empty variable leaves the default language in place.
    if (const char* languages = std::getenv("AMPORA_OCR_LANGUAGES"); languages && *languages)
        settings.languages = languages;
    return settings;
}

namespace native {

namespace {

constexpr uint64_t largest_body = 33'554'432;
constexpr uint64_t largest_side = 16'384;
// The two limits catch different shapes: 16,384 by 16,384 passes the side limit but has
// 268,435,456 pixels, while 16,385 by 1 has few pixels and fails on its side.
constexpr uint64_t most_pixels = 8'000'000;

const char* no_variant = "data did not match any variant of untagged enum NativeOutput";

// Gives nothing when a key is missing or has the wrong type, which makes read_native_output refuse
// the whole answer. Extra keys are ignored.
std::optional<OcrLine> read_line(const json::Value& value)
{
    if (!value.is_object() || !value.contains("text") || !value.contains("box"))
        return std::nullopt;
    auto& text = value["text"];
    auto& box = value["box"];
    if (!text.is_string() || !box.is_array() || box.size() != 4)
        return std::nullopt;
    OcrLine line;
    line.text = text.get<std::string>();
    for (size_t i = 0; i < 4; ++i) {
        if (!box[i].is_number())
            return std::nullopt;
        line.box[i] = box[i].get<double>();
    }
    return line;
}

// IEEE total order, so stray NaNs cannot break the sort.
bool before(double a, double b) { return std::strong_order(a, b) < 0; }

// Returns the slot's permit when the job that carries it ends, whatever became of the waiter.
ampora::runtime::Semaphore& ocr_slot()
{
    // Allocated once and not deleted, so a job still running at process exit cannot return its
    // permit to a destroyed semaphore.
    static auto* slot = new ampora::runtime::Semaphore(1);
    return *slot;
}

}

// An array becomes lines, and an empty array is a valid answer with no lines. An object with a
// string "error" is also a successful read, so callers must look at which alternative they got.
Result<NativeOutput> read_native_output(std::string_view text)
{
    auto value = json::read(text);
    if (!value)
        return fail(value.error());
    if (value->is_array()) {
        std::vector<OcrLine> lines;
        for (auto& item : *value) {
            auto line = read_line(item);
            if (!line)
                return fail(no_variant);
            lines.push_back(std::move(*line));
        }
        return lines;
    }
    if (value->is_object() && value->contains("error") && (*value)["error"].is_string())
        return NativeError { (*value)["error"].get<std::string>() };
    return fail(no_variant);
}

Result<uint32_t> validate_png(std::string_view bytes)
{
    if (bytes.size() > largest_body)
        return fail("The OCR page image is too large");
    auto size = ampora::image::png_header_size(bytes);
    // A PNG signature takes 8 bytes and a complete IHDR chunk 25, hence the minimum of 33.
    if (bytes.size() < 33 || !size)
        return fail("The OCR page image must be a PNG");
    if (size->width == 0 || size->height == 0)
        return fail("The OCR page image has invalid dimensions");
    uint64_t width = size->width;
    uint64_t height = size->height;
    // The sides are tested first, so the product is formed only from values up to 16,384.
    if (width > largest_side || height > largest_side || width * height > most_pixels)
        return fail("The OCR page image is too large");
    return size->height;
}

// Sorts by top, then cuts the list into rows and sorts each row by left. A single comparison with
// a one-pixel tolerance would not be transitive, and std::stable_sort needs a consistent order.
void reading_order(std::vector<OcrLine>& lines, uint32_t height)
{
    std::stable_sort(
        lines.begin(), lines.end(), [](const OcrLine& a, const OcrLine& b) { return before(a.box[1], b.box[1]); });
    // Boxes are fractions of the page, so at height 1000 one pixel is 0.001. The lower bound of 1
    // avoids dividing by zero.
    double one_pixel = 1.0 / static_cast<double>(std::max<uint32_t>(height, 1));
    auto start = lines.begin();
    while (start != lines.end()) {
        // Measured from the row's first line and not moved along, so a chain of slightly lower
        // lines cannot stretch the row.
        double reach = start->box[1] + one_pixel;
        auto end = std::find_if(start + 1, lines.end(), [&](const OcrLine& line) { return line.box[1] > reach; });
        std::stable_sort(start, end, [](const OcrLine& a, const OcrLine& b) { return before(a.box[0], b.box[0]); });
        start = end;
    }
}

Result<std::vector<OcrLine>> recognize(std::string_view bytes, uint32_t height, const Settings& settings)
{
    // The recognizer's text is owned here and released with std::free on each return path.
    std::unique_ptr<char, void (*)(void*)> answer(
        quillon_recognize_pdf_page(
            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), settings.languages.c_str()),
        std::free);
    if (!answer)
        return fail("The OCR result could not be encoded");
    auto output = read_native_output(answer.get());
    if (!output)
        return fail("The OCR result could not be read: " + output.error().message);
    // The recognizer's own message is passed on unchanged, without the prefix used for an
    // unreadable answer.
    if (auto* error = std::get_if<NativeError>(&*output))
        return fail(error->error);
    auto lines = std::get<std::vector<OcrLine>>(std::move(*output));
    reading_order(lines, height);
    return lines;
}

}

// The request is held by reference and its bytes are copied only after the wait for the slot, so
// the caller must keep it alive until then.
boost::asio::awaitable<Result<std::vector<OcrLine>>> recognize_pdf_page(
    const ampora::shell::InvokeBody& request, Settings settings)
{
    if (!request.is_bytes())
        co_return std::unexpected(ampora::Error { "Missing OCR page image" });
    const std::string& bytes = std::get<ampora::shell::Bytes>(request.body).data;
    // Checked before queueing, so a refused picture does not take a turn in the slot.
    auto height = native::validate_png(bytes);
    if (!height)
        co_return std::unexpected(height.error());

    // g++ 12 may destroy a temporary made inside a co_await expression twice, so the permit and
    // the job are named locals before they are handed on.
    auto granted = co_await native::ocr_slot().acquire();
    auto permit = std::make_shared<ampora::runtime::Semaphore::Permit>(std::move(granted));
    // The permit travels with the job and is returned when the job ends, even when nobody is
    // waiting for its answer any more.
    auto job = [permit, copy = bytes, height = *height, settings = std::move(settings)] {
        auto lines = native::recognize(copy, height, settings);
        // Resets the permit itself, not this job's shared pointer, so the slot is freed once
        // recognition is over even while other copies of the pointer exist.
        permit->reset();
        return lines;
    };
    co_return co_await ampora::runtime::run_blocking(std::move(job));
}

}
