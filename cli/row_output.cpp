#include "row_output.h"

#include <variant>

namespace velmora::cli {

nlohmann::ordered_json row_to_json(const db::CatalogueRow& row) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [column, value] : row.items())
        std::visit(
            [&](const auto& v) {
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>)
                    out[column] = nullptr;
                else
                    out[column] = v;
            },
            value);
    return out;
}

std::string dump_json(const nlohmann::ordered_json& value) {
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace velmora::cli
