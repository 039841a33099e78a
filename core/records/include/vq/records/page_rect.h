// The two ways a rectangle on a page is written down: in page space, as the
// engine measures it and the writers cover it, and as the interface draws
// it over the page, measured from the top edge. Every rectangle from the
// analysis to the writer is a PageRect; a ViewRect is made from one, here
// and nowhere else, only where the interface is the reader.
//
// Plain values and pure functions: safe to use from any number of threads.
#pragma once

namespace vq::records {

// Points of page space: origin at the page's lower-left corner, y upwards;
// x0 is the left edge, y0 the bottom, x1 the right, y1 the top. The
// interface and the records' JSON read it as [left, bottom, right, top].
struct PageRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const PageRect&) const = default;
};

// Points, y measured downward from the page's top edge to the rectangle's
// top; w and h are its width and height.
struct ViewRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const ViewRect&) const = default;
};

// The rectangle as the interface draws it over a page `page_height` points
// high.
[[nodiscard]] constexpr ViewRect view_rect(const PageRect& r, float page_height) {
  return ViewRect{r.x0, page_height - r.y1, r.x1 - r.x0, r.y1 - r.y0};
}

}  // namespace vq::records
