// Commands of the main window and the pane and reader windows.
#include "app/command.h"

#include "app/panel_windows/panel_commands.h"
#include "platform/runtime/runtime.h"

#include <cmath>

namespace quillon_lib::commands {

namespace pw = panel_windows;
using ampora::shell::WindowSystem;

namespace {

// A job holds its own copy of both pointers, so the panel desktop and the window system stay alive
// until the job has ended on its blocking thread.
struct Workspace {
    std::shared_ptr<pw::Desktop> desktop;
    std::shared_ptr<WindowSystem> windows;
};

// Success means that both states were found, so callers dereference both pointers without a check.
Result<Workspace> workspace_of(ampora::shell::Application& app)
{
    auto desktop = app.find_state<pw::Desktop>();
    auto windows = app.find_state<WindowSystem>();
    if (!desktop || !windows)
        return ampora::fail("Panel windows exist only in the desktop window, not in a browser.");
    return Workspace { std::move(desktop), std::move(windows) };
}

// None when the configuration has no "main" entry or when neither of its limits is above zero.
pw::MinimumSize main_minimum(ampora::shell::Application& app)
{
    const auto* entry = app.config().window("main");
    if (!entry || (entry->min_width <= 0 && entry->min_height <= 0))
        return std::nullopt;
    // A limit that is not set becomes 1.0 so that the pair is complete: a minimum width of 800
    // with a height of 0 gives {800, 1}.
    return std::pair { entry->min_width > 0 ? entry->min_width : 1.0, entry->min_height > 0 ? entry->min_height : 1.0 };
}

// Whole numbers pass as well as fractions, so 3 becomes 3.0; a number written as a string is
// refused.
Result<double> number_in(const json::Value& value)
{
    if (!value.is_number())
        return ampora::fail(json::invalid_type(value, "f64"));
    return value.get<double>();
}

// The test is on the JSON kind, not on the value: 3 passes, while 3.0 is a floating-point number
// and is refused.
Result<int32_t> whole_in(const json::Value& value)
{
    if (!value.is_number_integer())
        return ampora::fail(json::invalid_type(value, "i32"));
    auto number = value.get<int64_t>();
    // This test has to look at the unsigned value. The conversion above wraps what does not fit in
    // 64 signed bits: 18446744073709551615 becomes -1 and would pass the range test below.
    if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT32_MAX))
        return ampora::fail("invalid value: integer `" + json::write(value) + "`, expected i32");
    if (number < INT32_MIN || number > INT32_MAX)
        return ampora::fail("invalid value: integer `" + json::write(value) + "`, expected i32");
    return int32_t(number);
}

