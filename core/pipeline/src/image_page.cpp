#include "image_page.h"

#include <array>

namespace vq::pipeline {
namespace {

struct PaperMillimetres {
  int width;
  int height;
};

// ISO 216 A and B, ISO 269 C, then the North American and other sizes the
// PDF engine's page-size function knows, width by height in millimetres.
constexpr std::array<PaperMillimetres, 52> kStandardPapers{{
    {1682, 2378}, {1189, 1682}, {841, 1189}, {594, 841},  {420, 594},  {297, 420},  {210, 297},
    {148, 210},   {105, 148},   {74, 105},   {52, 74},    {37, 52},    {26, 37},    {1000, 1414},
    {707, 1000},  {500, 707},   {353, 500},  {250, 353},  {176, 250},  {125, 176},  {88, 125},
    {62, 88},     {44, 62},     {31, 44},    {917, 1297}, {648, 917},  {458, 648},  {324, 458},
    {229, 324},   {162, 229},   {114, 162},  {81, 114},   {57, 81},    {40, 57},    {28, 40},
    {297, 210},   {216, 279},   {140, 216},  {203, 254},  {216, 356},  {127, 203},  {216, 330},
    {279, 432},   {330, 483},   {432, 559},  {559, 864},  {864, 1118}, {229, 305},  {305, 457},
    {457, 610},   {610, 914},   {762, 1067},
}};

// Single precision throughout, in this order of operations, so that the
// millimetres truncate exactly where the engine's own arithmetic does.
int whole_millimetres(float points) { return static_cast<int>(points / 72.0f * 2.54f * 10.0f); }

float points_of(int millimetres) { return static_cast<float>(millimetres) / 10.0f / 2.54f * 72.0f; }

const PaperMillimetres* standard_paper(int width, int height) {
  for (const PaperMillimetres& paper : kStandardPapers) {
    if (paper.width == width && paper.height == height) return &paper;
  }
  return nullptr;
}

}  // namespace

PageSize image_page_size(std::uint32_t width_pixels, std::uint32_t height_pixels) {
  const float width = static_cast<float>(width_pixels) * kPointsPerPixel;
  const float height = static_cast<float>(height_pixels) * kPointsPerPixel;
  const int width_mm = whole_millimetres(width);
  const int height_mm = whole_millimetres(height);
  if (const PaperMillimetres* paper = standard_paper(width_mm, height_mm)) {
    return {points_of(paper->width), points_of(paper->height)};
  }
  if (const PaperMillimetres* paper = standard_paper(height_mm, width_mm)) {
    return {points_of(paper->height), points_of(paper->width)};
  }
  return {width, height};
}

}  // namespace vq::pipeline
