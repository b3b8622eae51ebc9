#pragma once

namespace candlegraph {

// A line the user draws on the chart. Only what the chart's state reads of it so far; the
// anchors, style and stored form come with the drawing tools.
struct DrawLineMo {
    int status = 0;      // 0 new, 1 first point placed, 2 all points placed, 3 finished
    bool isEdit = false;
    bool isHidden = false;
};

} // namespace candlegraph
