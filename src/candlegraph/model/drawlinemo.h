#pragma once

#include "corekit/json.h"

#include <stdexcept>

namespace candlegraph {

// A line the user draws on the chart. Only what the chart's state reads of it so far, and
// its stored form kept as read; the anchors and style come with the drawing tools.
struct DrawLineMo {
    int status = 0;      // 0 new, 1 first point placed, 2 all points placed, 3 finished
    bool isEdit = false;
    bool isHidden = false;
    // The stored keys ("lineEnum", the four points, "color", "size", "step", "span",
    // "createTime", "status", "isEdit", the two values and times, "id").
    ordered_json stored = ordered_json::object();

    // The stored form: a saved line is finished and not being edited.
    [[nodiscard]] ordered_json toSpJson() const
    {
        ordered_json j = stored.is_object() ? stored : ordered_json::object();
        j["status"] = 3;
        j["isEdit"] = false;
        return j;
    }
    // Throws std::invalid_argument on a value that is no stored line.
    [[nodiscard]] static DrawLineMo fromSpJson(const ordered_json& j)
    {
        if (!j.is_object() || !j.contains("lineEnum") || !j["lineEnum"].is_string())
            throw std::invalid_argument("drawn line without a kind");
        auto status = j.find("status");
        if (status == j.end() || !status->is_number_integer())
            throw std::invalid_argument("drawn line without an integer status");
        DrawLineMo m;
        m.stored = j;
        m.status = status->get<int>();
        auto edit = j.find("isEdit");
        m.isEdit = edit != j.end() && edit->is_boolean() && edit->get<bool>();
        return m;
    }
};

} // namespace candlegraph
