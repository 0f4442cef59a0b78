// Reading daily generation boards strictly.
#include "energy/sources/generation_board.h"

namespace quillon_lib::energy_snapshot::generation {

namespace json = ampora::json;
namespace board_record = ampora::json::record;

board_record::Read<Zone> read_zone(const json::Value& value)
{
    Zone zone;
    TRY(board_record::fields(value, "struct Zone", { "code", "countries", "coverage", "dailyGenerationByTypeMw" },
        [&](std::string_view key, const json::Value& member) -> board_record::Read<void> {
            if (key == "code") {
                zone.code = TRY(board_record::text(member, {}));
            } else if (key == "countries") {
                zone.countries = TRY(board_record::list<std::string>(
                    member, [](const json::Value& country) { return board_record::text(country, {}); }));
            } else if (key == "coverage") {
                zone.coverage = TRY(board_record::text(member, {}));
            } else if (key == "dailyGenerationByTypeMw") {
                if (!member.is_object())
                    return board_record::invalid_type(member, "a map", {});
                for (auto it = member.begin(); it != member.end(); ++it) {
                    auto figure = board_record::optional_number(*it, {});
                    if (!figure)
                        return board_record::nest(std::move(figure).error(), it.key());
                    zone.dailyGenerationByTypeMw.emplace_back(it.key(), *figure);
                }
            }
            return {};
        }));
    return zone;
}

board_record::Read<Board> read_board(const json::Value& value)
{
    Board board;
    TRY(board_record::fields(value, "struct Board", { "day", "zones" },
        [&](std::string_view key, const json::Value& member) -> board_record::Read<void> {
            if (key == "day")
                board.day = TRY(board_record::text(member, {}));
            else if (key == "zones")
                board.zones = TRY(board_record::list<Zone>(member, read_zone));
            else if (key == "sample")
                board.sample = TRY(board_record::boolean(member, {}));
            return {};
        }));
    return board;
}

ampora::Result<Board> parse_board(std::string_view text)
{
    return board_record::parse<Board>(
        text, [](const json::Value& value, const board_record::Path&) { return read_board(value); });
}

}
