// Text recognition with Tesseract 5 on pictures decoded by Leptonica.
#include "platform/ocr/recognizer.h"

#include "platform/text/trim.h"

#include <leptonica/allheaders.h>
#include <nlohmann/json.hpp>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace {

using Json = nlohmann::ordered_json;

Json error(std::string text) { return Json { { "error", std::move(text) } }; }

double clamp_unit(double value) { return std::clamp(value, 0.0, 1.0); }

// Tesseract parallelises with OpenMP, whose spinning workers made one page take more than a
// minute instead of about one second on a busy machine. Its own parallel parts then get only as
// many threads as the load leaves free, and everything else runs on the calling thread. Looked up
// at run time so a Tesseract built without OpenMP needs nothing.
void spare_threads_only()
{
    using SetInt = void (*)(int);
    static auto set_threads = reinterpret_cast<SetInt>(::dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    static auto set_dynamic = reinterpret_cast<SetInt>(::dlsym(RTLD_DEFAULT, "omp_set_dynamic"));
    if (set_threads)
        set_threads(1);
    if (set_dynamic)
        set_dynamic(1);
}

Json recognize(const unsigned char* bytes, size_t length, const char* languages)
{
    // Leptonica reports decoding trouble on standard error unless told otherwise; the program
    // writes nothing there but its own three lines.
    static std::once_flag quiet;
    std::call_once(quiet, [] { setMsgSeverity(L_SEVERITY_NONE); });

    std::unique_ptr<Pix, void (*)(Pix*)> picture(pixReadMemPng(bytes, length), [](Pix* pix) { pixDestroy(&pix); });
    if (!picture)
        return error("The OCR page image could not be read");
    double width = pixGetWidth(picture.get());
    double height = pixGetHeight(picture.get());
    if (width <= 0 || height <= 0)
        return error("The OCR page image could not be read");

    spare_threads_only();
    tesseract::TessBaseAPI api;
    api.SetVariable("debug_file", "/dev/null");
    std::string wanted = languages && *languages ? languages : "eng";
    if (api.Init(nullptr, wanted.c_str(), tesseract::OEM_DEFAULT) != 0)
        return error("Text recognition could not load its language data for \"" + wanted
            + "\". Install the language packs for these languages.");
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetImage(picture.get());
    if (api.Recognize(nullptr) != 0)
        return error("Text recognition failed");

    Json lines = Json::array();
    std::unique_ptr<tesseract::ResultIterator> line(api.GetIterator());
    if (!line)
        return lines;
    do {
        std::unique_ptr<char[]> raw(line->GetUTF8Text(tesseract::RIL_TEXTLINE));
        std::string text(ampora::text::trim(raw ? raw.get() : ""));
        int l = 0, t = 0, r = 0, b = 0;
        if (text.empty() || !line->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b))
            continue;
        double left = clamp_unit(l / width);
        double top = clamp_unit(t / height);
        double right = clamp_unit(r / width);
        double bottom = clamp_unit(b / height);
        if (!(right > left && bottom > top))
            continue;
        lines.push_back(Json { { "text", std::move(text) }, { "box", { left, top, right - left, bottom - top } } });
    } while (line->Next(tesseract::RIL_TEXTLINE));
    return lines;
}

}

extern "C" char* quillon_recognize_pdf_page(const unsigned char* bytes, size_t length, const char* languages)
{
    try {
        std::string text = recognize(bytes, length, languages).dump(-1, ' ', false, Json::error_handler_t::replace);
        char* copy = static_cast<char*>(std::malloc(text.size() + 1));
        if (!copy)
            return nullptr;
        std::memcpy(copy, text.data(), text.size() + 1);
        return copy;
    } catch (...) {
        return nullptr;
    }
}