// The pointer leads into the object and is good only as long as the object is. Null means that the
// key is absent; a key whose value is JSON null still gives a pointer.
const json::Value* field(const json::Value& object, const char* key)
{
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// The word is matched by pane_from_word. The list further down serves only the refusal, so a new
// pane word has to be added there too, or the message will not name it.
Result<pw::Pane> pane_in(const json::Value& value)
{
    if (!value.is_string())
        return ampora::fail(json::invalid_type(value, "a string"));
    if (auto pane = pw::pane_from_word(value.get_ref<const std::string&>()))
        return *pane;
    static constexpr std::array<std::string_view, 5> words
        = { "canvas", "item", "chat", "deliverables", "visualization" };
    return ampora::fail(Arguments::unknown_variant(value.get_ref<const std::string&>(), words));
}

// A tile as an object {x, y, width, height, pane} or as an array of those five values.
Result<pw::Tile> tile_in(const json::Value& value)
{
    static constexpr std::array<const char*, 5> keys = { "x", "y", "width", "height", "pane" };
    // Both forms fill the same five pointers in the order of the keys, so the conversion at the
    // end need not know which form came in. Nothing is copied until then.
    std::array<const json::Value*, 5> parts {};
    if (value.is_array()) {
        // The length must be exact; a sixth value is refused rather than ignored.
        if (value.size() != 5)
            return ampora::fail(
                "invalid length " + std::to_string(value.size()) + ", expected struct Tile with 5 elements");
        for (size_t index = 0; index < 5; ++index)
            parts[index] = &value[index];
    } else if (value.is_object()) {
        // Presence is checked for all five keys before a type is looked at: {"x": "a"} is answered
        // with the missing "y", not with the wrong type of "x". Further keys are ignored.
        for (size_t index = 0; index < 5; ++index)
            if (!(parts[index] = field(value, keys[index])))
                return ampora::fail(std::string("missing field `") + keys[index] + "`");
    } else {
        return ampora::fail(json::invalid_type(value, "struct Tile"));
    }
    // A braced list is evaluated from left to right, so with several bad values the first in key
    // order gives the error.
    return pw::Tile { TRY(number_in(*parts[0])), TRY(number_in(*parts[1])), TRY(number_in(*parts[2])),
        TRY(number_in(*parts[3])), TRY(pane_in(*parts[4])) };
}

// The first tile that cannot be decoded ends the whole list with its error. An empty array is
// accepted and gives no tiles.
Result<std::vector<pw::Tile>> tiles_in(const json::Value& value)
{
    if (!value.is_array())
        return ampora::fail(json::invalid_type(value, "a sequence"));
    std::vector<pw::Tile> tiles;
    for (auto& element : value)
        tiles.push_back(TRY(tile_in(element)));
    return tiles;
}

// Unlike a tile, a frame is taken only as an object. Its position must be whole 32-bit numbers,
// while width and height may have fractions.
Result<pw::SavedFrame> frame_in(const json::Value& value)
{
    if (!value.is_object())
        return ampora::fail(json::invalid_type(value, "struct SavedFrame"));
    static constexpr std::array<const char*, 4> keys = { "x", "y", "width", "height" };
    // Must come before the reads below, which index by key and have no answer of their own for an
    // absent one.
    for (auto* key : keys)
        if (!field(value, key))
            return ampora::fail(std::string("missing field `") + key + "`");
    return pw::SavedFrame { TRY(whole_in(value["x"])), TRY(whole_in(value["y"])), TRY(number_in(value["width"])),
        TRY(number_in(value["height"])) };
}

using Job = std::function<Reply()>;

// Panel work waits for the UI thread at every window request, so it runs off the runtime's workers.
// Arguments are decoded first; a decoding failure answers at once.
boost::asio::awaitable<Reply> off_runtime(Result<Job> prepared)
{
    if (!prepared)
        co_return std::unexpected(prepared.error());
    // The command resumes here once the job has returned its reply.
    co_return co_await ampora::runtime::run_blocking(std::move(*prepared));
}

// The inner lambda is called on the spot; it exists so that TRY can leave the decoding early with
// an error. Only that lambda refers to the invocation. The job it returns captures by value, so
// nothing in it points back at the invocation when it runs on another thread. The other panel
// commands below are built in the same way.
boost::asio::awaitable<Reply> arrange_panels(Invocation& invocation)
{
    co_return co_await off_runtime([&]() -> Result<Job> {
        auto window = TRY(invocation.window());
        auto tiles = TRY(invocation.args().record<std::vector<pw::Tile>>("tiles", tiles_in));
        auto viewport = TRY(invocation.args().number_pair("viewport"));
        auto place = TRY(workspace_of(invocation.app()));
        // The minimum is worked out while the job is being made, so the job itself does not reach
        // into the application's configuration.
        return [=, minimum = main_minimum(invocation.app())] {
            return to_reply(pw::arrange_panels(*place.desktop, *place.windows, window, tiles, viewport, minimum));
        };
    }());
}

// A "resetReaders" that is left out counts as false.
boost::asio::awaitable<Reply> combine_panels(Invocation& invocation)
{
    co_return co_await off_runtime([&]() -> Result<Job> {
        auto window = TRY(invocation.window());
        auto reset = TRY(invocation.args().optional_flag("resetReaders")).value_or(false);
        auto place = TRY(workspace_of(invocation.app()));
        return [=, minimum = main_minimum(invocation.app())] {
            return to_reply(pw::combine_panels(*place.desktop, *place.windows, window, reset, minimum));
        };
    }());
}

// The point may be left out; it then goes on to the panel code as an empty optional.
boost::asio::awaitable<Reply> show_floating(Invocation& invocation)
{
    co_return co_await off_runtime([&]() -> Result<Job> {
        auto window = TRY(invocation.window());
        auto label = TRY(invocation.args().text("label"));
        auto title = TRY(invocation.args().text("title"));
        auto size = TRY(invocation.args().number_pair("size"));
        auto point = TRY(invocation.args().optional_number_pair("point"));
        auto place = TRY(workspace_of(invocation.app()));
        return [=] {
            return to_reply(pw::show_floating(*place.desktop, *place.windows, window, label, title, size, point));
        };
    }());
}

boost::asio::awaitable<Reply> dismiss_floating(Invocation& invocation)
{
    co_return co_await off_runtime([&]() -> Result<Job> {
        auto window = TRY(invocation.window());
        auto label = TRY(invocation.args().text("label"));
        auto place = TRY(workspace_of(invocation.app()));
        return [=] { return to_reply(pw::dismiss_floating(*place.desktop, *place.windows, window, label)); };
    }());
}

// The call needs only the windows, yet workspace_of also asks for the panel desktop, so the
// command fails when either is absent.
boost::asio::awaitable<Reply> focus_panel(Invocation& invocation)
{
    co_return co_await off_runtime([&]() -> Result<Job> {
        auto window = TRY(invocation.window());
        auto label = TRY(invocation.args().text("label"));
        auto place = TRY(workspace_of(invocation.app()));
        return [=] { return to_reply(pw::focus_panel(*place.windows, window, label)); };
    }());
}

// The frame goes through frame_in, so a position outside the 32-bit range is refused before a job
// exists.
boost::asio::awaitable<Reply> restore_panel_frame(Invocation& invocation)
{
    co_return co_await off_runtime([&]() -> Result<Job> {
        auto window = TRY(invocation.window());
        auto label = TRY(invocation.args().text("label"));
        auto frame = TRY(invocation.args().record<pw::SavedFrame>("frame", frame_in));
        auto place = TRY(workspace_of(invocation.app()));
        return [=] { return to_reply(pw::restore_panel_frame(*place.windows, window, label, frame)); };
    }());
}

// Answers directly on the UI thread, without a job, and therefore must not be moved to a worker:
// the assertion guards that.
Reply panel_drop_point(Invocation& invocation)
{
    AMPORA_ASSERT_UI_THREAD(invocation.app().ui_thread());
    auto origin = TRY(invocation.args().text("origin"));
    auto fraction = TRY(invocation.args().number_pair("fraction"));
    auto place = TRY(workspace_of(invocation.app()));
    return pw::panel_drop_point(*place.windows, origin, fraction);
}

// Works on the UI thread like panel_drop_point. The zoom call's outcome is not looked at; the
// reply is JSON null once it returns.
Reply zoom_in(Invocation& invocation)
{
    AMPORA_ASSERT_UI_THREAD(invocation.app().ui_thread());
    auto place = TRY(workspace_of(invocation.app()));
    pw::zoom(*place.desktop, *place.windows, 1);
    return json::Value(nullptr);
}

}

std::vector<Command> window_commands()
{
    // The kind of registration has to fit the handler. The coroutines are tasks that hand their
    // work to blocking threads, while the two in_place handlers assert that they are on the UI
    // thread.
    return {
        task("arrange_panels", arrange_panels),
        task("combine_panels", combine_panels),
        task("dismiss_floating", dismiss_floating),
        task("focus_panel", focus_panel),
        in_place("panel_drop_point", panel_drop_point),
        task("restore_panel_frame", restore_panel_frame),
        task("show_floating", show_floating),
        in_place("zoom_in", zoom_in),
    };
}

}
