// PNG resizing with GdkPixbuf's PNG loader only.
#include "platform/screen/resize.h"

#include "platform/fs/private_temp.h"
#include "platform/image/png_header.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace ampora::screen {

namespace {

constexpr const char* could_not = "The system could not resize the screenshot.";
// Files larger than this are no screenshot; pictures of more pixels would take gigabytes to decode.
constexpr uint64_t largest_file = 256ull * 1024 * 1024;
constexpr uint64_t most_pixels = 100'000'000;

// Gives back one GObject reference, so each early return below releases what it holds.
template<typename T>
struct GObjectFree {
    void operator()(T* object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template<typename T>
using Owned = std::unique_ptr<T, GObjectFree<T>>;

}

Result<void> resize_png(const std::filesystem::path& input, const std::filesystem::path& output, uint32_t largest_side)
{
    auto bytes = fs::read_small_file(input, largest_file);
    if (!bytes)
        return fail(could_not);
    auto size = image::png_header_size(*bytes);
    // The header is checked before the decoder sees any data. The product is taken in 64 bits
    // because 65,536 x 65,536 would wrap to 0 in 32 bits. A zero `largest_side` would otherwise
    // yield a 1 x 1 picture, since the sides are clamped below.
    if (!size || size->width == 0 || size->height == 0 || uint64_t(size->width) * size->height > most_pixels
        || largest_side == 0)
        return fail(could_not);

    Owned<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!loader)
        return fail(could_not);
    bool loaded
        = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes->data()), bytes->size(), nullptr);
    // Closing is needed on every path; a picture cut short fails here.
    loaded = gdk_pixbuf_loader_close(loader.get(), nullptr) && loaded;
    // Borrowed from the loader, which keeps the reference: it needs no release here and must not
    // be used after the loader is gone.
    GdkPixbuf* picture = loaded ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (!picture)
        return fail(could_not);

    int width = gdk_pixbuf_get_width(picture);
    int height = gdk_pixbuf_get_height(picture);
    // Capping at 1.0 prevents enlarging. For 1000 x 400 and a limit of 256 the scale is 0.256,
    // giving 256 x 102 (102.4 rounded). For 3000 x 1 and 1024 the short side rounds to 0, so it is
    // raised to 1.
    double scale = std::min(1.0, double(largest_side) / std::max(width, height));
    int new_width = std::max(1, int(std::lround(width * scale)));
    int new_height = std::max(1, int(std::lround(height * scale)));
    Owned<GdkPixbuf> scaled(gdk_pixbuf_scale_simple(picture, new_width, new_height, GDK_INTERP_BILINEAR));
    if (!scaled)
        return fail(could_not);

    gchar* encoded = nullptr;
    gsize encoded_size = 0;
    if (!gdk_pixbuf_save_to_buffer(scaled.get(), &encoded, &encoded_size, "png", nullptr, nullptr))
        return fail(could_not);
    // GLib allocated the buffer, so g_free must release it, also when the write fails.
    std::unique_ptr<gchar, void (*)(gpointer)> owned(encoded, g_free);
    if (!fs::write_new_file(output, std::string_view(encoded, encoded_size)))
        return fail(could_not);
    return {};
}

}
